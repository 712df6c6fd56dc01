#include <memory>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/navigation/search_hosts.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/localization/case_folding.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/nav_search.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/nav_search.hpp>

namespace zub::pieces {

using zub::core::BarItem;
using zub::core::BarItemUpdate;
using zub::core::Cap;
using zub::core::Support;
using zub::spec::NavUpdate;

namespace {
    // The query text last known to be in the field: what the user typed, or what was sent.
    using QueryCell = std::shared_ptr<zub::core::BorrowCell<std::string>>;

    bool unsupported(Cap feature)
    {
        return zub::core::with_tree([feature](zub::core::NativeTree& tree) {
            return tree.native_support(feature);
        }) == Support::Unsupported;
    }

    std::string cell_text(const QueryCell& cell) { return *cell->borrow(); }

    BarItem search_item(std::string prompt, std::string text, uint64_t action)
    {
        BarItem item;
        item.id = std::string(SEARCH_ITEM_ID);
        item.state = zub::core::BarSearch { std::move(text), std::move(prompt), {} };
        item.action = action;
        return item;
    }

    // Stores the text the query now holds unless the field already shows it; answers whether it
    // is to be sent.
    bool take_query(const QueryCell& cell, const std::string& text)
    {
        auto held = cell->borrow_mut();
        if (*held == text)
            return false;
        *held = text;
        return true;
    }
}

namespace {
    constexpr size_t MAX_SEARCH_RESULTS = 8;

    // The length of the Unicode white space character at the start of `text`; 0 for anything else.
    size_t white_space_at(std::string_view text)
    {
        auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
        if (text.empty())
            return 0;
        unsigned char first = byte(0);
        if (first == ' ' || (first >= 0x09 && first <= 0x0D))
            return 1;
        if (first == 0xC2 && text.size() >= 2 && (byte(1) == 0x85 || byte(1) == 0xA0))
            return 2;
        if (text.size() < 3)
            return 0;
        uint32_t code
            = (uint32_t(first & 0x0F) << 12) | (uint32_t(byte(1) & 0x3F) << 6) | uint32_t(byte(2) & 0x3F);
        if ((first & 0xF0) != 0xE0)
            return 0;
        bool space = code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029
            || code == 0x202F || code == 0x205F || code == 0x3000;
        return space ? 3 : 0;
    }

    // The length of the Unicode white space character that ends `text`; 0 for anything else.
    size_t white_space_before_end(std::string_view text)
    {
        for (size_t length : { size_t(1), size_t(2), size_t(3) })
            if (text.size() >= length && white_space_at(text.substr(text.size() - length)) == length)
                return length;
        return 0;
    }

    std::string_view trim_white_space(std::string_view text)
    {
        while (size_t length = white_space_at(text))
            text.remove_prefix(length);
        while (size_t length = white_space_before_end(text))
            text.remove_suffix(length);
        return text;
    }
}

std::vector<std::string> navigation_search_results(
    const std::function<NavSearchIndex()>& index, std::string_view query)
{
    std::string_view trimmed = trim_white_space(query);
    if (trimmed.empty())
        return {};
    NavSearchIndex read = index();
    std::string mapped = zub::localization::case_map_for_locale(read.locale, trimmed);
    std::vector<std::string> results;
    for (const auto& [key, result] : read.entries) {
        if (key.size() < mapped.size() || key.compare(0, mapped.size(), mapped) != 0)
            continue;
        results.push_back(result);
        if (results.size() == MAX_SEARCH_RESULTS)
            break;
    }
    return results;
}

NavSearchPlacement resolve_search_placement(NavSearchPlacement requested)
{
    switch (requested) {
    case NavSearchPlacement::Automatic:
        if (unsupported(Cap::Toolbar) || unsupported(Cap::ToolbarSearch))
            return NavSearchPlacement::InNode;
        return NavSearchPlacement::Toolbar;
    case NavSearchPlacement::Toolbar:
        return unsupported(Cap::ToolbarSearch) ? NavSearchPlacement::InNode : NavSearchPlacement::Toolbar;
    case NavSearchPlacement::InNode:
        break;
    }
    return NavSearchPlacement::InNode;
}

NavMenuEntry nav::page_entry(const NavSearch& search, std::vector<std::string> item_keys)
{
    return zub::reactive::untrack([&] {
        NavMenuEntry entry;
        entry.search_text = search.query.get ? search.query.get() : std::string();
        if (search.suggest)
            entry.results = search.suggest(entry.search_text);
        if (search.prompt)
            entry.prompt = search.prompt->evaluate();
        entry.placement = resolve_search_placement(search.placement);
        entry.item_keys = std::move(item_keys);
        if (search.value)
            entry.value = search.value->evaluate();
        return entry;
    });
}

NavSearchPlacement NavigationView::build_search(NodeId navigation, NavSearch search)
{
    NavSearchPlacement placement = resolve_search_placement(search.placement);
    bool toolbar = placement == NavSearchPlacement::Toolbar;
    auto cell = std::make_shared<zub::core::BorrowCell<std::string>>();
    Binding<std::string> query = search.query;
    zub::core::ToolbarOwner owner = zub::core::current_toolbar_owner();

    if (toolbar) {
        auto on_submit = search.on_submit;
        uint64_t action = zub::core::register_toolbar_handler(
            zub::core::make_toolbar_handler([cell, query, on_submit](const zub::core::ToolbarEvent& event) {
                if (event.kind == zub::core::ToolbarEvent::Kind::Text) {
                    *cell->borrow_mut() = event.text;
                    query.set(event.text);
                } else if (event.kind == zub::core::ToolbarEvent::Kind::Submit && on_submit) {
                    on_submit(event.text);
                }
            }));
        std::string prompt = search.prompt ? search.prompt->evaluate_untracked() : std::string();
        uint64_t registration = zub::core::register_toolbar(
            owner, { search_item(prompt, cell_text(cell), action) }, zub::core::current_active_predicate());
        zub::reactive::Scope::on_cleanup(
            zub::reactive::current_scope(), [registration] { zub::core::unregister_toolbar(registration); });
        if (search.prompt && search.prompt->is_dynamic()) {
            TextSource source = *search.prompt;
            bind_seeded<std::string>(
                prompt, [source] { return source.evaluate(); },
                [registration, cell, action](const std::string& text) {
                    zub::core::replace_toolbar_items(
                        registration, { search_item(text, cell_text(cell), action) });
                });
        }
    } else {
        // The window learns which node shows the search inside its content, for as long as the
        // search lives.
        zub::core::register_search_host(navigation);
        zub::reactive::Scope::on_cleanup(
            zub::reactive::current_scope(), [navigation] { zub::core::unregister_search_host(navigation); });
        // What the user types into the node's field reaches the query (and is not sent back);
        // Enter submits it.
        zub::core::on_node_event(
            navigation, [cell, query, on_submit = search.on_submit](const zub::core::NativeEvent& event) {
                const auto* text = event.as<zub::core::payload::Text>();
                if (!text)
                    return;
                if (event.kind == zub::core::EventKind::SearchChanged) {
                    *cell->borrow_mut() = text->text;
                    query.set(text->text);
                } else if (event.kind == zub::core::EventKind::SearchSubmitted && on_submit) {
                    on_submit(text->text);
                }
            });
    }

    bind<std::string>([query] { return query.get(); },
        [toolbar, owner, navigation, cell](const std::string& text) {
            if (!take_query(cell, text))
                return;
            if (toolbar)
                zub::core::patch_toolbar_item(
                    owner, BarItemUpdate::set_text(std::string(SEARCH_ITEM_ID), text));
            else
                zub::core::with_tree_update_node(navigation, NavUpdate { NavUpdate::SearchText { text } });
        });

    if (search.value) {
        ValueSource<uint64_t> value = *search.value;
        bind<uint64_t>([value] { return value.evaluate(); },
            [navigation](uint64_t v) {
                zub::core::with_tree_update_node(navigation, NavUpdate { NavUpdate::SearchValue { v } });
            });
    }

    if (search.suggest) {
        auto suggest = search.suggest;
        bind<std::vector<std::string>>([query, suggest] { return suggest(query.get()); },
            [toolbar, owner, navigation](const std::vector<std::string>& list) {
                if (toolbar)
                    zub::core::patch_toolbar_item(
                        owner, BarItemUpdate::set_suggestions(std::string(SEARCH_ITEM_ID), list));
                else
                    zub::core::with_tree_update_node(
                        navigation, NavUpdate { NavUpdate::Suggestions { list } });
            });
    }
    return placement;
}

}
