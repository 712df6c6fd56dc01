#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zub::spec {

// A toolkit-neutral key. Character carries a Unicode scalar value, Function a number 1..12.
struct KeyboardKey {
    enum class Tag : uint8_t {
        Character = 0,
        ArrowLeft,
        ArrowRight,
        ArrowUp,
        ArrowDown,
        Enter,
        Tab,
        Escape,
        Backspace,
        Delete,
        Home,
        End,
        PageUp,
        PageDown,
        Insert,
        Function,
        Unidentified,
    };
    Tag tag { Tag::Unidentified };
    char32_t character { 0 };
    uint8_t function { 0 };

    static KeyboardKey of(Tag tag) { return KeyboardKey { tag, 0, 0 }; }
    static KeyboardKey of_character(char32_t c) { return KeyboardKey { Tag::Character, c, 0 }; }
    static KeyboardKey of_function(uint8_t n) { return KeyboardKey { Tag::Function, 0, n }; }

    // "ArrowLeft", "F5", the character itself, or "" for Unidentified.
    std::string name() const;
    // Exact, case-sensitive; "Space" is the space character; anything unknown is Unidentified.
    static KeyboardKey parse(std::string_view text);

    friend bool operator==(const KeyboardKey&, const KeyboardKey&) = default;
};

// The key's code in a native key event: a character's code point; the named keys their tag number
// (1 ArrowLeft, 2 ArrowRight, 3 ArrowUp, 4 ArrowDown, ... 14 Insert); F1..F12 0x11..0x1C; 0 for
// other text. Control characters are never keys, so the small codes cannot be mistaken for one.
uint32_t key_code(const KeyboardKey& key);
// The key a code stands for; Unidentified for codes that stand for none.
KeyboardKey key_from_code(uint32_t code);

// "0".."9" for the ASCII digits, none otherwise.
std::optional<std::string_view> digit_name(char32_t character);

struct KeyEvent {
    std::optional<std::string> text;
    KeyboardKey key {};
    uint8_t phase { 0 }; // 2 is the release
    uint8_t modifiers { 0 };

    // A release types nothing, so phase 2 drops the text.
    KeyEvent with_phase(uint8_t phase) const;
};

struct PointerEvent {
    double x { 0 };
    double y { 0 };
    double pressure { 1.0 };
    uint8_t kind { 0 };

    // Pressure clamped to 0..1.
    PointerEvent with_pressure(double pressure) const;
};

// Encodes one scalar value as UTF-8 (nothing for surrogates and values above U+10FFFF).
std::string utf8_encode(char32_t c);
// Decodes the single scalar value that makes up `text` exactly, or none.
std::optional<char32_t> utf8_single(std::string_view text);

}
