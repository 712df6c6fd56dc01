#include <vitrello/shell.hpp>

#include <memory>

#include <vitrello/messages.hpp>
#include <vitrello/thread_state.hpp>
#include <vitrello/toolbar_state.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/localization/case_folding.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/pieces/nav_search.hpp>
#include <zub/pieces/sidebar_navigation.hpp>
#include <zub/pieces/text.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello {

namespace {

    using zub::pieces::BoxedPiece;
    using zub::pieces::NodeId;

    const zub::core::ElementDeclarationRegistration nav_id { { "nav", "zub-vitrello", "0.6.1" } };

    std::string_view trim_blanks(std::string_view text)
    {
        auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!text.empty() && blank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && blank(text.back()))
            text.remove_suffix(1);
        return text;
    }

    // Whether one of the text's words begins with `mapped` (the empty query begins every word).
    bool word_begins_with(const std::string& text, const std::string& mapped)
    {
        for (size_t start : zub::localization::word_starts(text))
            if (text.compare(start, mapped.size(), mapped) == 0 && text.size() - start >= mapped.size())
                return true;
        return false;
    }

    ShellRow row_of(const Destination& page, std::optional<Group> opens)
    {
        ShellRow row { zub::pieces::localized(page.title()), page.route() };
        if (opens)
            row.section = zub::pieces::SidebarSection { shell_section_key(*opens),
                zub::pieces::localized(group_header(*opens)) };
        return row;
    }

}

std::string shell_section_key(std::optional<Group> group)
{
    return group ? group_header(*group).key() : starred_header().key();
}

std::vector<ShellRow> shell_rows(
    const std::vector<Destination>& pages, std::string_view query, std::string_view starred)
{
    std::string locale = zub::localization::current_locale();
    std::string mapped = zub::localization::case_map_for_locale(locale, trim_blanks(query));
    std::vector<const Destination*> kept_starred;
    std::vector<const Destination*> others;
    for (const Destination& page : pages) {
        std::string key = zub::localization::case_map_for_locale(locale, page.title().resolve());
        if (!word_begins_with(key, mapped))
            continue;
        (is_starred(starred, page.route()) ? kept_starred : others).push_back(&page);
    }
    std::vector<ShellRow> rows;
    rows.reserve(kept_starred.size() + others.size());
    for (const Destination* page : kept_starred) {
        ShellRow row { zub::pieces::localized(page->title()), page->route() };
        if (rows.empty())
            row.section = zub::pieces::SidebarSection { shell_section_key(std::nullopt),
                zub::pieces::localized(starred_header()) };
        rows.push_back(std::move(row));
    }
    std::optional<Group> previous;
    for (const Destination* page : others) {
        bool opens = !previous || *previous != page->group;
        rows.push_back(row_of(*page, opens ? std::optional<Group>(page->group) : std::nullopt));
        previous = page->group;
    }
    return rows;
}

std::string shell_detail_title(std::optional<Route> route)
{
    if (!route)
        return msg::app_title().resolve();
    std::optional<Destination> page = destination_of(*route);
    return page ? page->title().resolve() : std::string();
}

BoxedPiece destination_page(const std::optional<Route>& route)
{
    if (!route)
        return std::make_unique<zub::pieces::EmptyView>();
    std::optional<Destination> page = destination_of(*route);
    if (!page)
        return std::make_unique<zub::pieces::EmptyView>();
    PageContext context { route->path(), page->title(), group_header(page->group), DEFAULT_ACCENT };
    return zub::pieces::make_piece([page = *page, context](NodeId parent) {
        return with_page_context(context, [&] { return zub::pieces::build_piece(page.build(), parent); });
    });
}

namespace {

    // The shell's navigation: the sidebar navigation over the window's page, with its search.
    class ShellNavigation final : public zub::pieces::Piece {
    public:
        explicit ShellNavigation(bool launch_window)
            : m_launch_window(launch_window)
        {
        }
        NodeId build(NodeId parent) override
        {
            using Item = std::optional<Route>;
            AppState state = current_app_state();
            zub::reactive::ScopeKey here = zub::reactive::current_scope();
            std::optional<ToolbarState> toolbar = zub::reactive::Scope::lookup<ToolbarState>(here);
            zub::reactive::Signal<std::string> query
                = toolbar ? toolbar->query : zub::reactive::Signal<std::string>::create(std::string());
            zub::reactive::Signal<std::string> starred = state.starred;
            auto group = std::make_shared<const std::function<std::vector<ShellRow>()>>(
                [query, starred] { return shell_rows(app_pages(), query.get(), starred.get()); });
            auto fallback = std::make_shared<const std::function<BoxedPiece(const Item&)>>(
                [](const Item& route) { return destination_page(route); });
            std::vector<zub::pieces::SidebarSource<Item>> sources { zub::pieces::SidebarGroup<Item>(group) };
            zub::pieces::SidebarNavigation<Item> view(state.page, std::move(sources));
            zub::pieces::NavSearch search { zub::pieces::Binding<std::string>::from_signal(query),
                zub::pieces::localized(msg::toolbar_search_placeholder()), std::nullopt, nullptr, nullptr };
            BoxedPiece navigation = zub::pieces::boxed(
                std::move(view)
                    .title(zub::pieces::localized(msg::app_title()))
                    // The three-column settings: the override names only the content list's page,
                    // and only where the backend shows a content list.
                    .title_override(zub::pieces::TextSource::dynamic(
                        [page = state.page] { return shell_detail_title(page.get()); }))
                    .gate_filter([](const Item& route) { return route == Route::CONTENT_LIST; })
                    .state_key("nav.section")
                    .fallback(fallback)
                    .search(std::move(search))
                    .register_navigation(m_launch_window));
            return zub::pieces::Decorated(std::move(navigation))
                .element_id(zub::pieces::ElementKey::declared(nav_id.declaration()))
                .build(parent);
        }

    private:
        bool m_launch_window;
    };

}

BoxedPiece shell_navigation(bool launch_window) { return std::make_unique<ShellNavigation>(launch_window); }

NodeId Shell::build(NodeId parent)
{
    return zub::pieces::build_piece(shell_navigation(m_launch_window), parent);
}

}
