#include <zub/spec/keys.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include <zub/process/utf8.hpp>

namespace zub::spec {

namespace {

    constexpr std::array<std::string_view, 14> NAMED = {
        "ArrowLeft",
        "ArrowRight",
        "ArrowUp",
        "ArrowDown",
        "Enter",
        "Tab",
        "Escape",
        "Backspace",
        "Delete",
        "Home",
        "End",
        "PageUp",
        "PageDown",
        "Insert",
    };

    std::optional<uint8_t> function_number(std::string_view digits)
    {
        if (!digits.empty() && digits[0] == '+')
            digits.remove_prefix(1);
        if (digits.empty())
            return std::nullopt;
        unsigned value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (value > 100)
                return std::nullopt;
        }
        if (value < 1 || value > 12)
            return std::nullopt;
        return static_cast<uint8_t>(value);
    }

}

std::string utf8_encode(char32_t c)
{
    std::string out;
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return out;
    zub::process::utf8::append(out, c);
    return out;
}

std::optional<char32_t> utf8_single(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = b(0);
    size_t len;
    char32_t c;
    if (lead < 0x80) {
        len = 1;
        c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (text.size() != len)
        return std::nullopt;
    for (size_t i = 1; i < len; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (b(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not scalar values.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))
        || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    return c;
}

std::string KeyboardKey::name() const
{
    switch (tag) {
    case Tag::Character:
        return utf8_encode(character);
    case Tag::Function:
        return "F" + std::to_string(function);
    case Tag::Unidentified:
        return "";
    default:
        return std::string(NAMED[static_cast<size_t>(tag) - 1]);
    }
}

KeyboardKey KeyboardKey::parse(std::string_view text)
{
    if (text.empty())
        return of(Tag::Unidentified);
    for (size_t i = 0; i < NAMED.size(); ++i)
        if (text == NAMED[i])
            return of(static_cast<Tag>(i + 1));
    if (text == "Space")
        return of_character(U' ');
    if (text.size() > 1 && text[0] == 'F')
        if (auto n = function_number(text.substr(1)))
            return of_function(*n);
    if (auto c = utf8_single(text))
        return of_character(*c);
    return of(Tag::Unidentified);
}

uint32_t key_code(const KeyboardKey& key)
{
    switch (key.tag) {
    case KeyboardKey::Tag::Character:
        return key.character >= 0x20 ? uint32_t(key.character) : 0;
    case KeyboardKey::Tag::Function:
        return key.function >= 1 && key.function <= 12 ? 0x10u + key.function : 0;
    case KeyboardKey::Tag::Unidentified:
        return 0;
    default:
        return static_cast<uint32_t>(key.tag);
    }
}

KeyboardKey key_from_code(uint32_t code)
{
    if (code >= 1 && code <= NAMED.size())
        return KeyboardKey::of(static_cast<KeyboardKey::Tag>(code));
    if (code >= 0x11 && code <= 0x1C)
        return KeyboardKey::of_function(uint8_t(code - 0x10));
    if (code >= 0x20 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
        return KeyboardKey::of_character(char32_t(code));
    return KeyboardKey::of(KeyboardKey::Tag::Unidentified);
}

std::optional<std::string_view> digit_name(char32_t c)
{
    static constexpr std::string_view digits[] = { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" };
    if (c >= U'0' && c <= U'9')
        return digits[c - U'0'];
    return std::nullopt;
}

KeyEvent KeyEvent::with_phase(uint8_t new_phase) const
{
    KeyEvent out = *this;
    out.phase = new_phase;
    if (new_phase == 2)
        out.text.reset();
    return out;
}

PointerEvent PointerEvent::with_pressure(double value) const
{
    PointerEvent out = *this;
    out.pressure = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    return out;
}

}
