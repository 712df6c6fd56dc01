#include <zub/piece_settings/shell_events.hpp>

#include <adwaita.h>

#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/preferences/settings_shell.hpp>
#include <zub/process/ffi_guard.hpp>

#include "preferences_dialog.hpp"

namespace zub::piece_settings {

namespace {

    struct PageChangeData {
        std::shared_ptr<SettingsPanelState> state;
        uint64_t panel_key;
    };

    struct RowData {
        uint64_t panel_key;
        uint64_t row_id;
    };

    void visible_page_changed(GObject*, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* page = static_cast<PageChangeData*>(data);
            if (page->state->applying)
                return;
            std::optional<zub::core::NativeEvent> event
                = zub::preferences::settings_select_event(false, page->state->visible_page_name());
            if (event)
                zub::gtk::emit_native_event(page->panel_key, std::move(*event));
        });
    }

    void row_activated(GtkWidget*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* row = static_cast<RowData*>(data);
            zub::gtk::emit_native_event(row->panel_key, zub::preferences::settings_row_event(row->row_id));
        });
    }

    void connect_page_signal(
        GtkWidget* widget, const char* signal, std::shared_ptr<SettingsPanelState> state, uint64_t panel_key)
    {
        zub::gtk::connect_owned(widget, signal, G_CALLBACK(visible_page_changed),
            new PageChangeData { std::move(state), panel_key });
    }

}

SettingsPanelState::SettingsPanelState(GtkWidget* shell, bool embedded, uint64_t panel_key)
    : m_embedded(embedded)
    , m_panel_key(panel_key)
{
    g_weak_ref_init(&m_shell, shell);
}

SettingsPanelState::~SettingsPanelState() { g_weak_ref_clear(&m_shell); }

GtkWidget* SettingsPanelState::shell() const { return static_cast<GtkWidget*>(g_weak_ref_get(&m_shell)); }

std::optional<std::string> SettingsPanelState::visible_page_name() const
{
    GtkWidget* host = shell();
    if (!host)
        return std::nullopt;
    const char* name = nullptr;
    if (m_embedded && ADW_IS_VIEW_STACK(host))
        name = adw_view_stack_get_visible_child_name(ADW_VIEW_STACK(host));
    else if (!m_embedded)
        name = dialog_visible_page_name(host);
    std::optional<std::string> result;
    if (name)
        result = std::string(name);
    g_object_unref(host);
    return result;
}

void connect_visible_page(GtkWidget* dialog, std::shared_ptr<SettingsPanelState> state, uint64_t panel_key)
{
    connect_page_signal(dialog, "notify::visible-page", std::move(state), panel_key);
}

void connect_visible_child_name(
    GtkWidget* stack, std::shared_ptr<SettingsPanelState> state, uint64_t panel_key)
{
    connect_page_signal(stack, "notify::visible-child-name", std::move(state), panel_key);
}

void connect_row_activated(GtkWidget* row, uint64_t panel_key, uint64_t row_id)
{
    zub::gtk::connect_owned(row, "activated", G_CALLBACK(row_activated), new RowData { panel_key, row_id });
}

}
