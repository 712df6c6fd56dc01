#include <algorithm>

#include <zub/gtk/lists/list_item.hpp>
#include <zub/gtk/lists/list_view.hpp>
#include <zub/gtk/lists/outline_view.hpp>
#include <zub/spec/node_kinds.hpp>

#include "toolkit/built_in_renderers.hpp"

// The renderers of lists, outlines and standard list rows.
namespace zub::gtk {

using zub::core::NodeKind;

namespace {
    GtkWidget* create_list(const zub::core::PropsValue& props, uint64_t node_key)
    {
        if (!props.get<zub::spec::KindRecords<NodeKind::List>::Props>())
            return nullptr;
        return create_list_view(props, node_key);
    }

    // A list row is never shorter than its kind's least height (a touch target).
    zub::core::Size measure_list_item(GtkWidget* widget, const zub::core::SizeProposal& proposal)
    {
        zub::core::Size size = measure_own_size(widget, proposal);
        size.height = std::max(size.height, zub::spec::KindRecords<NodeKind::ListItem>::layout.min_height);
        return size;
    }
}

std::vector<RendererEntry> list_renderers()
{
    RendererEntry list = built_in_entry(NodeKind::List);
    list.create = &create_list;
    list.update
        = [](GtkWidget* widget, const zub::core::PropsValue& props) { apply_list_update(widget, props); };
    RendererEntry outline = built_in_entry(NodeKind::Tree);
    outline.create = &create_outline_view;
    outline.update
        = [](GtkWidget* widget, const zub::core::PropsValue& props) { apply_tree_update(widget, props); };
    RendererEntry item = built_in_entry(NodeKind::ListItem);
    item.create = [](const zub::core::PropsValue& props, uint64_t) { return create_list_item(props); };
    item.update
        = [](GtkWidget* widget, const zub::core::PropsValue& props) { update_list_item(widget, props); };
    item.measure = &measure_list_item;
    return { list, outline, item };
}

}
