#include <zub/gtk/toolkit/gtk_toolkit.hpp>

#include <algorithm>
#include <vector>

#include <zub/core/tree/node.hpp>
#include <zub/gtk/toolkit/widget.hpp>

// What assistive technologies read of a widget: its name for automation, label, description,
// value text, role and the selected and hidden states.
namespace zub::gtk {

std::optional<GtkAccessibleRole> accessible_role(uint8_t role)
{
    static constexpr GtkAccessibleRole ROLES[] = {
        GTK_ACCESSIBLE_ROLE_BUTTON,
        GTK_ACCESSIBLE_ROLE_SWITCH,
        GTK_ACCESSIBLE_ROLE_SLIDER,
        GTK_ACCESSIBLE_ROLE_TEXT_BOX,
        GTK_ACCESSIBLE_ROLE_HEADING,
        GTK_ACCESSIBLE_ROLE_IMG,
        GTK_ACCESSIBLE_ROLE_METER,
        GTK_ACCESSIBLE_ROLE_GROUP,
        GTK_ACCESSIBLE_ROLE_TREE,
        GTK_ACCESSIBLE_ROLE_TREE_ITEM,
        GTK_ACCESSIBLE_ROLE_TAB,
        GTK_ACCESSIBLE_ROLE_TAB_LIST,
    };
    if (role == 0 || role > std::size(ROLES))
        return std::nullopt;
    return ROLES[role - 1];
}

void GtkToolkit::apply_accessibility(
    const zub::core::NativeView& view, const zub::core::AccessibilityProps& info)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return;
    if (info.identifier)
        gtk_widget_set_name(widget, info.identifier->c_str());

    std::vector<GtkAccessibleProperty> properties;
    std::vector<GValue> values;
    values.reserve(4);
    auto add_text = [&](GtkAccessibleProperty property, const std::optional<std::string>& text) {
        if (!text)
            return;
        properties.push_back(property);
        GValue& value = values.emplace_back();
        value = G_VALUE_INIT;
        g_value_init(&value, G_TYPE_STRING);
        g_value_set_string(&value, text->c_str());
    };
    add_text(GTK_ACCESSIBLE_PROPERTY_LABEL, info.label);
    add_text(GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, info.description);
    add_text(GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, info.value);

    if (std::optional<GtkAccessibleRole> role = accessible_role(info.role)) {
        // GTK fixes a widget's role once it has an accessibility context, which it makes when the
        // widget joins a window; a role change after that would be refused with a critical.
        if (!gtk_widget_get_root(widget)
            && gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget)) != *role)
            g_object_set(widget, "accessible-role", *role, nullptr);
        if (*role == GTK_ACCESSIBLE_ROLE_HEADING) {
            properties.push_back(GTK_ACCESSIBLE_PROPERTY_LEVEL);
            GValue& value = values.emplace_back();
            value = G_VALUE_INIT;
            g_value_init(&value, G_TYPE_INT);
            g_value_set_int(&value, std::max<int>(info.role_level, 1));
        }
    }
    if (!properties.empty())
        gtk_accessible_update_property_value(
            GTK_ACCESSIBLE(widget), int(properties.size()), properties.data(), values.data());
    for (GValue& value : values)
        g_value_unset(&value);

    if (info.selected != 2) {
        gtk_accessible_update_state(
            GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_SELECTED, gboolean(info.selected != 0), -1);
    }
    if (info.hidden)
        gtk_accessible_update_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

}
