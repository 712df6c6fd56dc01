#pragma once

#include <cstdint>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/tree/node_kind.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/spec/node_kinds.hpp>

// The renderers of the built-in node kinds, one list per family of kinds. Each entry is named by
// its kind's descriptor.
namespace zub::gtk {

std::vector<RendererEntry> control_renderers();
std::vector<RendererEntry> container_renderers();
std::vector<RendererEntry> list_renderers();
std::vector<RendererEntry> drawing_renderers();

// An entry for a built-in kind: its name comes from the kind's descriptor.
inline RendererEntry built_in_entry(zub::core::NodeKind kind)
{
    RendererEntry entry;
    entry.kind = zub::core::node_kind_name(kind);
    return entry;
}

// A creation operation for a kind whose widget is made from its creation record: null (so the
// kind's placeholder shows) when the props are another record.
template <zub::core::NodeKind K,
    GtkWidget* (*Make)(const typename zub::spec::KindRecords<K>::Props&, uint64_t)>
GtkWidget* create_from_record(const zub::core::PropsValue& props, uint64_t node_key)
{
    const auto* record = props.get<typename zub::spec::KindRecords<K>::Props>();
    return record ? Make(*record, node_key) : nullptr;
}

// The widget's own natural size: its width capped by a proposed width (never below its minimum),
// its height for that width. A size request from an earlier frame does not count.
zub::core::Size measure_own_size(GtkWidget* widget, const zub::core::SizeProposal& proposal);
// The widget's natural width and height, each measured without a constraint and without the size
// request that layout gave it.
zub::core::Size natural_size(GtkWidget* widget);

}
