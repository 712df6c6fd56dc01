#pragma once

#include <functional>
#include <memory>

#include <zub/gtk/event_sink.hpp>
#include <zub/spec/widget_registry.hpp>

// The backend's per-thread state: the event sink and the per-widget registries. GTK thread only.
namespace zub::gtk {

// A widget-level callback that replaces a button's tap (a header-bar or menu action).
using ButtonAction = std::shared_ptr<const std::function<void()>>;

struct ToolkitState {
    int sink_borrow { 0 };
    std::shared_ptr<CoreEventSink> sink;
    zub::spec::WidgetRegistry<ButtonAction> button_actions;
};

// The calling thread's toolkit state, made on first use. Panics once the thread has destroyed it.
ToolkitState& toolkit_state();

}
