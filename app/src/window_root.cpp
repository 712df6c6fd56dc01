#include <vitrello/window_root.hpp>

#include <memory>

#include <vitrello/app_state.hpp>
#include <vitrello/commands.hpp>
#include <vitrello/services.hpp>
#include <vitrello/shell.hpp>
#include <vitrello/toolbar_state.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello {

namespace {

    // The window's commands act on the page its shell shows, and the shell's starred section
    // shows the starred pages the star command keeps. The launch window's navigation is the one
    // the commands take to reach a page.
    void join_commands(AppState app, bool launch_window)
    {
        ensure_command_target(zub::reactive::current_scope());
        if (std::optional<CommandTarget> target = current_command_target())
            zub::reactive::Effect::create([page = app.page] { return route_byte(page.get()); },
                [page = target->page](uint8_t shown) {
                    if (page.get_untracked() != shown)
                        page.set(shown);
                });
        zub::reactive::Effect::create([] { return starred_pages().get(); },
            [starred = app.starred](const std::string& text) {
                if (starred.get_untracked() != text)
                    starred.set(text);
            });
        if (!launch_window)
            return;
        install_page_routes(PageRoutes {
            [](uint8_t ordinal) {
                std::optional<Route> route = Route::from_number(ordinal);
                return route ? route->path() : std::string();
            },
            [](uint8_t ordinal) {
                if (std::optional<Route> route = Route::from_number(ordinal))
                    navigate_to_route(*route);
            },
        });
    }

}

zub::pieces::NodeId vitrello_root_view(uint8_t launch_window, zub::pieces::NodeId parent)
{
    zub::reactive::ScopeKey owner = zub::reactive::current_scope();
    AppState app = AppState::create();
    zub::reactive::Scope::provide(owner, app);
    zub::reactive::Scope::provide(owner, ToolbarState::create());
    join_commands(app, launch_window != 0);
    standard_menus_slot().get();
    return zub::pieces::build_piece(std::make_unique<Shell>(launch_window != 0), parent);
}

zub::pieces::NodeId WindowRoot::build(zub::pieces::NodeId parent)
{
    return vitrello_root_view(m_launch_window, parent);
}

}
