#include <zub/gtk/windows/preferences_dialogs.hpp>

#include <memory>
#include <unordered_map>

#include <zub/gtk/windows/dialog_windows.hpp>

namespace zub::gtk {

namespace {

    struct WeakDialog {
        explicit WeakDialog(GtkWidget* dialog) { g_weak_ref_init(&ref, dialog); }
        ~WeakDialog() { g_weak_ref_clear(&ref); }
        WeakDialog(const WeakDialog&) = delete;
        WeakDialog& operator=(const WeakDialog&) = delete;
        GWeakRef ref;
    };

    std::unordered_map<uint64_t, std::unique_ptr<WeakDialog>>& dialogs()
    {
        thread_local std::unordered_map<uint64_t, std::unique_ptr<WeakDialog>> map;
        return map;
    }

}

void set_preferences_dialog(uint64_t window_id, GtkWidget* dialog)
{
    if (dialog)
        dialogs().insert_or_assign(window_id, std::make_unique<WeakDialog>(dialog));
    else
        dialogs().erase(window_id);
}

GtkWidget* preferences_dialog_for_window(uint64_t window_id)
{
    auto it = dialogs().find(window_id);
    if (it == dialogs().end())
        return preferences_dialog_for(window_id);
    auto* dialog = static_cast<GtkWidget*>(g_weak_ref_get(&it->second->ref));
    if (!dialog)
        dialogs().erase(it);
    return dialog;
}

}
