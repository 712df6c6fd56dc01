#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/tree/props.hpp>

// Renderers: every node kind's widget is made, updated, measured and released by an entry found
// by the kind's name. The built-in kinds' entries come with the backend; a piece's own kinds
// ("zub.piece.<name>") contribute entries to the link-time table RENDERERS, collected into a map
// at start-up.
namespace zub::gtk {

struct RendererEntry {
    std::string_view kind; // static text
    GtkWidget* (*create)(const zub::core::PropsValue& props, uint64_t node_key) { nullptr };
    void (*update)(GtkWidget* widget, const zub::core::PropsValue& props) { nullptr };
    zub::core::Size (*measure)(GtkWidget* widget, const zub::core::SizeProposal& proposal) { nullptr };
    void (*release)(GtkWidget* widget) { nullptr };
    // In place of `update`, for a kind whose updates place the widget over the window's root
    // container (null when the tree has none).
    void (*update_in_window)(
        GtkWidget* widget, const zub::core::PropsValue& props, GtkWidget* window_root) { nullptr };
};

using RendererMaker = RendererEntry (*)();
using RendererMap = std::unordered_map<std::string_view, RendererEntry>;

// One static object per contributed entry, in the defining translation unit:
//     static const zub::gtk::RendererRegistration media { &media_renderer };
struct RendererRegistration {
    explicit RendererRegistration(RendererMaker make);
};

// The RENDERERS table in registration order.
const std::vector<RendererMaker>& renderer_table();

// The map of a table: a later entry for the same kind replaces the earlier one, with the warning
// "duplicate renderer for piece kind {kind} — later registration wins" (target zub_spec).
RendererMap build_renderer_registry(const std::vector<RendererMaker>& table);

// The map a toolkit serves: the built-in kinds' entries, each replaced by an entry of `renderers`
// for the same kind (with the duplicate warning above).
RendererMap with_built_in_renderers(RendererMap renderers);

}
