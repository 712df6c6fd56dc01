#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/value_source.hpp>

// The node event handlers that the library's pieces install. Each runs under its owner scope
// while that scope is alive and ignores every event kind it does not name.
namespace zub::pieces {

using zub::core::NodeId;

// Where a link goes: an in-application route written "#route", or a URL for the desktop.
struct LinkTarget {
    std::string target;
    // When given, receives the text instead of navigation or the desktop handler.
    std::shared_ptr<const std::function<void(const std::string&)>> app_link;
};

// The link rule: the application's link closure when there is one; else "#route" navigates to
// the route; else the URL goes to the desktop's handler, which takes only the schemes a link from
// content may open (others are refused with a warning).
void follow_link(const LinkTarget& link);

// A button's activation (event 0): runs the action when the enabled source says yes.
void install_button_activation(
    NodeId node, std::shared_ptr<const std::function<void()>> action, ValueSource<bool> enabled);

// A label's links: link activation (13) follows the event's URL; a tap (12) follows the label's
// own target when it has one.
void install_label_links(NodeId node, std::optional<LinkTarget> own_target,
    std::shared_ptr<const std::function<void(const std::string&)>> app_link);

// The selected part of a label's text for byte offsets [start, end): empty (with 0, 0) when the
// range is empty or reversed or an offset inside the text lies inside a multi-byte character.
struct TextSelection {
    std::string text;
    uint64_t start { 0 };
    uint64_t end { 0 };
    friend bool operator==(const TextSelection&, const TextSelection&) = default;
};
TextSelection select_text(std::string_view text, uint64_t start, uint64_t end);

// A selectable label's selection report (14): `text` gives the text as last shown.
void install_label_selection(
    NodeId node, std::function<std::string()> text, std::function<void(const TextSelection&)> on_select);

}
