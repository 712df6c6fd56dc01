#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/input/gestures.hpp>
#include <zub/gtk/windows/window_chrome.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/widget_registry.hpp>

// The backend's per-thread state: the event sink and the per-widget registries. GTK thread only.
namespace zub::gtk {

// A widget-level callback that replaces a button's tap (a header-bar or menu action).
using ButtonAction = std::shared_ptr<const std::function<void()>>;

// What a button shows, kept so a style change can draw its icon again in the new colour.
struct ButtonContent {
    std::string title;
    std::optional<zub::spec::ButtonIcon> icon;
    bool icon_only { false };
};

// A label that reports the user's text selection: its node and the last reported byte range.
struct SelectableLabel {
    uint64_t node_key { 0 };
    std::optional<std::pair<uint64_t, uint64_t>> reported;
};

// A button's style, kept so a theme change can apply it again.
struct StyledButton {
    WeakWidget button;
    zub::spec::ButtonStyle style;
};

struct ToolkitState {
    int sink_borrow { 0 };
    std::shared_ptr<CoreEventSink> sink;
    zub::spec::WidgetRegistry<ButtonAction> button_actions;
    zub::spec::WidgetRegistry<LabelStyle> label_styles;
    zub::spec::WidgetRegistry<ButtonContent> button_icons;
    // The content colour of each styled button: icons are drawn in it.
    zub::spec::WidgetRegistry<zub::spec::Rgba> tint_colors;
    // Tint classes whose style sheet this thread has installed.
    std::unordered_set<std::string> tint_css_classes;
    zub::spec::WidgetRegistry<SelectableLabel> selectable_labels;
    zub::spec::WidgetRegistry<StyledButton> styled_buttons;
    zub::spec::WidgetRegistry<std::shared_ptr<GestureRecord>> gestures;
    // The position of each child of a fixed container (transforms start from it).
    zub::spec::WidgetRegistry<std::pair<float, float>> fixed_positions;
    // 0: a container that clips its drawing until opened; 1: opened, or a widget drawing outside
    // its bounds.
    zub::spec::WidgetRegistry<uint8_t> fixed_overflow;
    // Widgets whose focus reporting is wired (at most once per widget).
    zub::spec::WidgetRegistry<bool> focus_wired;
    bool focus_outline_installed { false };
    // The keyboard marks of nodes by node key (1: has a key handler, 2: also takes typed text);
    // nodes without a mark are absent.
    std::unordered_map<uint64_t, uint8_t> key_marks;
    zub::spec::WidgetRegistry<WindowChrome> window_chromes;
    // Set from the first theme notification of a turn until the refresh runs.
    bool theme_refresh_pending { false };
};

// The calling thread's toolkit state, made on first use. Panics once the thread has destroyed it.
ToolkitState& toolkit_state();

}
