#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/sidebar_entries.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/untrack.hpp>

// What a sidebar navigation declares: its rows, fixed or produced by a group each time they are
// asked for, and the pages they lead to. Everything that shows, checks or navigates the sidebar
// works from the rows evaluated now (`SidebarModel::entry_table`) and finds pages through the
// model.
namespace zub::pieces {

// How a sidebar's item type names its items: the key text (its route segment and stored text),
// and the item that stands for "nothing selected", when the type has one. Specialise it:
//   static std::string key(const T&);
//   static std::optional<T> none();
template <class T> struct SidebarItemTraits;

struct SidebarSection {
    std::optional<std::string> key;
    TextSource title;
};

using SidebarPageBuilder = std::shared_ptr<const std::function<BoxedPiece()>>;

template <class T> struct SidebarRow {
    TextSource title;
    T item;
    // Only routable rows count as the sidebar's destinations.
    bool routable { true };
    std::optional<std::string> icon {};
    std::optional<TextSource> badge {};
    // Present when the row opens a section.
    std::optional<SidebarSection> section {};
    std::vector<zub::core::MenuItem> context_menu {};
    SidebarPageBuilder page {};
};
template <class T> using SidebarGroup = std::shared_ptr<const std::function<std::vector<SidebarRow<T>>()>>;
template <class T> using SidebarSource = std::variant<SidebarRow<T>, SidebarGroup<T>>;

template <class T> class SidebarModel {
public:
    using Traits = SidebarItemTraits<T>;
    using Fallback = std::shared_ptr<const std::function<BoxedPiece(const T&)>>;

    // The page builders of fixed rows move into the model's own map under their item's key (a
    // later row with the same key replaces an earlier one).
    explicit SidebarModel(std::vector<SidebarSource<T>> sources, Fallback fallback = nullptr)
        : m_sources(std::move(sources))
        , m_fallback(std::move(fallback))
    {
        for (SidebarSource<T>& source : m_sources)
            if (auto* row = std::get_if<SidebarRow<T>>(&source); row && row->page)
                m_static_pages[Traits::key(row->item)] = std::move(row->page);
    }

    // The rows now, in sidebar order, read under the caller's tracking. A group's row with a page
    // makes that page reachable from then on, also once the group no longer yields the row.
    std::vector<SidebarItem<T>> entry_table()
    {
        std::vector<SidebarItem<T>> table;
        for (const SidebarSource<T>& source : m_sources) {
            if (const auto* row = std::get_if<SidebarRow<T>>(&source)) {
                table.push_back(evaluate(*row));
                continue;
            }
            const SidebarGroup<T>& group = std::get<SidebarGroup<T>>(source);
            if (!group)
                continue;
            for (const SidebarRow<T>& row : (*group)()) {
                if (row.page)
                    m_dynamic_pages[Traits::key(row.item)] = row.page;
                table.push_back(evaluate(row));
            }
        }
        return table;
    }

    // The page of an item: a fixed row's before a group's, then the fallback, then an empty view.
    BoxedPiece page_for(const T& item) const
    {
        std::string key = Traits::key(item);
        if (auto found = m_static_pages.find(key); found != m_static_pages.end())
            return (*found->second)();
        SidebarPageBuilder dynamic;
        if (auto found = m_dynamic_pages.find(key); found != m_dynamic_pages.end())
            dynamic = found->second;
        if (dynamic)
            return (*dynamic)();
        if (m_fallback)
            return (*m_fallback)(item);
        return empty_page();
    }

    // The page of a route text: a fixed row's before a group's, then the fallback for the item
    // of the first row with that key (groups asked untracked), then an empty view.
    BoxedPiece page_for_key(std::string_view key) const
    {
        if (auto found = m_static_pages.find(key); found != m_static_pages.end())
            return (*found->second)();
        if (auto found = m_dynamic_pages.find(key); found != m_dynamic_pages.end() && found->second)
            return (*found->second)();
        if (m_fallback)
            if (std::optional<T> item = item_for(key))
                return (*m_fallback)(*item);
        return empty_page();
    }

    // Whether a routable row leads to the path (groups asked untracked).
    bool has_route(std::string_view path) const
    {
        return find_row([&](const SidebarRow<T>& row) {
            return row.routable && Traits::key(row.item) == path;
        }).has_value();
    }

    // The title of the first fixed row leading to the path.
    std::optional<TextSource> title_for(std::string_view path) const
    {
        for (const SidebarSource<T>& source : m_sources)
            if (const auto* row = std::get_if<SidebarRow<T>>(&source); row && Traits::key(row->item) == path)
                return row->title;
        return std::nullopt;
    }

private:
    std::optional<T> item_for(std::string_view key) const
    {
        return find_row([&](const SidebarRow<T>& row) { return Traits::key(row.item) == key; });
    }
    // The item of the first row, in sidebar order, that `accepts` (groups asked untracked).
    template <class Accepts> std::optional<T> find_row(const Accepts& accepts) const
    {
        for (const SidebarSource<T>& source : m_sources) {
            if (const auto* row = std::get_if<SidebarRow<T>>(&source)) {
                if (accepts(*row))
                    return row->item;
                continue;
            }
            const SidebarGroup<T>& group = std::get<SidebarGroup<T>>(source);
            if (!group)
                continue;
            std::vector<SidebarRow<T>> rows = zub::reactive::untrack([&] { return (*group)(); });
            for (const SidebarRow<T>& row : rows)
                if (accepts(row))
                    return row.item;
        }
        return std::nullopt;
    }
    static SidebarItem<T> evaluate(const SidebarRow<T>& row)
    {
        SidebarItem<T> item { row.item, row.title.evaluate() };
        item.leading_image = row.icon;
        if (row.badge) {
            std::string badge = row.badge->evaluate();
            if (!badge.empty())
                item.badge = std::move(badge);
        }
        if (row.section) {
            item.section_title = row.section->title.evaluate();
            item.section_id = row.section->key;
        }
        item.menu = row.context_menu;
        return item;
    }

    std::vector<SidebarSource<T>> m_sources;
    Fallback m_fallback;
    std::map<std::string, SidebarPageBuilder, std::less<>> m_static_pages;
    std::map<std::string, SidebarPageBuilder, std::less<>> m_dynamic_pages;
};

// The route pages of a sidebar's model, for the pieces built inside the view's pages.
template <class T> NavRoutePagesRef sidebar_route_pages(std::shared_ptr<SidebarModel<T>> model)
{
    return std::make_shared<const NavRoutePages>(
        NavRoutePages { [model](std::string_view route) { return model->has_route(route); },
            [model](std::string_view route) { return model->page_for_key(route); } });
}

// Whether a row shows something else now than it did: title, icon, badge, trailing icon or
// tints (a tint holding NaN always counts as changed).
template <class T> bool sidebar_row_changed(const SidebarItem<T>& now, const SidebarItem<T>& before)
{
    return now.title != before.title || now.leading_image != before.leading_image
        || !(now.leading_tint == before.leading_tint) || now.badge != before.badge
        || now.trailing_image != before.trailing_image || !(now.trailing_tint == before.trailing_tint);
}

}
