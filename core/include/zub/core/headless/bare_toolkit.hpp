#pragma once

#include <zub/core/tree/toolkit.hpp>

// A toolkit that carries out nothing: it implements the required hooks as no-ops and keeps every
// optional hook's default, so that what the defaults answer (and which of them a call reaches)
// can be observed.
namespace zub::core {

class BareToolkit : public ToolkitHooks {
public:
    NativeView create_widget(NodeKindKey, const PropsValue&, uint64_t) override { return nullptr; }
    NativeView open_native_window(uint64_t, const WindowDescription&, bool) override { return nullptr; }
    void insert_native_child(const NativeView&, const NativeView&, uint64_t) override { }
    void remove_native_child(const NativeView&, const NativeView&) override { }
    void set_size_request(const NativeView&, double, double) override { }
    void release_by_kind(NodeKindKey, const NativeView&) override { }
    void remove_widget(NativeView) override { }
    Size native_measure(const NativeView&, NodeKindKey, const SizeProposal&) override { return {}; }
    std::optional<double> native_baseline(const NativeView&, NodeKindKey, double, double) override
    {
        return std::nullopt;
    }
    void set_scrolled_content_size(const NativeView&, double, double) override { }
    void reveal_rect(const NativeView&, const Rect&, bool) override { }
    void set_native_frame(const NativeView&, const Rect&, const std::optional<Animation>&) override { }
    void dismiss_popover(const NativeView&) override { }
    void native_update(
        const NativeView&, NodeKindKey, const PropsValue&, const std::optional<Animation>&) override
    {
    }
    void set_widget_tooltip(const NativeView&, std::string_view) override { }
    void set_widget_opacity(const NativeView&, const std::optional<Animation>&, double) override { }
    void set_widget_transform(
        const NativeView&, const TransformValue&, const std::optional<Animation>&, double, double) override
    {
    }
    void redraw_canvas_widget(const NativeView&, const DrawList&, double, double) override { }
    std::unique_ptr<FrameCallbackHandle> add_tick_callback(const NativeView&, FrameCallback) override
    {
        return nullptr;
    }
    double display_scale() override { return 1.0; }
};

}
