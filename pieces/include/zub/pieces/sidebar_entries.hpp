#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/spec/color.hpp>

// The rows of a sidebar as the sidebar shows them: its items in order, with a header entry in
// front of every item that opens a section. Every other part of the sidebar finds rows by the keys
// given here: "header:" and the section's id for a header, "item:" and the route's key text for a
// row.
namespace zub::pieces {

// One sidebar item with its texts evaluated. `K` is the route type, whose key text `key_of`
// gives.
template <class K> struct SidebarItem {
    K route;
    std::string title;
    std::optional<std::string> leading_image {};
    // Absent when the item has none or it evaluates to the empty text.
    std::optional<std::string> subtitle {};
    // Absent when the item has none or it evaluates to the empty text.
    std::optional<std::string> badge {};
    std::optional<std::string> trailing_image {};
    std::optional<zub::spec::Color> trailing_tint {};
    // Present when the item opens a section (an empty title still opens one).
    std::optional<std::string> section_title {};
    std::optional<std::string> section_id {};
    std::optional<zub::spec::Color> leading_tint {};
    std::vector<zub::core::MenuItem> menu {};
};

// One entry of the flat list. A header entry has no route.
template <class K> struct SidebarEntry {
    std::string key;
    std::string title;
    std::vector<zub::core::MenuItem> menu {};
    // A row's nearest header above it.
    std::optional<std::string> parent {};
    // A header's explicit section id.
    std::optional<std::string> section_id {};
    std::optional<std::string> leading_image {};
    std::optional<std::string> subtitle {};
    std::optional<std::string> trailing_image {};
    std::optional<zub::spec::Color> leading_tint {};
    std::optional<zub::spec::Color> trailing_tint {};
    std::optional<K> route {};

    bool is_header() const { return !route; }
    friend bool operator==(const SidebarEntry&, const SidebarEntry&) = default;
};

inline constexpr std::string_view SIDEBAR_ITEM_PREFIX = "item:";
inline constexpr std::string_view SIDEBAR_HEADER_PREFIX = "header:";

inline std::string sidebar_item_key(std::string_view route_key)
{
    return std::string(SIDEBAR_ITEM_PREFIX) + std::string(route_key);
}

// The section id of a header's key (the text after "header:").
inline std::string sidebar_section_of(std::string_view header_key)
{
    return std::string(header_key.substr(std::min(header_key.size(), SIDEBAR_HEADER_PREFIX.size())));
}
// The automation element id of the row whose entry key is `entry_key` ("sidebar:" and the key,
// percent-encoded).
std::string sidebar_element_id(std::string_view entry_key);

// The flat list of the items: for each item that opens a section first its header (the section's
// id is its explicit id, else the item's route key), then its row, whose parent is the latest
// header.
template <class K, class KeyOf>
std::vector<SidebarEntry<K>> sidebar_entries(const std::vector<SidebarItem<K>>& items, KeyOf key_of)
{
    std::vector<SidebarEntry<K>> entries;
    entries.reserve(items.size() * 2);
    std::optional<std::string> section;
    for (const SidebarItem<K>& item : items) {
        std::string route_key(key_of(item.route));
        if (item.section_title) {
            SidebarEntry<K> header;
            header.key
                = std::string(SIDEBAR_HEADER_PREFIX) + (item.section_id ? *item.section_id : route_key);
            header.title = *item.section_title;
            header.section_id = item.section_id;
            section = header.key;
            entries.push_back(std::move(header));
        }
        SidebarEntry<K> row;
        row.key = sidebar_item_key(route_key);
        row.title = item.title;
        row.menu = item.menu;
        row.parent = section;
        row.leading_image = item.leading_image;
        row.subtitle = item.subtitle;
        row.trailing_image = item.trailing_image;
        row.leading_tint = item.leading_tint;
        row.trailing_tint = item.trailing_tint;
        row.route = item.route;
        entries.push_back(std::move(row));
    }
    return entries;
}

}
