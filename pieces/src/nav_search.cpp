#include <memory>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/navigation/search_hosts.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/nav_search.hpp>
#include <zub/reactive/scope.hpp>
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
