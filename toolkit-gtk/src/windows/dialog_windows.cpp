#include <zub/gtk/windows/dialog_windows.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <adwaita.h>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/deferred_job.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/toolkit/widget_ref.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/gtk/windows/preferences_dialogs.hpp>
#include <zub/gtk/windows/secondary_window.hpp>
#include <zub/process/ffi_guard.hpp>

#include "window_shell.hpp"

namespace zub::gtk {

using zub::core::EventKind;
using zub::core::NativeEvent;

namespace {

    constexpr int MIN_DIALOG_WIDTH = 640;

    struct DialogWindow {
        uint64_t node_key { 0 };
        std::string title;
        double width { 0.0 };
        double height { 0.0 };
        // The core holds the content; the record only finds it again.
        GtkWidget* content { nullptr };
        WidgetRef parent;
        WidgetRef dialog;
        bool presented { false };
        bool closed { false };
        uint8_t mode { PREFERENCES_HOST_MODE };
    };

    std::vector<std::shared_ptr<DialogWindow>>& dialog_windows()
    {
        thread_local std::vector<std::shared_ptr<DialogWindow>> list;
        return list;
    }

    std::shared_ptr<DialogWindow> find_by_content(GtkWidget* content)
    {
        if (!content)
            return nullptr;
        for (const auto& entry : dialog_windows())
            if (entry->content == content)
                return entry;
        return nullptr;
    }

    std::shared_ptr<DialogWindow> find_by_node(uint64_t node_key)
    {
        for (const auto& entry : dialog_windows())
            if (entry->node_key == node_key)
                return entry;
        return nullptr;
    }

    bool is_dialog(GtkWidget* window)
    {
        return std::any_of(dialog_windows().begin(), dialog_windows().end(),
            [&](const std::shared_ptr<DialogWindow>& entry) { return entry->dialog.get() == window; });
    }

    // The window the dialog attaches to: an active window of the application, else the one
    // focused last that is still shown (GTK keeps the application's windows most recently
    // focused first, so this is the last active window while it is shown), else the main window
    // even when it is hidden. Dialogs are never parents.
    GtkWindow* choose_parent(GtkApplication* application)
    {
        GList* windows = gtk_application_get_windows(application);
        for (GList* item = windows; item; item = item->next) {
            auto* window = GTK_WINDOW(item->data);
            if (!is_dialog(GTK_WIDGET(window)) && gtk_window_is_active(window))
                return window;
        }
        for (GList* item = windows; item; item = item->next) {
            auto* window = GTK_WINDOW(item->data);
            if (!is_dialog(GTK_WIDGET(window)) && gtk_widget_get_visible(GTK_WIDGET(window)))
                return window;
        }
        GtkWidget* main_window = main_shell_window();
        if (main_window && gtk_window_get_application(GTK_WINDOW(main_window)) == application)
            return GTK_WINDOW(main_window);
        return nullptr;
    }

    // The root node of the parent window when the backend keeps a record of it: the main window's
    // events go to the window root, a secondary window's to its root node.
    std::optional<uint64_t> parent_node(GtkWidget* parent)
    {
        if (!parent)
            return std::nullopt;
        if (std::shared_ptr<WindowStateRecord> record = window_state_record(parent))
            return record->node_key;
        return secondary_window_node(parent);
    }

    void remove_record(const DialogWindow* record)
    {
        std::erase_if(dialog_windows(),
            [&](const std::shared_ptr<DialogWindow>& entry) { return entry.get() == record; });
    }

    // The dialog's closing, told to the core: the dialog's window is no longer active, its parent
    // is again (when the parent is a window the core knows), then the dialog's window closes.
    void tell_closed(uint64_t node_key, std::optional<uint64_t> parent_key)
    {
        emit_native_event(node_key, NativeEvent { EventKind::WindowActive, zub::core::payload::Byte { 0 } });
        if (parent_key)
            emit_native_event(
                *parent_key, NativeEvent { EventKind::WindowActive, zub::core::payload::Byte { 1 } });
        emit_native_event(node_key, NativeEvent::close_requested());
    }

    void close_record(const std::shared_ptr<DialogWindow>& record)
    {
        if (record->closed)
            return;
        record->closed = true;
        std::optional<uint64_t> parent_key = parent_node(record->parent.get());
        uint64_t node_key = record->node_key;
        // Keeps the record alive while it leaves the list.
        std::shared_ptr<DialogWindow> keep = record;
        remove_record(record.get());
        tell_closed(node_key, parent_key);
    }

    std::shared_ptr<DialogWindow> find_by_dialog(GtkWidget* dialog)
    {
        for (const auto& entry : dialog_windows())
            if (entry->dialog.get() == dialog)
                return entry;
        return nullptr;
    }

    gboolean dialog_close_requested(GtkWindow* dialog, gpointer)
    {
        zub::process::ffi_guard([&] {
            if (std::shared_ptr<DialogWindow> record = find_by_dialog(GTK_WIDGET(dialog)))
                close_record(record);
        });
        return FALSE; // the dialog always closes
    }

    // A dialog destroyed without a close request (with its parent, or at the end of the run)
    // closes its window all the same.
    void dialog_destroyed(GtkWidget* dialog, gpointer)
    {
        zub::process::ffi_guard([&] {
            if (std::shared_ptr<DialogWindow> record = find_by_dialog(dialog))
                close_record(record);
        });
    }

    GtkWidget* first_header_bar(GtkWidget* widget)
    {
        if (ADW_IS_HEADER_BAR(widget) || GTK_IS_HEADER_BAR(widget))
            return widget;
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            if (GtkWidget* found = first_header_bar(child))
                return found;
        return nullptr;
    }

    void size_record(const DialogWindow& record)
    {
        if (!record.presented || record.closed || !record.dialog)
            return;
        std::optional<int> header;
        if (GtkWidget* bar = first_header_bar(record.dialog.get())) {
            int natural = 0;
            gtk_widget_measure(bar, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
            header = natural;
        }
        auto [width, height] = dialog_size_for(record.width, record.height, header);
        // The window's own frame (a resize border where the display cannot composite) comes on
        // top, so the dialog's content gets the whole size.
        WindowSize frame = window_frame_size(record.dialog.get());
        gtk_window_set_default_size(
            GTK_WINDOW(record.dialog.get()), width + frame.width, height + frame.height);
    }

    void present_record(DialogWindow& record)
    {
        if (record.closed || record.presented || !record.dialog)
            return;
        record.presented = true;
        gtk_window_present(GTK_WINDOW(record.dialog.get()));
        size_record(record);
    }

    struct PresentLater {
        std::weak_ptr<DialogWindow> record;
    };

    gboolean present_when_idle(gpointer data)
    {
        zub::process::ffi_guard([&] {
            if (std::shared_ptr<DialogWindow> record = static_cast<PresentLater*>(data)->record.lock())
                present_record(*record);
        });
        return G_SOURCE_REMOVE;
    }

    void attach_dialog(const std::shared_ptr<DialogWindow>& record, GtkWidget* dialog)
    {
        record->dialog = WidgetRef(dialog);
        if (record->parent) {
            gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(record->parent.get()));
            gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
            gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
        }
        g_signal_connect(dialog, "close-request", G_CALLBACK(dialog_close_requested), nullptr);
        g_signal_connect(dialog, "destroy", G_CALLBACK(dialog_destroyed), nullptr);
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, present_when_idle, new PresentLater { record },
            [](gpointer data) { delete static_cast<PresentLater*>(data); });
    }

    int round_to_i32(double value) { return saturate_to_i32(std::round(value)); }

    // The closing of a window whose dialog was never shown, told once the current call is over. A
    // dialog window that was never shown was never active, and neither did its parent lose
    // anything: only its closing is told.
    struct ClosedLater {
        uint64_t node_key { 0 };
    };

    gboolean tell_closed_when_idle(gpointer data)
    {
        const auto* closed = static_cast<const ClosedLater*>(data);
        zub::process::ffi_guard([&] { emit_native_event(closed->node_key, NativeEvent::close_requested()); });
        return G_SOURCE_REMOVE;
    }

    // The dialog of a plain dialog window: a modal window on the parent holding the header bar
    // above a toast overlay around the host cell of the content. Every allocation of the cell is
    // the size the core lays the window's root out at.
    void build_dialog_window(const std::shared_ptr<DialogWindow>& record)
    {
        if (record->dialog)
            return;
        GtkWidget* dialog = adw_window_new();
        gtk_window_set_title(GTK_WINDOW(dialog), record->title.c_str());
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(box), adw_header_bar_new());
        GtkWidget* cell = new_host_cell();
        gtk_widget_set_hexpand(cell, TRUE);
        gtk_widget_set_vexpand(cell, TRUE);
        gtk_widget_set_parent(record->content, cell);
        uint64_t node_key = record->node_key;
        set_cell_fill_allocate(cell, [node_key](int width, int height) {
            defer_job([node_key, width, height] {
                emit_native_event(node_key,
                    NativeEvent { EventKind::WindowResized,
                        zub::core::payload::Point { double(width), double(height) } });
            });
        });
        GtkWidget* overlay = adw_toast_overlay_new();
        adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(overlay), cell);
        gtk_box_append(GTK_BOX(box), overlay);
        adw_window_set_content(ADW_WINDOW(dialog), box);
        attach_dialog(record, dialog);
    }

    std::shared_ptr<DialogWindow> new_record(
        uint64_t node_key, const zub::core::WindowDescription& window, uint8_t mode)
    {
        GApplication* application = g_application_get_default();
        if (!application || !GTK_IS_APPLICATION(application))
            return nullptr;
        GtkWindow* parent = choose_parent(GTK_APPLICATION(application));
        if (!parent)
            return nullptr;
        auto record = std::make_shared<DialogWindow>();
        record->node_key = node_key;
        record->title = std::string(window.title);
        record->width = window.width;
        record->height = window.height;
        record->parent = WidgetRef(GTK_WIDGET(parent));
        record->mode = mode;
        record->content = new_fixed_container();
        dialog_windows().push_back(record);
        return record;
    }

}

std::pair<int, int> dialog_size_for(double width, double height, std::optional<int> header_height)
{
    int header = !header_height ? 0 : *header_height <= 0 ? FALLBACK_HEADER_HEIGHT : *header_height;
    int content_width = width > double(MIN_DIALOG_WIDTH) ? round_to_i32(width) : MIN_DIALOG_WIDTH;
    int content_height = std::isnan(height) ? header : round_to_i32(double(header) + height);
    return { content_width, content_height };
}

zub::core::NativeView open_preferences_host(uint64_t node_key, const zub::core::WindowDescription& window)
{
    std::shared_ptr<DialogWindow> record = new_record(node_key, window, PREFERENCES_HOST_MODE);
    return record ? adopt_widget(record->content) : nullptr;
}

zub::core::NativeView open_dialog_window(uint64_t node_key, const zub::core::WindowDescription& window)
{
    std::shared_ptr<DialogWindow> record = new_record(node_key, window, DIALOG_WINDOW_MODE);
    if (!record)
        return nullptr;
    // The core's view takes the content's first reference; the dialog's cell takes its own.
    zub::core::NativeView content = adopt_widget(record->content);
    build_dialog_window(record);
    return content;
}

GtkWidget* dialog_of_window(GtkWidget* content)
{
    std::shared_ptr<DialogWindow> record = find_by_content(content);
    return record ? record->dialog.get() : nullptr;
}

GtkWidget* preferences_dialog_for(uint64_t node_key)
{
    std::shared_ptr<DialogWindow> record = find_by_node(node_key);
    if (!record || record->mode != PREFERENCES_HOST_MODE || record->closed)
        return nullptr;
    if (record->dialog) {
        GtkWidget* dialog = record->dialog.get();
        return ADW_IS_PREFERENCES_WINDOW(dialog) ? GTK_WIDGET(g_object_ref(dialog)) : nullptr;
    }
    GtkWidget* dialog = adw_preferences_window_new();
    gtk_window_set_title(GTK_WINDOW(dialog), record->title.c_str());
    attach_dialog(record, dialog);
    return GTK_WIDGET(g_object_ref(dialog));
}

bool close_dialog_window(GtkWidget* content)
{
    std::shared_ptr<DialogWindow> record = find_by_content(content);
    if (!record)
        return false;
    if (record->dialog && record->presented) {
        gtk_window_close(GTK_WINDOW(record->dialog.get()));
        return true;
    }
    // Never shown: it closes now, and the core hears of it once the current call is over.
    record->closed = true;
    auto* closed = new ClosedLater { record->node_key };
    WidgetRef dialog = record->dialog;
    remove_record(record.get());
    if (dialog)
        gtk_window_destroy(GTK_WINDOW(dialog.get()));
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, tell_closed_when_idle, closed,
        [](gpointer data) { delete static_cast<ClosedLater*>(data); });
    return true;
}

bool release_dialog_window(GtkWidget* content)
{
    std::shared_ptr<DialogWindow> record = find_by_content(content);
    if (!record)
        return false;
    record->closed = true;
    WidgetRef dialog = record->dialog;
    // Out of the list first, so the dialog's destruction tells nobody.
    remove_record(record.get());
    if (dialog)
        gtk_window_destroy(GTK_WINDOW(dialog.get()));
    return true;
}

bool present_dialog_window(GtkWidget* content)
{
    std::shared_ptr<DialogWindow> record = find_by_content(content);
    if (!record)
        return false;
    if (record->presented && !record->closed)
        gtk_window_present(GTK_WINDOW(record->dialog.get()));
    return true;
}

bool set_dialog_window_title(GtkWidget* content, std::string_view title)
{
    std::shared_ptr<DialogWindow> record = find_by_content(content);
    if (!record)
        return false;
    record->title = std::string(title);
    if (record->dialog)
        gtk_window_set_title(GTK_WINDOW(record->dialog.get()), record->title.c_str());
    return true;
}

bool set_dialog_window_size(GtkWidget* content, double width, double height)
{
    std::shared_ptr<DialogWindow> record = find_by_content(content);
    if (!record)
        return false;
    record->width = width;
    record->height = height;
    size_record(*record);
    return true;
}

bool apply_dialog_window_command(GtkWidget* content, const zub::core::WindowCommand& command)
{
    std::shared_ptr<DialogWindow> record = find_by_content(content);
    if (!record)
        return false;
    if (command.tag == zub::core::WindowCommand::SetFrame && command.size) {
        record->width = command.size->width;
        record->height = command.size->height;
        size_record(*record);
    }
    return true;
}

size_t dialog_window_count() { return dialog_windows().size(); }

}
