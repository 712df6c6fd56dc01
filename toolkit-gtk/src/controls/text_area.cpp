#include "text_area.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <gdk/gdkkeysyms.h>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_kind.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/spec/widget_registry.hpp>

#include "placeholder_widget.hpp"

namespace zub::gtk {

namespace {
    // One realised text area. The flags are shared with the signal handlers, which outlive no
    // widget they are connected to.
    struct TextAreaRecord {
        GtkTextView* view { nullptr };
        GtkTextBuffer* buffer { nullptr };
        std::shared_ptr<bool> suppress;
        std::shared_ptr<bool> selectable;
        double line_height { 0.0 };
        GMenuModel* saved_menu { nullptr };
        uint32_t min_lines { 0 };
        uint32_t max_lines { 0 };

        ~TextAreaRecord()
        {
            if (saved_menu)
                g_object_unref(saved_menu);
            g_object_unref(buffer);
            g_object_unref(view);
        }
    };
    using TextAreaRef = std::shared_ptr<TextAreaRecord>;

    zub::spec::WidgetRegistry<TextAreaRef>& text_areas()
    {
        static thread_local zub::spec::WidgetRegistry<TextAreaRef> registry;
        return registry;
    }

    std::string buffer_text(GtkTextBuffer* buffer)
    {
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        std::string out = text ? text : "";
        g_free(text);
        return out;
    }

    // Puts the cursor where the insert mark is, which collapses a selection.
    void collapse_selection(GtkTextBuffer* buffer)
    {
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_mark(buffer, &at, gtk_text_buffer_get_insert(buffer));
        gtk_text_buffer_place_cursor(buffer, &at);
    }

    struct ChangedData {
        GtkWidget* placeholder; // a child of the overlay the buffer's view lives in
        std::shared_ptr<bool> suppress;
        uint64_t node_key;
    };
    void text_changed(GtkTextBuffer* buffer, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* changed = static_cast<ChangedData*>(data);
            std::string text = buffer_text(buffer);
            gtk_widget_set_visible(changed->placeholder, text.empty());
            if (!*changed->suppress)
                emit_native_event(changed->node_key, zub::core::NativeEvent::text_changed(std::move(text)));
        });
    }

    struct MarkData {
        std::shared_ptr<bool> selectable;
        bool collapsing { false };
    };
    void mark_set(GtkTextBuffer* buffer, const GtkTextIter*, GtkTextMark*, gpointer data)
    {
        auto* mark = static_cast<MarkData*>(data);
        if (*mark->selectable || mark->collapsing || !gtk_text_buffer_get_has_selection(buffer))
            return;
        mark->collapsing = true;
        collapse_selection(buffer);
        mark->collapsing = false;
    }

    struct StopData {
        std::shared_ptr<bool> selectable;
        const char* signal;
    };
    void stop_unless_selectable(GtkTextView* view, gpointer data)
    {
        auto* stop = static_cast<StopData*>(data);
        if (!*stop->selectable)
            g_signal_stop_emission_by_name(view, stop->signal);
    }
    // "select-all" carries whether to select or unselect before the handler's data.
    void stop_select_all_unless_selectable(GtkTextView* view, gboolean, gpointer data)
    {
        stop_unless_selectable(view, data);
    }

    void secondary_pressed(GtkGestureClick* gesture, int, double, double, gpointer data)
    {
        if (!**static_cast<std::shared_ptr<bool>*>(data))
            gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    }

    // Enter submits; Shift+Enter is left to the view, which breaks the line.
    gboolean enter_pressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer data)
    {
        if (keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter)
            return FALSE;
        if ((state & GDK_MODIFIER_MASK) & GDK_SHIFT_MASK)
            return FALSE;
        zub::process::ffi_guard(
            [&] { emit_native_event(*static_cast<uint64_t*>(data), zub::core::NativeEvent::submitted()); });
        return TRUE;
    }

    void set_text_area_selectable(TextAreaRecord& record, bool selectable)
    {
        bool was = *record.selectable;
        *record.selectable = selectable;
        if (was == selectable)
            return;
        GtkWidget* view = GTK_WIDGET(record.view);
        gtk_widget_action_set_enabled(view, "menu.popup", selectable);
        if (selectable) {
            gtk_text_view_set_extra_menu(record.view, record.saved_menu);
            if (record.saved_menu)
                g_object_unref(record.saved_menu);
            record.saved_menu = nullptr;
            return;
        }
        if (record.saved_menu)
            g_object_unref(record.saved_menu);
        record.saved_menu = gtk_text_view_get_extra_menu(record.view);
        if (record.saved_menu)
            g_object_ref(record.saved_menu);
        gtk_text_view_set_extra_menu(record.view, nullptr);
        if (gtk_text_buffer_get_has_selection(record.buffer))
            collapse_selection(record.buffer);
    }

    // The program's text replaces a different one without the buffer's change being reported as
    // the user's edit.
    void set_text_quietly(TextAreaRecord& record, std::string_view text)
    {
        if (buffer_text(record.buffer) == text)
            return;
        *record.suppress = true;
        gtk_text_buffer_set_text(record.buffer, text.data(), int(text.size()));
        *record.suppress = false;
    }

    int saturating_int(double value)
    {
        if (std::isnan(value))
            return 0;
        return int(std::clamp(
            value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
    }

    int natural(GtkWidget* widget, GtkOrientation orientation, int for_size)
    {
        int minimum = 0, natural_size = 0;
        gtk_widget_measure(widget, orientation, for_size, &minimum, &natural_size, nullptr, nullptr);
        return natural_size;
    }
}

GtkWidget* create_text_area(const zub::core::PropsValue& value, uint64_t node_key)
{
    const auto* props = value.get<zub::spec::TextAreaProps>();
    if (!props)
        return placeholder_widget(zub::core::node_kind_name(zub::core::NodeKind::TextArea));

    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), props->editable);
    gtk_text_view_set_top_margin(GTK_TEXT_VIEW(view), 4);
    gtk_text_view_set_bottom_margin(GTK_TEXT_VIEW(view), 4);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 6);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), 6);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    if (!props->text.empty())
        gtk_text_buffer_set_text(buffer, props->text.c_str(), int(props->text.size()));

    PangoLayout* layout = gtk_widget_create_pango_layout(view, "Ag");
    int layout_width = 0, layout_height = 0;
    pango_layout_get_pixel_size(layout, &layout_width, &layout_height);
    g_object_unref(layout);

    if (props->submit_on_enter) {
        GtkEventController* keys = gtk_event_controller_key_new();
        gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
        connect_owned(keys, "key-pressed", G_CALLBACK(enter_pressed), new uint64_t(node_key));
        gtk_widget_add_controller(view, keys);
    }

    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_hexpand(scrolled, TRUE);
    gtk_widget_set_vexpand(scrolled, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), view);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), scrolled);

    GtkWidget* placeholder = gtk_label_new(props->placeholder.c_str());
    gtk_widget_add_css_class(placeholder, "dim-label");
    gtk_widget_set_halign(placeholder, GTK_ALIGN_START);
    gtk_widget_set_valign(placeholder, GTK_ALIGN_START);
    gtk_widget_set_margin_start(placeholder, 6);
    gtk_widget_set_margin_top(placeholder, 4);
    gtk_widget_set_can_target(placeholder, FALSE);
    gtk_widget_set_visible(placeholder, props->text.empty());
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), placeholder);

    auto suppress = std::make_shared<bool>(false);
    connect_owned(
        buffer, "changed", G_CALLBACK(text_changed), new ChangedData { placeholder, suppress, node_key });
    auto selectable = std::make_shared<bool>(true);
    connect_owned(buffer, "mark-set", G_CALLBACK(mark_set), new MarkData { selectable, false });
    for (const char* signal : { "copy-clipboard", "cut-clipboard" })
        connect_owned(view, signal, G_CALLBACK(stop_unless_selectable), new StopData { selectable, signal });
    connect_owned(view, "select-all", G_CALLBACK(stop_select_all_unless_selectable),
        new StopData { selectable, "select-all" });
    GtkGesture* secondary = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(secondary), GDK_BUTTON_SECONDARY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(secondary), GTK_PHASE_CAPTURE);
    connect_owned(secondary, "pressed", G_CALLBACK(secondary_pressed), new std::shared_ptr<bool>(selectable));
    gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(secondary));

    auto record = std::make_shared<TextAreaRecord>();
    record->view = GTK_TEXT_VIEW(g_object_ref(view));
    record->buffer = GTK_TEXT_BUFFER(g_object_ref(buffer));
    record->suppress = suppress;
    record->selectable = selectable;
    record->line_height = double(layout_height);
    record->min_lines = props->min_lines;
    record->max_lines = props->max_lines;
    set_text_area_selectable(*record, props->selectable);
    text_areas().insert(widget_key(overlay), record);
    return overlay;
}

bool update_text_area(GtkWidget* widget, const zub::core::PropsValue& change)
{
    const auto* update = change.get<zub::spec::TextAreaUpdate>();
    std::optional<TextAreaRef> found = text_areas().get(widget_key(widget));
    if (!update || !found)
        return false;
    TextAreaRecord& record = **found;
    using Tag = zub::spec::TextAreaUpdate::Tag;
    switch (update->tag) {
    case Tag::SetText:
        set_text_quietly(record, update->text);
        break;
    case Tag::SetEditable:
        gtk_text_view_set_editable(record.view, update->flag);
        break;
    case Tag::SetSelectable:
        set_text_area_selectable(record, update->flag);
        break;
    case Tag::SetSpellCheck:
        break; // GTK's text view has no spell checker of its own
    }
    return true;
}

zub::core::Size measure_text_area(GtkWidget* widget, std::optional<double> width)
{
    std::optional<TextAreaRef> found = text_areas().get(widget_key(widget));
    if (!found) {
        double w = width ? *width : double(natural(widget, GTK_ORIENTATION_HORIZONTAL, -1));
        return { std::max(w, 120.0), 44.0 };
    }
    const TextAreaRecord& record = **found;
    GtkWidget* view = GTK_WIDGET(record.view);
    double w = width ? *width : double(natural(view, GTK_ORIENTATION_HORIZONTAL, -1));
    w = std::max(w, 120.0);
    double height = double(natural(view, GTK_ORIENTATION_VERTICAL, saturating_int(w)));
    // A text view that has not been laid out yet asks for less than its text needs, so the
    // buffer's text is also laid out here at the width inside the margins.
    {
        std::string text = buffer_text(record.buffer);
        GtkTextView* text_view = record.view;
        int sides = gtk_text_view_get_left_margin(text_view) + gtk_text_view_get_right_margin(text_view);
        int ends = gtk_text_view_get_top_margin(text_view) + gtk_text_view_get_bottom_margin(text_view);
        PangoLayout* layout = gtk_widget_create_pango_layout(view, text.c_str());
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        int inner = std::clamp(saturating_int(w) - sides, 1, std::numeric_limits<int>::max() / PANGO_SCALE);
        pango_layout_set_width(layout, inner * PANGO_SCALE);
        int laid_width = 0, laid_height = 0;
        pango_layout_get_pixel_size(layout, &laid_width, &laid_height);
        g_object_unref(layout);
        height = std::max(height, double(laid_height + ends));
    }
    double lowest = record.line_height * record.min_lines + 8.0;
    double highest = record.max_lines == 0 ? std::numeric_limits<double>::max()
                                           : record.line_height * record.max_lines + 8.0;
    // A maximum below the minimum never comes from the text area piece; the minimum wins.
    height = std::max(std::min(height, highest), lowest);
    return { w, height };
}

bool set_text_area_text_quietly(GtkWidget* widget, std::string_view text)
{
    std::optional<TextAreaRef> found = text_areas().get(widget_key(widget));
    if (!found)
        return false;
    set_text_quietly(**found, text);
    return true;
}

std::optional<std::string> text_area_text(GtkWidget* widget)
{
    std::optional<TextAreaRef> found = text_areas().get(widget_key(widget));
    if (!found)
        return std::nullopt;
    return buffer_text((*found)->buffer);
}

GtkTextView* text_area_view(GtkWidget* widget)
{
    std::optional<TextAreaRef> found = text_areas().get(widget_key(widget));
    return found ? (*found)->view : nullptr;
}

}
