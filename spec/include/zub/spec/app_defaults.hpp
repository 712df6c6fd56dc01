#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zub::spec {

using SizePair = std::pair<double, double>;

// The configuration an application fills before launch. The launch and window code give meaning
// to the fields this layer only initialises (the extra size pairs, the text choice, the extra text
// and the option bytes).
struct AppConfig {
    // A localization table: the base locale and (locale tag, catalog source) rows.
    struct Localization {
        std::string base_locale;
        std::vector<std::pair<std::string, std::string>> catalogs;
    };
    // Absent, or one of two variants carrying a text.
    struct TextChoiceA {
        std::string text;
    };
    struct TextChoiceB {
        std::string text;
    };

    std::optional<SizePair> min_size;
    std::optional<SizePair> extra_size_a;
    std::optional<SizePair> extra_size_b;
    std::variant<std::monostate, TextChoiceA, TextChoiceB> text_choice;
    std::string title { "Zub" };
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> extra_text;
    std::optional<std::string> window_id;
    SizePair size { 480, 640 };
    std::optional<Localization> localization;
    std::function<std::string()> title_fn;
    std::array<uint8_t, 7> options { 0, 0, 1, 1, 0, 0, 3 };
    // The application's own id (reverse domain); without one, the id comes from the name.
    std::optional<std::string> app_id;

    static AppConfig make_default() { return AppConfig {}; }
};

// LANGUAGE (split at ':'), LC_ALL, LC_MESSAGES, LANG: codeset cut, '_' → '-', "C"/"POSIX" and
// duplicates dropped.
std::vector<std::string> system_locales();

// ZUB_CAPTURE_SCALE when it is a finite number in 0.5..4.0.
std::optional<double> capture_scale();

// Seconds since the first call in the process; never decreases.
double monotonic_seconds();

// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}
