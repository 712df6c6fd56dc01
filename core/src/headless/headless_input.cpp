#include <algorithm>

#include <zub/core/headless/headless_tree.hpp>

// The input hooks of the headless toolkit: recorded, and kept on the widget record the way a
// native widget keeps them.
namespace zub::core {

void HeadlessToolkit::install_gesture(const NativeView& view, uint64_t, GestureKind kind)
{
    HeadlessWidget& w = widget(view);
    if (std::find(w.gestures.begin(), w.gestures.end(), kind) != w.gestures.end())
        return;
    w.gestures.push_back(kind);
    record("install_gesture", view);
}

void HeadlessToolkit::focus_widget(const NativeView& view, bool focused)
{
    widget(view).wants_focus = focused;
    record("focus_widget", view);
}

void HeadlessToolkit::set_widget_focusable(const NativeView& view, uint64_t, bool focusable)
{
    widget(view).focusable = focusable;
    record("set_widget_focusable", view);
}

void HeadlessToolkit::set_widget_sensitive(const NativeView& view, bool sensitive)
{
    widget(view).sensitive = sensitive;
    record("set_widget_sensitive", view);
}

void HeadlessToolkit::set_widget_hit_slop(const NativeView& view, const Insets& insets)
{
    widget(view).hit_slop = insets;
    record("set_widget_hit_slop", view);
}

void HeadlessToolkit::set_widget_drag_axis(const NativeView& view, DragAxis axis)
{
    widget(view).drag_axis = axis;
    record("set_widget_drag_axis", view);
}

void HeadlessToolkit::apply_accessibility(const NativeView& view, const AccessibilityProps& props)
{
    widget(view).accessibility = props;
    record("apply_accessibility", view);
}

bool HeadlessToolkit::present_native_popover(
    const NativeView& anchor, const NativeView& content, uint64_t, double width, double height)
{
    record("present_popover", content);
    if (popovers_unavailable)
        return false;
    widget(content).size_request = Size { width, height };
    widget(content).popover_anchor = &widget(anchor);
    return true;
}

NativeView HeadlessToolkit::set_label_selectable(const NativeView& view, bool selectable)
{
    record("set_label_selectable", view);
    if (!rebuild_on_selectable) {
        widget(view).selectable = selectable;
        return nullptr;
    }
    const HeadlessWidget& old = widget(view);
    auto rebuilt = std::make_shared<HeadlessWidget>();
    rebuilt->kind = old.kind;
    rebuilt->kind_id = old.kind_id;
    rebuilt->rebuilds = old.rebuilds + 1;
    rebuilt->node_key = old.node_key;
    rebuilt->selectable = selectable;
    return rebuilt;
}

void HeadlessToolkit::set_widget_cursor(const NativeView& view, const Cursor& cursor)
{
    HeadlessWidget& w = widget(view);
    if (cursor.is_default())
        w.cursor.reset();
    else
        w.cursor = cursor;
    record("set_widget_cursor", view);
}

void HeadlessToolkit::apply_text_style(const NativeView& view, NodeKindKey, const TextStyle& style)
{
    widget(view).text_style = style;
    record("apply_text_style", view);
}

void HeadlessToolkit::attach_context_menu(const NativeView& view, uint64_t, const MenuBuilder& builder)
{
    widget(view).context_menu = builder;
    record("attach_context_menu", view);
}

}
