#pragma once

// The row keys a list's native model holds, for the list tests that compare them with the rows.

#include <cstdint>
#include <vector>

#include <gtk/gtk.h>

#include <zub/gtk/lists/outline_view.hpp>

namespace zub::gtk::test {

// The identity every item of the native model holds, in order; an item that holds none reads as
// ~0.
inline std::vector<uint64_t> native_row_keys(GListModel* model)
{
    std::vector<uint64_t> out;
    for (guint position = 0; position < g_list_model_get_n_items(model); ++position) {
        auto* item = GTK_STRING_OBJECT(g_list_model_get_item(model, position));
        out.push_back(parse_row_key(gtk_string_object_get_string(item)).value_or(~uint64_t(0)));
        g_object_unref(item);
    }
    return out;
}

}
