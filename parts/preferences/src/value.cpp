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

std::string_view theme_choice_text(ThemeChoice choice)
{
    switch (choice) {
    case ThemeChoice::Light:
        return "light";
    case ThemeChoice::Dark:
        return "dark";
    case ThemeChoice::System:
        break;
    }
    return "system";
}

std::optional<ThemeChoice> PreferenceValue<ThemeChoice>::decode(std::string_view text)
{
    for (ThemeChoice choice : { ThemeChoice::Light, ThemeChoice::Dark, ThemeChoice::System })
        if (text == theme_choice_text(choice))
            return choice;
    return std::nullopt;
}

}
