#pragma once

// The few calls the settings panel makes on the preferences dialog. Newer libadwaita has a
// preferences dialog of its own; here the dialog is a preferences window.

#include <adwaita.h>

namespace zub::piece_settings {

inline bool is_preferences_dialog(GtkWidget* widget)
{
#if ADW_CHECK_VERSION(1, 5, 0)
    if (ADW_IS_PREFERENCES_DIALOG(widget))
        return true;
#endif
    return ADW_IS_PREFERENCES_WINDOW(widget);
}

inline const char* dialog_visible_page_name(GtkWidget* dialog)
{
#if ADW_CHECK_VERSION(1, 5, 0)
    if (ADW_IS_PREFERENCES_DIALOG(dialog))
        return adw_preferences_dialog_get_visible_page_name(ADW_PREFERENCES_DIALOG(dialog));
#endif
    if (ADW_IS_PREFERENCES_WINDOW(dialog))
        return adw_preferences_window_get_visible_page_name(ADW_PREFERENCES_WINDOW(dialog));
    return nullptr;
}

inline void dialog_set_visible_page_name(GtkWidget* dialog, const char* name)
{
#if ADW_CHECK_VERSION(1, 5, 0)
    if (ADW_IS_PREFERENCES_DIALOG(dialog))
        return adw_preferences_dialog_set_visible_page_name(ADW_PREFERENCES_DIALOG(dialog), name);
#endif
    if (ADW_IS_PREFERENCES_WINDOW(dialog))
        adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(dialog), name);
}

inline void dialog_add_page(GtkWidget* dialog, GtkWidget* page)
{
#if ADW_CHECK_VERSION(1, 5, 0)
    if (ADW_IS_PREFERENCES_DIALOG(dialog))
        return adw_preferences_dialog_add(ADW_PREFERENCES_DIALOG(dialog), ADW_PREFERENCES_PAGE(page));
#endif
    if (ADW_IS_PREFERENCES_WINDOW(dialog))
        adw_preferences_window_add(ADW_PREFERENCES_WINDOW(dialog), ADW_PREFERENCES_PAGE(page));
}

inline void dialog_set_search_enabled(GtkWidget* dialog, bool enabled)
{
#if ADW_CHECK_VERSION(1, 5, 0)
    if (ADW_IS_PREFERENCES_DIALOG(dialog))
        return adw_preferences_dialog_set_search_enabled(ADW_PREFERENCES_DIALOG(dialog), enabled);
#endif
    if (ADW_IS_PREFERENCES_WINDOW(dialog))
        adw_preferences_window_set_search_enabled(ADW_PREFERENCES_WINDOW(dialog), enabled);
}

}
