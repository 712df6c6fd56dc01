#include <zub/gtk/toolkit/gtk_toolkit.hpp>

#include <algorithm>
#include <array>
#include <string_view>

#include <adwaita.h>

#include <zub/core/tree/tree_queries.hpp>
#include <zub/core/tree/widget_settings.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/containers/scroll.hpp>
#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/drawing/widget_surface.hpp>
#include <zub/gtk/input/gestures.hpp>
#include <zub/gtk/lists/list_view.hpp>
#include <zub/gtk/toolkit/property_animation.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/spec/transform.hpp>

#include "containers/child_transform.hpp"
#include "input/hit_slop.hpp"

// Settings the core makes on a node's widget in place: direction, text entry behaviour,
// selectable text, a node's text style on its label, the input margin and drag axis, the transform, and
// reading its appearance back.
namespace zub::gtk {

using zub::core::NativeView;

namespace {
    // Kinds the core lays out itself: their widgets keep their direction.
    constexpr std::array<std::string_view, 11> CORE_LAID_OUT_KINDS
        = { "zub.nav", "zub.list", "zub.tree", "zub.cover", "zub.split", "zub.scroll", "zub.nav_page",
              "zub.list_cell", "zub.inspector", "zub.split_pane", "zub.inspector_pane" };

    constexpr uint32_t MAX_ENTRY_LENGTH = 65535;
}

EntryBehaviour entry_behaviour(const zub::core::TextEntryOptions& options)
{
    constexpr auto NO_SPELL = GTK_INPUT_HINT_NO_SPELLCHECK;
    constexpr auto NO_EMOJI = GTK_INPUT_HINT_NO_EMOJI;
    auto hints = [](auto... flags) { return GtkInputHints((GTK_INPUT_HINT_NONE | ... | flags)); };
    if (options.secure)
        return { options.content_kind == 5 ? GTK_INPUT_PURPOSE_PIN : GTK_INPUT_PURPOSE_PASSWORD,
            hints(NO_SPELL, NO_EMOJI, GTK_INPUT_HINT_PRIVATE) };
    switch (options.content_kind) {
    case 1:
        return { GTK_INPUT_PURPOSE_NAME, hints(NO_SPELL, GTK_INPUT_HINT_UPPERCASE_WORDS) };
    case 2:
        return { GTK_INPUT_PURPOSE_EMAIL, hints(NO_SPELL, GTK_INPUT_HINT_LOWERCASE, NO_EMOJI) };
    case 3:
        return { GTK_INPUT_PURPOSE_URL, hints(NO_SPELL, GTK_INPUT_HINT_LOWERCASE, NO_EMOJI) };
    case 4:
        return { GTK_INPUT_PURPOSE_PHONE, hints(NO_SPELL, NO_EMOJI) };
    case 5:
        return { GTK_INPUT_PURPOSE_DIGITS, hints(NO_SPELL, NO_EMOJI) };
    case 6:
        return { GTK_INPUT_PURPOSE_NUMBER, hints(NO_SPELL, NO_EMOJI) };
    case 7:
    case 10:
        return { GTK_INPUT_PURPOSE_FREE_FORM, hints(NO_SPELL, NO_EMOJI) };
    case 8:
    case 9:
        return { GTK_INPUT_PURPOSE_PASSWORD, hints(NO_SPELL, NO_EMOJI, GTK_INPUT_HINT_PRIVATE) };
    default:
        return { GTK_INPUT_PURPOSE_FREE_FORM, GTK_INPUT_HINT_NONE };
    }
}

void GtkToolkit::set_widget_direction(const NativeView& view, zub::core::NodeKindKey kind, bool rtl)
{
    GtkWidget* widget = widget_of(view);
    if (!widget
        || std::find(CORE_LAID_OUT_KINDS.begin(), CORE_LAID_OUT_KINDS.end(), kind.name)
            != CORE_LAID_OUT_KINDS.end())
        return;
    set_direction_tree(widget, rtl ? 2 : 1);
}

// The entry is changed in place: GTK hides a secure entry's text without a widget of another class.
NativeView GtkToolkit::set_entry_options(const NativeView& view, const zub::core::TextEntryOptions& options)
{
    GtkWidget* widget = widget_of(view);
    if (!widget || !GTK_IS_ENTRY(widget))
        return nullptr;
    GtkEntry* entry = GTK_ENTRY(widget);
    gtk_entry_set_visibility(entry, !options.secure);
    EntryBehaviour behaviour = entry_behaviour(options);
    gtk_entry_set_input_purpose(entry, behaviour.purpose);
    gtk_entry_set_input_hints(entry, behaviour.hints);
    gtk_editable_set_editable(GTK_EDITABLE(entry), !options.read_only);
    gtk_entry_set_max_length(
        entry, options.has_max_length ? int(std::min(options.max_length, MAX_ENTRY_LENGTH)) : 0);
    return nullptr;
}

NativeView GtkToolkit::set_label_selectable(const NativeView& view, bool selectable)
{
    GtkWidget* widget = widget_of(view);
    if (!widget || !GTK_IS_LABEL(widget))
        return nullptr;
    gtk_label_set_selectable(GTK_LABEL(widget), selectable);
    if (selectable)
        gtk_widget_set_can_target(widget, TRUE);
    return nullptr;
}

// A node's text style on its label: the label's record takes the semantic text style and the line
// limit, and the label is styled again from the whole record.
void GtkToolkit::apply_text_style(
    const NativeView& view, zub::core::NodeKindKey, const zub::core::TextStyle& style)
{
    GtkWidget* widget = widget_of(view);
    if (!widget || !GTK_IS_LABEL(widget))
        return;
    apply_label_style(GTK_LABEL(widget),
        set_label_text_style(widget, zub::spec::font_of_style_code(style.style), style.line_limit));
}

void GtkToolkit::set_widget_hit_slop(const NativeView& view, const zub::core::Insets& insets)
{
    set_hit_slop(widget_of(view), insets);
}

void GtkToolkit::set_widget_drag_axis(const NativeView& view, zub::core::DragAxis axis)
{
    if (GtkWidget* widget = widget_of(view))
        gesture_record(widget)->drag_axis = axis;
}

// The transform value is the value layer's Transform; it applies to children of absolute-layout
// containers, which the core places.
void GtkToolkit::set_widget_transform(const NativeView& view, const zub::core::TransformValue& transform,
    const std::optional<zub::core::Animation>& animation, double width, double height)
{
    GtkWidget* widget = widget_of(view);
    auto value = std::static_pointer_cast<const zub::spec::Transform>(transform);
    if (widget && value)
        set_transform_animated(widget, *value, animation, width, height);
}

zub::core::WidgetAppearance GtkToolkit::widget_appearance(const NativeView& view)
{
    zub::core::WidgetAppearance seen;
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return seen;
    seen.opacity = gtk_widget_get_opacity(widget);
    std::optional<zub::spec::Transform> transform = recorded_child_transform(widget);
    if (transform && !transform->is_identity())
        seen.translation = std::make_pair(transform->translate_x, transform->translate_y);
    if (std::optional<zub::spec::Rgba> fill
        = surface_fill_color(widget, adw_style_manager_get_dark(adw_style_manager_get_default())))
        seen.background = zub::core::Color { fill->red, fill->green, fill->blue, fill->alpha };
    GtkWidget* root = gtk_widget_get_mapped(widget) ? GTK_WIDGET(gtk_widget_get_root(widget)) : nullptr;
    if (!root)
        return seen;
    GtkWidget* parent = gtk_widget_get_parent(widget);
    double width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
    // While its frame moves, the widget is as large as the frame shown, not as its last allocation.
    if (std::optional<PropertyAnimation> animated = property_animation(widget);
        animated && animated->frame.running() && animated->presented_frame) {
        width = animated->presented_frame->width;
        height = animated->presented_frame->height;
    }
    double x = 0, y = 0;
    if (parent && GTK_IS_FIXED(parent)) {
        // A fixed container's child: its container's origin, its place and its transform's offset.
        auto [px, py]
            = toolkit_state().fixed_positions.get(widget_key(widget)).value_or(std::make_pair(0.0f, 0.0f));
        if (gtk_widget_translate_coordinates(parent, root, px, py, &x, &y)) {
            if (seen.translation) {
                x += seen.translation->first;
                y += seen.translation->second;
            }
            seen.frame = zub::core::Rect { x, y, width, height };
        }
    } else if (gtk_widget_translate_coordinates(widget, root, 0, 0, &x, &y)) {
        seen.frame = zub::core::Rect { x, y, width, height };
    }
    return seen;
}

}

namespace zub::gtk {

namespace {
    // A mapped widget still changing: a stack or leaflet between pages, a revealer or flap half
    // open, or a list view that has items but has made no rows for them yet.
    bool widget_settling(GtkWidget* widget)
    {
        if (GTK_IS_STACK(widget) && gtk_stack_get_transition_running(GTK_STACK(widget)))
            return true;
        if (GTK_IS_SCROLLED_WINDOW(widget) && scroll_animation_running(widget))
            return true;
        if (GTK_IS_REVEALER(widget)
            && gtk_revealer_get_reveal_child(GTK_REVEALER(widget))
                != gtk_revealer_get_child_revealed(GTK_REVEALER(widget)))
            return true;
        if (ADW_IS_LEAFLET(widget) && adw_leaflet_get_child_transition_running(ADW_LEAFLET(widget)))
            return true;
        if (ADW_IS_FLAP(widget)) {
            double progress = adw_flap_get_reveal_progress(ADW_FLAP(widget));
            if (progress > 0.0 && progress < 1.0)
                return true;
        }
        if (GTK_IS_LIST_VIEW(widget)) {
            GtkSelectionModel* model = gtk_list_view_get_model(GTK_LIST_VIEW(widget));
            if (model && g_list_model_get_n_items(G_LIST_MODEL(model)) > 0
                && !gtk_widget_get_first_child(widget))
                return true;
            if (list_view_settling(widget))
                return true;
        }
        return false;
    }

    bool subtree_settling(GtkWidget* widget)
    {
        if (!gtk_widget_get_mapped(widget))
            return false;
        if (widget_settling(widget))
            return true;
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            if (subtree_settling(child))
                return true;
        return false;
    }
}

bool GtkToolkit::native_transitions_settled()
{
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
        bool settling = subtree_settling(window);
        g_object_unref(window);
        if (settling)
            return false;
    }
    return true;
}

}
