#pragma once

#include <utility>

#include <gtk/gtk.h>

namespace zub::gtk {

// One strong reference on a widget, given up with the holder. A floating widget stays floating,
// so its container still takes the floating reference when the widget is added.
class WidgetRef {
public:
    WidgetRef() = default;
    explicit WidgetRef(GtkWidget* widget)
        : m_widget(widget)
    {
        if (m_widget)
            g_object_ref(m_widget);
    }
    WidgetRef(const WidgetRef& other)
        : WidgetRef(other.m_widget)
    {
    }
    WidgetRef(WidgetRef&& other) noexcept
        : m_widget(std::exchange(other.m_widget, nullptr))
    {
    }
    WidgetRef& operator=(WidgetRef other) noexcept
    {
        std::swap(m_widget, other.m_widget);
        return *this;
    }
    ~WidgetRef()
    {
        if (m_widget)
            g_object_unref(m_widget);
    }

    GtkWidget* get() const { return m_widget; }
    explicit operator bool() const { return m_widget != nullptr; }

private:
    GtkWidget* m_widget { nullptr };
};

}
