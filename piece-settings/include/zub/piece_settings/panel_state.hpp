#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtk/gtk.h>

#include <zub/gtk/toolkit/widget_ref.hpp>
#include <zub/piece_settings/slots.hpp>

namespace zub::piece_settings {

// What one replacement of a page's groups installed, so that the next one can take it out again.
struct PageContents {
    std::vector<std::pair<uint64_t, zub::gtk::WidgetRef>> groups;
    std::vector<uint64_t> row_keys;
    std::vector<uint64_t> slot_ids;
};

// The settings panel renderer's per-node state, shared with the shell's signal handlers: the
// shell (the preferences dialog, or in the embedded form a view stack), held weakly, the flag the
// renderer sets while it applies props to the shell itself, and the widgets it built, by name or
// key (each entry holds a reference).
class SettingsPanelState {
public:
    SettingsPanelState(GtkWidget* shell, bool embedded, uint64_t panel_key = 0);
    ~SettingsPanelState();
    SettingsPanelState(const SettingsPanelState&) = delete;
    SettingsPanelState& operator=(const SettingsPanelState&) = delete;

    bool applying { false };

    // The shell's visible page name: the dialog's visible page, or the view stack's visible child;
    // none when there is none or the shell is gone.
    std::optional<std::string> visible_page_name() const;

    bool embedded() const { return m_embedded; }
    uint64_t panel_key() const { return m_panel_key; }
    // The shell (a new reference), or null when it is gone.
    GtkWidget* shell() const;

    std::unordered_map<std::string, zub::gtk::WidgetRef> pages;
    // The group that holds a page's page-level slot.
    std::unordered_map<std::string, zub::gtk::WidgetRef> page_slot_groups;
    std::unordered_map<uint64_t, zub::gtk::WidgetRef> groups;
    std::unordered_map<uint64_t, zub::gtk::WidgetRef> action_rows;
    std::unordered_map<uint64_t, zub::gtk::WidgetRef> slot_rows;
    std::unordered_map<uint64_t, zub::gtk::WidgetRef> captions;
    std::unordered_map<std::string, PageContents> page_contents;
    std::vector<SlotPlacement> pending;

private:
    mutable GWeakRef m_shell;
    bool m_embedded;
    uint64_t m_panel_key;
};

}
