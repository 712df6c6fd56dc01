#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include <zub/core/tree/props.hpp>

// The picker of "zub.picker" nodes: a drop-down, a row of linked toggle buttons or a column of radio
// buttons. The user's choice reaches the node as a selection; the program's changes never come back.
namespace zub::gtk {

// The picker's root widget, or the bracketed kind label with one warning for props of another kind.
GtkWidget* create_picker(const zub::core::PropsValue& props, uint64_t node_key);
// Applies a picker change; false when the change is another kind's.
bool update_picker(GtkWidget* widget, const zub::core::PropsValue& change);
// The label of the selected option, or none.
std::optional<std::string> read_picker_selection(GtkWidget* widget);

}
