#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/value_source.hpp>

// The search of a navigation view: a search field in the window's toolbar, or in the navigation
// node itself where the backend has no toolbar search, kept in step with the application's query
// both ways (the text the user typed is not sent back to the field).
namespace zub::pieces {

using zub::core::NodeId;

// The id of the search item among the toolbar items of the navigation view's owner.
inline constexpr std::string_view SEARCH_ITEM_ID = "zub::search";

enum class NavSearchPlacement : uint8_t { Automatic = 0, Toolbar = 1, InNode = 2 };

// Where the search goes on this backend: the toolbar, unless the backend lacks a toolbar (only
// for the automatic placement) or a toolbar search field; then the navigation node.
NavSearchPlacement resolve_search_placement(NavSearchPlacement requested);

struct NavSearch {
    // The query: `get` a tracked read, `set` what the user's typing writes.
    Binding<std::string> query;
    // The field's hint; a dynamic prompt is followed (toolbar placement only).
    std::optional<TextSource> prompt;
    // A number the application attaches to the search, sent to the navigation node.
    std::optional<ValueSource<uint64_t>> value;
    // The suggestions for a query.
    std::function<std::vector<std::string>(const std::string&)> suggest;
    std::function<void(const std::string&)> on_submit;
    NavSearchPlacement placement { NavSearchPlacement::Automatic };
};

// The pages a navigation search finds: per page the text its query is matched against (already
// case-mapped for `locale`) and the text shown as the result.
struct NavSearchIndex {
    std::string locale;
    std::vector<std::pair<std::string, std::string>> entries;
};

// The results of a query: none for a query of white space alone, without reading the index;
// otherwise, in index order, the results of at most the first 8 entries whose match text begins
// with the query trimmed and case-mapped for the index's locale. `index` reads the index (tracked).
std::vector<std::string> navigation_search_results(
    const std::function<NavSearchIndex()>& index, std::string_view query);

// What a navigation view's sidebar menu starts with, read without tracking: the query and the
// field's hint as they are now, the keys of the menu's items, the results for that query (none
// without a suggestion function), the value attached to the search and where the search goes on
// this backend: what a menu's props are made from when the menu is created. The search wiring
// below sends the query and the results through bindings of its own instead.
struct NavMenuEntry {
    std::string search_text;
    std::string prompt;
    std::vector<std::string> item_keys;
    std::vector<std::string> results;
    std::optional<uint64_t> value;
    NavSearchPlacement placement { NavSearchPlacement::InNode };
};

namespace nav {
    NavMenuEntry page_entry(const NavSearch& search, std::vector<std::string> item_keys);
}

class NavigationView {
public:
    // Wires the search of the navigation node under the current scope (the toolbar item and the
    // bindings go with the scope) and answers the placement taken.
    static NavSearchPlacement build_search(NodeId navigation, NavSearch search);
};

}
