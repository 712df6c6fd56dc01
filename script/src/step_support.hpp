#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/reactive/result.hpp>
#include <zub/script_protocol/reply.hpp>
#include <zub/script_protocol/step.hpp>

// The building blocks the step verbs share. UI thread; every tree call goes through the accessors,
// one operation at a time.
namespace zub::script::steps {

using zub::core::NodeId;

// A failure reply: ok false, the message, `retryable` as given, nothing else.
Reply failure(std::string message, bool retryable);

// The quoted form of a text in automation messages ({id:q}).
std::string q(std::string_view text);
// Some("…") or None.
std::string option_text(const std::optional<std::string>& text);
// ["a", "b"].
std::string list_text(const std::vector<std::string>& items);
// The shortest decimal that reads back the same, no exponent, no ".0" for whole numbers.
std::string number_text(double value);
// "true" or "false".
const char* bool_text(bool value);

// What the executor reads of one element.
struct ElementSnapshot {
    std::optional<core::Rect> frame;
    std::string text;
    uint64_t option_count { 0 };
    double number { 0 };
    bool flag { false };
    // False when the node or an ancestor is disabled.
    bool enabled { true };
    bool focused { false };
};

// The node of the element id, or "no element {id:q}" (retryable).
zub::Result<NodeId, Reply> find_element(const std::string& id);
// The node without a failure reply.
std::optional<NodeId> lookup_element(const std::string& id);
// find_element, then the node's snapshot; "element vanished" (retryable) when it went away.
zub::Result<ElementSnapshot, Reply> element_snapshot(const std::string& id);
// Success when the element exists and its frame is wider and higher than 0.
std::optional<Reply> require_visible(const std::string& id);
// Drains effects, then fails "ui transitions still settling" (retryable) while they run.
std::optional<Reply> settle_gate();
// The node's frame.
std::optional<core::Rect> node_frame(NodeId node);
// `at`, else the centre of the node's frame in its own coordinates, else (0, 0).
Point element_point(NodeId node, const std::optional<Point>& at);
// find_element, post the event to the node, drain effects.
std::optional<Reply> post_to_element(const std::string& id, core::NativeEvent event);
// Posts the event to the node and drains effects.
void post_and_drain(NodeId node, core::NativeEvent event);

// Names a script may use.
uint8_t modifier_bits(const std::vector<std::string>& names);
bool names_include_control(const std::vector<std::string>& names);
std::optional<uint8_t> pointer_kind(std::string_view name);
std::optional<uint8_t> width_class(std::string_view name);
std::optional<uint8_t> height_class(std::string_view name);
struct Rgb {
    uint8_t r { 0 }, g { 0 }, b { 0 };
    bool operator==(const Rgb&) const = default;
};
std::optional<Rgb> parse_hex_color(std::string_view text);
// True when an entry equals the text once U+2068 and U+2069 are removed from both.
bool any_equal_ignoring_isolates(const std::vector<std::string>& entries, std::string_view text);
// "waiting for a host's pending frame" (retryable, quick retry) while a host with a frame loop of
// its own has a frame pending.
std::optional<Reply> host_frame_pending();
// The first of red, green and blue (0, 1, 2) from `first` up to `end` whose difference from the
// expected channel is above the tolerance; none when all are within it.
std::optional<size_t> channel_over_tolerance(const std::array<uint8_t, 4>& sample, const Rgb& expected,
    uint8_t tolerance, size_t first = 0, size_t end = 3);
// {"unread": [names]}: what the backend could not read.
Json unread_data(const std::vector<std::string>& names);
std::string encode_base64(std::string_view bytes);
std::string decode_base64(std::string_view text);

}

namespace zub::script::steps {

// The message of a key in the current locale with the named arguments (numbers as numbers, texts
// as texts, any other JSON value as its JSON text).
std::string resolve_message(const std::string& key, const std::optional<StepArgs>& args);

}
