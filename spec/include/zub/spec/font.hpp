#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/text/text_metrics.hpp>

namespace zub::spec {

// The nine weights; note that UltraLight (100) comes before Thin (200).
enum class FontWeight : uint8_t {
    UltraLight = 0,
    Thin,
    Light,
    Regular,
    Medium,
    Semibold,
    Bold,
    Heavy,
    Black,
};

inline constexpr uint16_t numeric_weight(FontWeight weight)
{
    return 100 * (static_cast<uint16_t>(weight) + 1);
}

// The nearest named weight, halves rounding up; values are clamped to 100..900 first.
FontWeight font_weight_from_numeric(uint16_t weight);

// "Ultra Light", "Thin", … "Black"; with `italic`, followed by " Italic".
std::string font_weight_display_name(FontWeight weight, bool italic);

// The font of a piece of text: a semantic text style (tags 0..10), the system family at a size
// (tag 11) or a named family at a size (tag 12).
struct Font {
    enum Tag : uint32_t {
        LargeTitle = 0,
        Title,
        Title2,
        Title3,
        Headline,
        Subheadline,
        Body,
        Callout,
        Footnote,
        Caption,
        Caption2,
        System,
        Family,
    };

    uint32_t tag { Body };
    double size { 0 };
    std::string family;

    static Font style(Tag tag) { return Font { tag, 0, {} }; }
    static Font system(double size) { return Font { System, size, {} }; }
    static Font named(std::string family, double size) { return Font { Family, size, std::move(family) }; }

    // Same tag; tag 11 also the same size, tag 12 the same size and family.
    friend bool operator==(const Font& a, const Font& b);
};

// The semantic text style a node's text-style code names (tags 0..10); none for any other code
// (255 leaves the text style alone).
inline std::optional<Font> font_of_style_code(uint8_t code)
{
    if (code > uint8_t(Font::Caption2))
        return std::nullopt;
    return Font::style(Font::Tag(code));
}

struct FontQuery {
    std::optional<std::string> family;
    bool italic { false };
    std::optional<FontWeight> weight;

    // 100 × (index + 1), or 0 when no weight was asked for.
    uint16_t numeric_weight() const { return weight ? spec::numeric_weight(*weight) : 0; }
};

using zub::core::TextMetrics;

struct TextAttributes;

// The OpenType features a run asks for, in the fixed order "tnum", "smcp", "onum".
std::vector<std::string_view> font_features(const TextAttributes& attributes);

using zub::core::count_chars;
using zub::core::estimate_text_size;

}
