#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <zub/core/geometry/color.hpp>
#include <zub/spec/datetime.hpp>

// The native input controls: pieces whose node a backend's renderer draws with the platform's own
// widget (search field, combo box, colour picker, stepper, date and time pickers). Each kind has a
// creation record and an update value; a renderer accepts no other record. The user's changes come
// back as a text change (search field, combo box) or as the named event of the control, whose text
// is the value in its text form.
namespace zub::spec {

inline constexpr std::string_view SEARCH_FIELD_KIND = "zub.piece.searchfield";
inline constexpr std::string_view COMBO_BOX_KIND = "zub.piece.combobox";
inline constexpr std::string_view COLOR_PICKER_KIND = "zub.piece.colorpicker";
inline constexpr std::string_view STEPPER_KIND = "zub.piece.stepper";
inline constexpr std::string_view DATE_PICKER_KIND = "zub.piece.datepicker";
inline constexpr std::string_view TIME_PICKER_KIND = "zub.piece.timepicker";

// The named events the controls send; the number of each is 0.
inline constexpr std::string_view COLOR_PICKER_VALUE_EVENT = "colorpicker:value"; // Color text form
inline constexpr std::string_view STEPPER_VALUE_EVENT = "stepper:value"; // shortest decimal
inline constexpr std::string_view DATE_PICKER_VALUE_EVENT = "datepicker:value"; // YYYY-MM-DD
inline constexpr std::string_view TIME_PICKER_VALUE_EVENT = "timepicker:value"; // HH:MM[:SS]

// A search field: its update value is the new text (std::string).
struct SearchProps {
    std::string text {}; // shown only when not empty
    std::string placeholder {}; // shown only when not empty
};

// An editable text with a list of suggestions; picking one makes it the text.
struct ComboProps {
    std::vector<std::string> items {};
    std::string text {};
    std::string placeholder {};
};

// A combo box's update: a new list of suggestions (the typed text stays) or a new text.
struct ComboUpdate {
    struct Items {
        std::vector<std::string> items;
        bool operator==(const Items&) const = default;
    };
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };
    std::variant<Items, Text> change { Text {} };

    static ComboUpdate items(std::vector<std::string> list) { return { Items { std::move(list) } }; }
    static ComboUpdate text(std::string value) { return { Text { std::move(value) } }; }
};

// A button showing a colour that opens the platform's colour chooser. Its update value is a
// zub::core::Color.
struct ColorProps {
    std::string title {}; // the chooser's title; its own when empty
    zub::core::Color color {};
    bool with_alpha { false }; // whether the chooser offers opacity
};

// A number with increment and decrement buttons. Its update value is the new value (double).
struct StepperProps {
    double value { 0.0 };
    double min { 0.0 };
    double max { 0.0 };
    double step { 1.0 };
    uint32_t digits { 0 }; // decimals shown
};

inline constexpr uint8_t DATE_STYLE_INLINE = 2; // any other style: a button with a pop-over

// A calendar date. Its update value is a CalendarDate; the piece holds the date within the bounds
// before it makes the record, so a renderer reads only `value` and `style`.
struct DateProps {
    std::optional<CalendarDate> min {};
    std::optional<CalendarDate> max {};
    CalendarDate value {};
    uint8_t style { 0 };
};

// A time of day as hour, minute and, when shown, second fields. Its update value is a TimeOfDay.
struct TimeProps {
    uint8_t show_seconds { 0 }; // 1 shows the seconds field
    uint8_t second_flag { 0 }; // carried for the piece; no renderer reads it
    uint8_t hour { 0 };
    uint8_t minute { 0 };
    uint8_t second { 0 };
};

}
