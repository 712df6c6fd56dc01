#include "child_transform.hpp"

#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/spec/widget_registry.hpp>

#include "toolkit/thread_registries.hpp"

namespace zub::gtk {

namespace {
    struct TransformRegistry {
        zub::spec::WidgetRegistry<zub::spec::Transform> transforms;
    };
    zub::spec::WidgetRegistry<zub::spec::Transform>& transforms()
    {
        return thread_registries<TransformRegistry>().transforms;
    }

    std::pair<float, float> fixed_position(GtkWidget* widget)
    {
        return toolkit_state().fixed_positions.get(widget_key(widget)).value_or(std::make_pair(0.0f, 0.0f));
    }

    void install(GtkWidget* widget, const zub::spec::Transform& transform, double width, double height)
    {
        GtkWidget* parent = gtk_widget_get_parent(widget);
        auto [x, y] = fixed_position(widget);
        if (!(width > 0.0))
            width = gtk_widget_get_width(widget);
        if (!(height > 0.0))
            height = gtk_widget_get_height(widget);
        GskTransform* matrix = child_transform_at(x, y, transform, width, height);
        gtk_fixed_set_child_transform(GTK_FIXED(parent), widget, matrix);
        gsk_transform_unref(matrix);
    }
}

GskTransform* child_transform_at(
    float x, float y, const zub::spec::Transform& transform, double width, double height)
{
    graphene_point_t position { x, y };
    if (transform.is_identity())
        return gsk_transform_translate(nullptr, &position);
    float pivot_x = float(transform.anchor_x * width);
    float pivot_y = float(transform.anchor_y * height);
    graphene_point_t to_pivot { x + float(transform.translate_x) + pivot_x,
        y + float(transform.translate_y) + pivot_y };
    graphene_point_t back { -pivot_x, -pivot_y };
    GskTransform* matrix = gsk_transform_translate(nullptr, &to_pivot);
    matrix = gsk_transform_rotate(matrix, float(transform.rotation));
    matrix = gsk_transform_scale(matrix, float(transform.scale_x), float(transform.scale_y));
    return gsk_transform_translate(matrix, &back);
}

bool set_child_transform(
    GtkWidget* widget, const zub::spec::Transform& transform, double width, double height)
{
    if (!widget)
        return false;
    transforms().insert(widget_key(widget), transform);
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!parent || !GTK_IS_FIXED(parent))
        return false;
    install(widget, transform, width, height);
    return true;
}

void reapply_child_transform(GtkWidget* widget, double width, double height)
{
    GtkWidget* parent = widget ? gtk_widget_get_parent(widget) : nullptr;
    if (!parent || !GTK_IS_FIXED(parent))
        return;
    if (std::optional<zub::spec::Transform> transform = transforms().get(widget_key(widget)))
        install(widget, *transform, width, height);
}

std::optional<zub::spec::Transform> recorded_child_transform(GtkWidget* widget)
{
    return widget ? transforms().get(widget_key(widget)) : std::nullopt;
}

}
