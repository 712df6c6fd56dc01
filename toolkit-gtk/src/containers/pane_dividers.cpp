#include "pane_dividers.hpp"

namespace zub::gtk {

namespace {
    constexpr const char* PANE_DIVIDER_CLASS = "zub-line-divider";
    constexpr const char* PANE_DIVIDER_CSS = "paned.zub-line-divider > separator { margin: 0; padding: 0; }";
    constexpr const char* PANE_DIVIDER_KEY = "zub-line-divider-css";

    // The rule goes to each display a paned is realised on, once (a window can move to another
    // display).
    void style_pane_dividers(GtkWidget* paned, gpointer)
    {
        GdkDisplay* display = gtk_widget_get_display(paned);
        if (!display || g_object_get_data(G_OBJECT(display), PANE_DIVIDER_KEY))
            return;
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, PANE_DIVIDER_CSS, -1);
        gtk_style_context_add_provider_for_display(
            display, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_set_data_full(G_OBJECT(display), PANE_DIVIDER_KEY, provider, g_object_unref);
    }
}

void keep_divider_to_its_line(GtkWidget* paned)
{
    gtk_widget_add_css_class(paned, PANE_DIVIDER_CLASS);
    g_signal_connect(paned, "realize", G_CALLBACK(style_pane_dividers), nullptr);
}

}
