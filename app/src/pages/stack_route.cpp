#include <vitrello/pages/stack_route.hpp>

namespace vitrello::pages {

namespace {
    constexpr std::string_view item_prefix = "item-";

    std::optional<uint32_t> parse_number(std::string_view text)
    {
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        if (text.empty())
            return std::nullopt;
        uint64_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + uint64_t(c - '0');
            if (value > UINT32_MAX)
                return std::nullopt;
        }
        return uint32_t(value);
    }
}

std::string StackPageRoute::text() const
{
    std::string digits = std::to_string(number);
    return kind == Kind::Item ? std::string(item_prefix) + digits : digits;
}

std::optional<StackPageRoute> StackPageRoute::parse(std::string_view text)
{
    if (text.starts_with(item_prefix)) {
        std::optional<uint32_t> number = parse_number(text.substr(item_prefix.size()));
        return number ? std::optional<StackPageRoute>(item(*number)) : std::nullopt;
    }
    std::optional<uint32_t> number = parse_number(text);
    return number ? std::optional<StackPageRoute>(numbered(*number)) : std::nullopt;
}

}
