#include <zub/preferences/theme.hpp>
#include <zub/preferences/value.hpp>

#include <charconv>

namespace zub::preferences {

std::optional<uint64_t> PreferenceValue<uint64_t>::decode(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string PreferenceValue<uint64_t>::encode(uint64_t value) { return std::to_string(value); }

std::string_view color_scheme_text(zub::core::ColorScheme scheme)
{
    switch (scheme) {
    case zub::core::ColorScheme::Light:
        return "light";
    case zub::core::ColorScheme::Dark:
        return "dark";
    case zub::core::ColorScheme::System:
        break;
    }
    return "system";
}

std::optional<zub::core::ColorScheme> PreferenceValue<zub::core::ColorScheme>::decode(std::string_view text)
{
    using zub::core::ColorScheme;
    for (ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark, ColorScheme::System })
        if (text == color_scheme_text(scheme))
            return scheme;
    return std::nullopt;
}

}
