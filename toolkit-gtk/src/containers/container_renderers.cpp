#include <zub/gtk/containers/containers.hpp>
#include <zub/gtk/containers/nav_host.hpp>
#include <zub/gtk/containers/nav_menu.hpp>
#include <zub/gtk/containers/scroll.hpp>
#include <zub/gtk/drawing/widget_surface.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/spec/node_kinds.hpp>

#include "containers/piece_covers.hpp"
#include "toolkit/built_in_renderers.hpp"

// The renderers of the kinds that hold other nodes: plain containers, scroll views, navigation
// hosts and their pages, the sidebar menu, covers, splits and inspectors with their panes.
namespace zub::gtk {

using zub::core::NodeKind;

namespace {
    GtkWidget* create_container(const zub::core::PropsValue& props, uint64_t)
    {
        GtkWidget* fixed = new_fixed_container();
        const auto* container = props.get<zub::spec::KindRecords<NodeKind::Container>::Props>();
        set_fixed_pass_through(fixed, !(container && container->targetable));
        // A decoration container shows its surface from the start (an empty record draws nothing).
        if (const auto* decoration = props.get<zub::spec::DecorationProps>();
            decoration && !(*decoration == zub::spec::DecorationProps {}))
            apply_surface(fixed, *decoration, 0.0, 0.0);
        return fixed;
    }

    // A piece cover takes its show, hold and dismiss updates over the window's root; a cover the
    // core opened for a window takes its record.
    void update_cover(GtkWidget* widget, const zub::core::PropsValue& props, GtkWidget* window_root)
    {
        if (!apply_piece_cover_update(widget, props, window_root))
            update_window_cover(widget, props);
    }

    RendererEntry entry(NodeKind kind, GtkWidget* (*create)(const zub::core::PropsValue&, uint64_t),
        void (*update)(GtkWidget*, const zub::core::PropsValue&) = nullptr)
    {
        RendererEntry made = built_in_entry(kind);
        made.create = create;
        made.update = update;
        return made;
    }
}

std::vector<RendererEntry> container_renderers()
{
    RendererEntry cover = entry(NodeKind::Cover, &create_cover);
    cover.update_in_window = &update_cover;
    return {
        entry(NodeKind::Container, &create_container),
        entry(NodeKind::Scroll, &create_scroll_view),
        entry(NodeKind::Nav, &create_nav_host,
            [](GtkWidget* widget, const zub::core::PropsValue& props) { nav_host_update(widget, props); }),
        entry(NodeKind::NavPage, &create_nav_page,
            [](GtkWidget* widget, const zub::core::PropsValue& props) { nav_page_update(widget, props); }),
        entry(NodeKind::NavMenu, &create_nav_menu,
            [](GtkWidget* widget, const zub::core::PropsValue& props) { nav_menu_update(widget, props); }),
        cover,
        entry(NodeKind::Split, &create_split,
            [](GtkWidget* widget, const zub::core::PropsValue& props) { update_split(widget, props); }),
        entry(NodeKind::SplitPane, &create_split_pane),
        entry(NodeKind::Inspector, &create_inspector,
            [](GtkWidget* widget, const zub::core::PropsValue& props) { update_inspector(widget, props); }),
        entry(NodeKind::InspectorPane, &create_inspector_pane),
    };
}

}
