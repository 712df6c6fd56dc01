#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// The search of a navigation view when the navigation node shows it itself (rather than the
// window's toolbar): the node's update carries the query text, the optional value the
// application attaches to the search, or the suggestions for the query.
namespace zub::spec {

struct NavUpdate {
    struct SearchText {
        std::string text;
        bool operator==(const SearchText&) const = default;
    };
    struct SearchValue {
        uint64_t value { 0 };
        bool operator==(const SearchValue&) const = default;
    };
    struct Suggestions {
        std::vector<std::string> items;
        bool operator==(const Suggestions&) const = default;
    };
    std::variant<std::monostate, SearchText, SearchValue, Suggestions> change;
    bool operator==(const NavUpdate&) const = default;
};

}
