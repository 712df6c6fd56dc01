#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zub/pieces/nav_route.hpp>

// The route of a page pushed on the stack page's container: a numbered page or an item page, each
// with an unsigned 32-bit number. Its segment text is the number in decimal, or "item-" followed
// by it.
namespace vitrello::pages {

struct StackPageRoute {
    enum class Kind : uint32_t { Numbered = 0, Item = 1 };
    Kind kind { Kind::Numbered };
    uint32_t number { 0 };

    static StackPageRoute numbered(uint32_t number) { return { Kind::Numbered, number }; }
    static StackPageRoute item(uint32_t number) { return { Kind::Item, number }; }

    // "7" or "item-7".
    std::string text() const;
    // The segment text back: "item-" and a number is an item page, a number alone a numbered
    // page; a number is decimal digits with an optional leading plus and at most 4294967295.
    static std::optional<StackPageRoute> parse(std::string_view text);

    bool operator==(const StackPageRoute&) const = default;
};

}

template <> struct zub::pieces::NavRouteTraits<vitrello::pages::StackPageRoute> {
    static std::string key(const vitrello::pages::StackPageRoute& route) { return route.text(); }
    static std::optional<vitrello::pages::StackPageRoute> from_key(std::string_view text)
    {
        return vitrello::pages::StackPageRoute::parse(text);
    }
    static std::string title(const vitrello::pages::StackPageRoute& route) { return route.text(); }
};
