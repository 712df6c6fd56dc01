#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <zub/pieces/piece.hpp>
#include <zub/pieces/sidebar_model.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>

// An entry of a navigation's menu that brings a page of its own: built inside a page of a
// sidebar navigation, it pushes the page its route leads to on that navigation's node while its
// condition holds, and pops it when the condition no longer does (or the entry goes).
namespace zub::pieces {

class NavMenuItem final : public Piece {
public:
    // `route`: the route text of the item's page (the empty text for none); `condition` is read
    // tracked.
    NavMenuItem(std::string label, std::string route, std::function<bool()> condition)
        : m_label(std::move(label))
        , m_route(std::move(route))
        , m_condition(std::move(condition))
    {
    }
    // The item's title: the page's title, and its label unless the alternate stands for it.
    NavMenuItem&& title(TextSource title) &&
    {
        m_title = std::move(title);
        return std::move(*this);
    }
    // While `state` is set the label is `alternate` (the page's title still the item's title
    // when it has one).
    NavMenuItem&& alternate(TextSource alternate, zub::reactive::Signal<bool> state) &&
    {
        m_alternate = std::move(alternate);
        m_state = state;
        return std::move(*this);
    }
    // Holds the place of the entry (an empty node) and starts following the condition.
    NodeId build(NodeId parent) override;

private:
    std::string m_label;
    std::string m_route;
    std::function<bool()> m_condition;
    std::optional<TextSource> m_title;
    std::optional<TextSource> m_alternate;
    std::optional<zub::reactive::Signal<bool>> m_state;
    bool m_built { false };
};

class NavMenu {
public:
    // The menu item of a route of item type T (none: no page of its own).
    template <class T>
    static NavMenuItem item(std::string label, const std::optional<T>& route, std::function<bool()> condition)
    {
        return NavMenuItem(std::move(label), route ? SidebarItemTraits<T>::key(*route) : std::string(),
            std::move(condition));
    }
};

}
