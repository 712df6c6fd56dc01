#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vitrello/app_state.hpp>
#include <vitrello/page_registry.hpp>
#include <vitrello/routes.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/sidebar_model.hpp>

// The application shell: the sidebar of the registry's destinations, with a starred section on top
// and the window's search narrowing it, beside the selected destination's page.
namespace vitrello {

using ShellRow = zub::pieces::SidebarRow<std::optional<Route>>;

// The section keys of the shell's headers: the header message's key ("group_starred",
// "group_overview", …).
std::string shell_section_key(std::optional<Group> group);

// The shell's rows for a query and the starred words (comma-separated): the destinations one of
// whose title words begins with the trimmed query (case-mapped for the current locale; every
// destination for a query of blanks), the starred ones first under "group_starred", then the
// others, each group's first row opening its section. A starred destination is listed only once.
std::vector<ShellRow> shell_rows(
    const std::vector<Destination>& pages, std::string_view query, std::string_view starred);

// The detail title of the selected route: "app_title" for none, the destination's title, the empty
// text for a page number the registry has no row for.
std::string shell_detail_title(std::optional<Route> route);

// The page of a route: nothing for none or a page number without a row, else the destination's
// page built in its page context.
zub::pieces::BoxedPiece destination_page(const std::optional<Route>& route);

// The shell's main navigation over the current window's state (element id "nav", its selection
// stored under "nav.section"). Only the launch window's takes part in routing, so deep links,
// navigation requests and system back reach that one.
zub::pieces::BoxedPiece shell_navigation(bool launch_window);

// The shell piece of a window.
class Shell final : public zub::pieces::Piece {
public:
    explicit Shell(bool launch_window)
        : m_launch_window(launch_window)
    {
    }
    zub::pieces::NodeId build(zub::pieces::NodeId parent) override;

private:
    bool m_launch_window;
};

}
