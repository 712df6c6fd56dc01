#include <zub/gtk/scroll.hpp>

#include <cmath>
#include <limits>
#include <utility>

#include <zub/spec/node_props.hpp>

namespace zub::gtk {

namespace {
    // Once per thread; the flag is set before the display is looked up, so a thread without a
    // display never retries.
    void install_scroll_style()
    {
        thread_local bool installed = false;
        if (std::exchange(installed, true))
            return;
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return;
        static constexpr char CSS[]
            = "scrolledwindow.zub-scroll, scrolledwindow.zub-scroll > viewport { background: none; }";
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, CSS, -1);
        gtk_style_context_add_provider_for_display(
            display, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(provider);
    }

    int extent_pixels(double value)
    {
        if (!(value > 0.0))
            return 0;
        if (value >= double(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        return int(std::lround(value));
    }
}

GtkWidget* create_scroll_view(const zub::core::PropsValue& props, uint64_t)
{
    const auto* scroll = props.get<zub::spec::ScrollProps>();
    bool horizontal = scroll && scroll->axis == 1;
    GtkPolicyType along = scroll && scroll->hide_indicators ? GTK_POLICY_EXTERNAL : GTK_POLICY_AUTOMATIC;
    GtkWidget* window = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(window), horizontal ? along : GTK_POLICY_NEVER,
        horizontal ? GTK_POLICY_NEVER : along);
    // GTK puts a viewport between the window and the fixed; the core places the node's children
    // inside the fixed at their frames.
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(window), gtk_fixed_new());
    install_scroll_style();
    gtk_widget_add_css_class(window, "zub-scroll");
    return window;
}

GtkWidget* scrollable_content(GtkWidget* widget)
{
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget))
        return widget;
    GtkWidget* child = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(widget));
    if (child && GTK_IS_VIEWPORT(child))
        return gtk_viewport_get_child(GTK_VIEWPORT(child));
    return child;
}

void size_scroll_content(GtkWidget* widget, double width, double height)
{
    GtkWidget* content = scrollable_content(widget);
    if (!content || content == widget)
        return;
    gtk_widget_set_size_request(content, extent_pixels(width), extent_pixels(height));
}

}
