#include <zub/spec/font.hpp>
#include <zub/spec/styled_text.hpp>

#include <algorithm>

namespace zub::spec {

bool operator==(const Font& a, const Font& b)
{
    if (a.tag != b.tag)
        return false;
    if (a.tag == Font::System)
        return a.size == b.size;
    if (a.tag == Font::Family)
        return a.size == b.size && a.family == b.family;
    return true;
}

FontWeight font_weight_from_numeric(uint16_t weight)
{
    unsigned value = std::clamp<unsigned>(weight, 100, 900);
    return static_cast<FontWeight>((value + 50) / 100 - 1);
}

std::string font_weight_display_name(FontWeight weight, bool italic)
{
    static const char* const names[]
        = { "Ultra Light", "Thin", "Light", "Regular", "Medium", "Semibold", "Bold", "Heavy", "Black" };
    size_t index = static_cast<size_t>(weight);
    std::string name = index < 9 ? names[index] : "Regular";
    if (italic)
        name += " Italic";
    return name;
}

std::vector<std::string_view> font_features(const TextAttributes& attributes)
{
    std::vector<std::string_view> features;
    if (attributes.tabular_numerals)
        features.push_back("tnum");
    if (attributes.small_caps)
        features.push_back("smcp");
    if (attributes.old_style_numerals)
        features.push_back("onum");
    return features;
}

}
