#include <zub/gtk/containers/cell.hpp>

#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/reactive/panic.hpp>

#include "input/hit_slop.hpp"

namespace zub::gtk {

namespace {
    struct CellData {
        std::shared_ptr<CellWidthCallback> on_width;
        std::shared_ptr<CellHeightCallback> height_for_width;
        std::unordered_map<GtkWidget*, zub::core::Rect> frames;
        std::shared_ptr<CellFillCallback> fill_allocate;
        int last_width { 0 };
        bool in_width_callback { false };
        bool fill_mode { false };
    };

    struct ZubCell {
        GtkWidget parent;
        CellData* data;
    };
    struct ZubCellClass {
        GtkWidgetClass parent_class;
    };

    GType zub_cell_get_type();
    GtkWidgetClass* cell_parent_class = nullptr;

    CellData& data_of(GtkWidget* cell) { return *reinterpret_cast<ZubCell*>(cell)->data; }

    int round_saturated(double value)
    {
        if (std::isnan(value))
            return 0;
        double rounded = std::round(value);
        if (rounded >= double(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        if (rounded <= double(std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        return int(rounded);
    }

    void cell_measure(GtkWidget* widget, GtkOrientation orientation, int for_size, int* minimum, int* natural,
        int* minimum_baseline, int* natural_baseline)
    {
        *minimum_baseline = -1;
        *natural_baseline = -1;
        *minimum = *natural = 0;
        zub::process::ffi_guard([&] {
            CellData& data = data_of(widget);
            if (orientation == GTK_ORIENTATION_HORIZONTAL || data.fill_mode)
                return;
            if (std::shared_ptr<CellHeightCallback> ask = data.height_for_width; ask && *ask) {
                double height = (*ask)(widget, for_size);
                if (height > 0) {
                    *minimum = *natural = round_saturated(height);
                    return;
                }
            }
            int bottom = 0;
            for (const auto& [child, frame] : data.frames)
                bottom = std::max(bottom, round_saturated(frame.y + frame.height));
            *minimum = *natural = bottom;
        });
    }

    // The height of laid-out content depends on the width it is given.
    GtkSizeRequestMode cell_request_mode(GtkWidget*) { return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

    void cell_allocate(GtkWidget* widget, int width, int height, int)
    {
        zub::process::ffi_guard([&] {
            CellData& data = data_of(widget);
            if (data.fill_mode) {
                if (std::shared_ptr<CellFillCallback> fill = data.fill_allocate; fill && *fill)
                    (*fill)(width, height);
                for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
                     child = gtk_widget_get_next_sibling(child)) {
                    int min_w = 0, min_h = 0;
                    gtk_widget_measure(
                        child, GTK_ORIENTATION_HORIZONTAL, -1, &min_w, nullptr, nullptr, nullptr);
                    gtk_widget_measure(
                        child, GTK_ORIENTATION_VERTICAL, -1, &min_h, nullptr, nullptr, nullptr);
                    gtk_widget_allocate(child, std::max(min_w, width), std::max(min_h, height), -1, nullptr);
                }
                return;
            }
            if (width > 0 && width != data.last_width) {
                data.last_width = width;
                data.in_width_callback = true;
                if (std::shared_ptr<CellWidthCallback> report = data.on_width; report && *report)
                    (*report)(widget, width);
                data.in_width_callback = false;
            }
            std::unordered_map<GtkWidget*, zub::core::Rect> frames = data.frames;
            for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
                 child = gtk_widget_get_next_sibling(child)) {
                auto found = frames.find(child);
                zub::core::Rect frame = found == frames.end() ? zub::core::Rect {} : found->second;
                int min_w = 0, min_h = 0;
                gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &min_w, nullptr, nullptr, nullptr);
                gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &min_h, nullptr, nullptr, nullptr);
                graphene_point_t origin = GRAPHENE_POINT_INIT(float(frame.x), float(frame.y));
                GskTransform* at = gsk_transform_translate(nullptr, &origin);
                gtk_widget_allocate(child, std::max(min_w, round_saturated(frame.width)),
                    std::max(min_h, round_saturated(frame.height)), -1, at);
            }
        });
    }

    void cell_dispose(GObject* object)
    {
        GtkWidget* widget = GTK_WIDGET(object);
        while (GtkWidget* child = gtk_widget_get_first_child(widget))
            gtk_widget_unparent(child);
        data_of(widget).frames.clear();
        G_OBJECT_CLASS(cell_parent_class)->dispose(object);
    }

    void cell_finalize(GObject* object)
    {
        delete reinterpret_cast<ZubCell*>(object)->data;
        G_OBJECT_CLASS(cell_parent_class)->finalize(object);
    }

    void cell_class_init(gpointer klass, gpointer)
    {
        cell_parent_class = GTK_WIDGET_CLASS(g_type_class_peek_parent(klass));
        GObjectClass* object_class = G_OBJECT_CLASS(klass);
        object_class->dispose = cell_dispose;
        object_class->finalize = cell_finalize;
        GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
        widget_class->measure = cell_measure;
        widget_class->get_request_mode = cell_request_mode;
        widget_class->size_allocate = cell_allocate;
        install_hit_slop_test(widget_class);
    }

    void cell_init(GTypeInstance* instance, gpointer)
    {
        reinterpret_cast<ZubCell*>(instance)->data = new CellData;
    }

    GType zub_cell_get_type()
    {
        static GType type = [] {
            GTypeInfo info {};
            info.class_size = sizeof(ZubCellClass);
            info.class_init = cell_class_init;
            info.instance_size = sizeof(ZubCell);
            info.instance_init = cell_init;
            return g_type_register_static(GTK_TYPE_WIDGET, "ZubCell", &info, GTypeFlags(0));
        }();
        return type;
    }

    void set_direction(GtkWidget* widget, GtkTextDirection direction)
    {
        gtk_widget_set_direction(widget, direction);
        if (GTK_IS_FIXED(widget))
            return;
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            set_direction(child, direction);
    }
}

GtkWidget* new_cell(bool fill_mode)
{
    GtkWidget* cell = GTK_WIDGET(g_object_new(zub_cell_get_type(), nullptr));
    data_of(cell).fill_mode = fill_mode;
    return cell;
}

bool is_cell(GtkWidget* widget) { return widget && G_TYPE_CHECK_INSTANCE_TYPE(widget, zub_cell_get_type()); }

GtkWidget* new_host_cell()
{
    GtkWidget* cell = new_cell(true);
    gtk_widget_set_overflow(cell, GTK_OVERFLOW_HIDDEN);
    return cell;
}

void set_cell_layout(GtkWidget* cell, CellWidthCallback on_width, CellHeightCallback height_for_width)
{
    if (!is_cell(cell))
        return;
    CellData& data = data_of(cell);
    if (data.in_width_callback)
        zub::panic("already borrowed");
    data.on_width = std::make_shared<CellWidthCallback>(std::move(on_width));
    data.height_for_width = std::make_shared<CellHeightCallback>(std::move(height_for_width));
    int width = gtk_widget_get_width(cell);
    if (width >= 1) {
        data.last_width = width;
        std::shared_ptr<CellWidthCallback> report = data.on_width;
        data.in_width_callback = true;
        if (*report)
            (*report)(cell, width);
        data.in_width_callback = false;
    } else {
        data.last_width = 0;
    }
    gtk_widget_queue_resize(cell);
}

void set_cell_fill_allocate(GtkWidget* cell, CellFillCallback fill_allocate)
{
    if (is_cell(cell))
        data_of(cell).fill_allocate = std::make_shared<CellFillCallback>(std::move(fill_allocate));
}

void set_cell_child_frame(GtkWidget* cell, GtkWidget* child, const zub::core::Rect& frame)
{
    if (!is_cell(cell))
        return;
    auto& frames = data_of(cell).frames;
    auto [it, inserted] = frames.try_emplace(child, frame);
    if (!inserted && it->second == frame)
        return;
    it->second = frame;
    gtk_widget_queue_resize(cell);
}

std::optional<zub::core::Rect> cell_child_frame(GtkWidget* cell, GtkWidget* child)
{
    if (!is_cell(cell))
        return std::nullopt;
    auto& frames = data_of(cell).frames;
    auto it = frames.find(child);
    if (it == frames.end())
        return std::nullopt;
    return it->second;
}

void remove_cell_child(GtkWidget* cell, GtkWidget* child)
{
    if (!is_cell(cell))
        return;
    data_of(cell).frames.erase(child);
    if (gtk_widget_get_parent(child) == cell)
        gtk_widget_unparent(child);
}

GskTransform* child_transform(double x, double y, const NodeTransform& t, double width, double height)
{
    if (t.is_identity()) {
        graphene_point_t at = GRAPHENE_POINT_INIT(float(x), float(y));
        return gsk_transform_translate(nullptr, &at);
    }
    graphene_point_t pivot
        = GRAPHENE_POINT_INIT(float(x + t.tx + t.ax * width), float(y + t.ty + t.ay * height));
    GskTransform* transform = gsk_transform_translate(nullptr, &pivot);
    transform = gsk_transform_rotate(transform, float(t.rotation));
    transform = gsk_transform_scale(transform, float(t.sx), float(t.sy));
    graphene_point_t back = GRAPHENE_POINT_INIT(float(-t.ax * width), float(-t.ay * height));
    return gsk_transform_translate(transform, &back);
}

void set_child_transform(GtkWidget* fixed, GtkWidget* child, const NodeTransform& transform,
    std::optional<double> width, std::optional<double> height)
{
    if (!GTK_IS_FIXED(fixed) || gtk_widget_get_parent(child) != fixed)
        return;
    std::pair<float, float> position
        = toolkit_state().fixed_positions.get(widget_key(child)).value_or(std::make_pair(0.0f, 0.0f));
    double w = width && *width > 0 ? *width : double(gtk_widget_get_width(child));
    double h = height && *height > 0 ? *height : double(gtk_widget_get_height(child));
    GskTransform* result = child_transform(position.first, position.second, transform, w, h);
    gtk_fixed_set_child_transform(GTK_FIXED(fixed), child, result);
    gsk_transform_unref(result);
}

void register_overflow(GtkWidget* widget, bool draws_outside)
{
    toolkit_state().fixed_overflow.insert(widget_key(widget), draws_outside ? 1 : 0);
}

void open_overflow_ancestors(GtkWidget* widget)
{
    ToolkitState& state = toolkit_state();
    if (state.fixed_overflow.get(widget_key(widget)).value_or(0) != 1)
        return;
    for (GtkWidget* ancestor = gtk_widget_get_parent(widget); ancestor;
         ancestor = gtk_widget_get_parent(ancestor)) {
        std::optional<uint8_t> flag = state.fixed_overflow.get(widget_key(ancestor));
        if (!flag)
            return;
        state.fixed_overflow.insert(widget_key(ancestor), 1);
        if (*flag == 1)
            return;
        gtk_widget_set_overflow(ancestor, GTK_OVERFLOW_VISIBLE);
    }
}

void set_direction_tree(GtkWidget* widget, uint8_t direction)
{
    set_direction(widget, direction == 2 ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
}

}
