#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <zub/reactive/result.hpp>
#include <zub/script_protocol/json.hpp>

namespace zub::script {

// A position or displacement of a gesture, in the target element's own coordinates; on the wire
// the array [x, y].
struct Point {
    double x { 0 };
    double y { 0 };
    bool operator==(const Point&) const = default;
};

// Who answers the dialogs the application presents ("native" or "scripted").
enum class PresentationMode : uint8_t { Native = 0, Scripted = 1 };

// Which screenshots a conformance run keeps ("never", "on-failure" or "always").
enum class ShotPolicy : uint8_t { Never = 0, OnFailure = 1, Always = 2 };

// Named arguments of a localized message, in ascending byte order of their names.
using StepArgs = Json::object_t;

// The two sets of decoding rules. The agent's request lines (and steps the program builds as JSON
// values, such as the conformance runner's) follow the wire rules; flow entries of script
// documents follow the script rules, which differ only in some message texts: null is described
// as "unit value", a floating-point number is described without an exponent, and the row and
// action positions of list steps and the segment of a toolbar step are named "u64".
enum class StepDialect : uint8_t { Wire, Script };

// One automation instruction: a verb and the fields it takes. On the wire a JSON object tagged by
// "op" (or an array whose first element is the verb). The alternatives, their fields, types and
// defaults are declared once, in the step table of the codec; the members below are the in-memory
// shape, in declaration order, with the defaults an absent field takes.
struct Step {
    struct IdCatalog {
        bool operator==(const IdCatalog&) const = default;
    };
    struct IdMounted {
        bool operator==(const IdMounted&) const = default;
    };
    struct WaitFor {
        std::string id;
        std::optional<double> timeout_secs;
        bool operator==(const WaitFor&) const = default;
    };
    struct WaitIdle {
        bool operator==(const WaitIdle&) const = default;
    };
    struct MemoryUsage {
        std::optional<uint64_t> fail_if_above;
        bool operator==(const MemoryUsage&) const = default;
    };
    struct MemoryWatch {
        uint64_t interval_ms { 0 };
        bool operator==(const MemoryWatch&) const = default;
    };
    struct ScrollTo {
        std::string id;
        std::optional<std::string> edge;
        std::optional<double> x;
        std::optional<double> y;
        bool operator==(const ScrollTo&) const = default;
    };
    struct Tap {
        std::string id;
        bool if_present { false };
        std::optional<uint32_t> repeat;
        std::optional<Point> at;
        std::vector<std::string> modifiers;
        bool operator==(const Tap&) const = default;
    };
    struct Key {
        std::string key;
        std::optional<std::string> id;
        std::vector<std::string> modifiers;
        std::optional<std::string> phase;
        bool operator==(const Key&) const = default;
    };
    struct Press {
        std::string id;
        std::optional<Point> at;
        bool release { false };
        bool operator==(const Press&) const = default;
    };
    struct LongPress {
        std::string id;
        std::optional<Point> at;
        bool operator==(const LongPress&) const = default;
    };
    struct DoubleTap {
        std::string id;
        std::optional<Point> at;
        bool operator==(const DoubleTap&) const = default;
    };
    struct Touches {
        std::string id;
        std::vector<Point> points;
        std::optional<std::string> phase;
        bool operator==(const Touches&) const = default;
    };
    struct Pointer {
        std::string kind;
        bool operator==(const Pointer&) const = default;
    };
    struct Drop {
        std::string id;
        std::vector<std::string> files;
        std::optional<std::string> text;
        std::optional<Point> at;
        std::optional<std::string> phase;
        bool operator==(const Drop&) const = default;
    };
    struct Drag {
        std::string id;
        Point from;
        Point to;
        std::optional<uint32_t> steps;
        std::vector<std::string> modifiers;
        std::optional<Point> velocity;
        bool operator==(const Drag&) const = default;
    };
    struct Hover {
        std::string id;
        std::optional<Point> at;
        bool leave { false };
        bool operator==(const Hover&) const = default;
    };
    struct Pan {
        std::string id;
        Point by;
        std::optional<uint32_t> steps;
        bool operator==(const Pan&) const = default;
    };
    struct Pinch {
        std::string id;
        double scale { 0 };
        std::optional<uint32_t> steps;
        bool operator==(const Pinch&) const = default;
    };
    struct Rotate {
        std::string id;
        double rotation { 0 };
        std::optional<uint32_t> steps;
        bool operator==(const Rotate&) const = default;
    };
    struct Submit {
        std::string id;
        bool operator==(const Submit&) const = default;
    };
    struct Input {
        std::string id;
        std::optional<std::string> text;
        std::optional<std::string> key;
        std::optional<StepArgs> args;
        bool operator==(const Input&) const = default;
    };
    struct SetValue {
        std::string id;
        double value { 0 };
        bool operator==(const SetValue&) const = default;
    };
    struct Toggle {
        std::string id;
        std::optional<bool> value;
        bool operator==(const Toggle&) const = default;
    };
    struct Activate {
        std::string id;
        uint64_t index { 0 };
        bool operator==(const Activate&) const = default;
    };
    struct Select {
        std::string id;
        int64_t index { 0 };
        bool if_present { false };
        bool operator==(const Select&) const = default;
    };
    struct Reorder {
        std::string id;
        uint64_t from { 0 };
        uint64_t to { 0 };
        bool operator==(const Reorder&) const = default;
    };
    struct Undo {
        bool operator==(const Undo&) const = default;
    };
    struct Redo {
        bool operator==(const Redo&) const = default;
    };
    struct Expand {
        std::string id;
        std::string row;
        bool expanded { true };
        bool operator==(const Expand&) const = default;
    };
    struct TreeMove {
        std::string id;
        std::string row;
        std::optional<std::string> parent;
        std::optional<uint64_t> index;
        bool operator==(const TreeMove&) const = default;
    };
    struct DeleteRow {
        std::string id;
        uint64_t row { 0 };
        bool operator==(const DeleteRow&) const = default;
    };
    struct SwipeRow {
        std::string id;
        uint64_t row { 0 };
        std::optional<std::string> edge;
        uint64_t action { 0 };
        std::optional<std::string> label;
        std::optional<std::string> key;
        bool operator==(const SwipeRow&) const = default;
    };
    struct WebEval {
        std::string id;
        std::string script;
        std::optional<std::string> contains;
        std::optional<std::string> text;
        std::optional<double> timeout_secs;
        bool operator==(const WebEval&) const = default;
    };
    struct ContextMenu {
        std::string id;
        bool if_present { false };
        std::optional<std::string> item_id;
        std::optional<std::string> item;
        std::optional<std::string> key;
        std::optional<std::vector<std::string>> path;
        bool operator==(const ContextMenu&) const = default;
    };
    struct Menu {
        std::optional<std::string> id;
        std::optional<std::string> item;
        std::optional<std::string> key;
        std::optional<std::vector<std::string>> path;
        bool operator==(const Menu&) const = default;
    };
    struct Toolbar {
        std::string item;
        std::optional<std::string> text;
        std::optional<std::string> key;
        std::optional<StepArgs> args;
        std::optional<bool> on;
        std::optional<uint64_t> index;
        bool submit { false };
        bool operator==(const Toolbar&) const = default;
    };
    struct AssertVisible {
        std::string id;
        bool operator==(const AssertVisible&) const = default;
    };
    struct AssertMissing {
        std::string id;
        bool operator==(const AssertMissing&) const = default;
    };
    struct AssertHidden {
        std::string id;
        bool operator==(const AssertHidden&) const = default;
    };
    struct AssertText {
        std::string id;
        std::optional<std::string> text;
        std::optional<std::string> key;
        std::optional<StepArgs> args;
        std::optional<double> timeout_secs;
        bool operator==(const AssertText&) const = default;
    };
    struct AssertValue {
        std::string id;
        Json value;
        bool operator==(const AssertValue&) const = default;
    };
    struct AssertFrame {
        std::string id;
        std::optional<double> width;
        std::optional<double> height;
        std::optional<double> x;
        std::optional<double> y;
        std::optional<std::string> relative_to;
        std::optional<double> tolerance;
        bool operator==(const AssertFrame&) const = default;
    };
    struct AssertDisplayed {
        std::string id;
        std::optional<double> opacity;
        std::optional<double> tx;
        std::optional<double> ty;
        std::optional<double> width;
        std::optional<double> height;
        std::optional<std::string> background;
        std::optional<double> tolerance;
        bool operator==(const AssertDisplayed&) const = default;
    };
    struct SamplePixel {
        std::string id;
        double x { 0 };
        double y { 0 };
        std::string color;
        std::optional<uint8_t> tolerance;
        bool operator==(const SamplePixel&) const = default;
    };
    struct AssertOpenedUrl {
        std::string url;
        bool operator==(const AssertOpenedUrl&) const = default;
    };
    struct AssertAnnounced {
        std::string text;
        bool operator==(const AssertAnnounced&) const = default;
    };
    struct AssertNative {
        std::string id;
        std::optional<std::string> text;
        std::optional<double> number;
        std::optional<bool> checked;
        std::optional<bool> enabled;
        std::optional<bool> visible;
        bool operator==(const AssertNative&) const = default;
    };
    struct AssertNoPlaceholders {
        std::vector<std::string> allow;
        bool operator==(const AssertNoPlaceholders&) const = default;
    };
    struct CloseWindow {
        std::optional<std::string> window;
        bool operator==(const CloseWindow&) const = default;
    };
    struct Screenshot {
        std::string name;
        std::optional<double> timeout_secs;
        std::optional<std::string> window;
        bool in_process { true };
        bool operator==(const Screenshot&) const = default;
    };
    struct Pause {
        double secs { 0 };
        bool operator==(const Pause&) const = default;
    };
    struct DeepLink {
        std::string url;
        bool operator==(const DeepLink&) const = default;
    };
    struct OpenUrl {
        std::string url;
        bool operator==(const OpenUrl&) const = default;
    };
    struct Navigate {
        std::string route;
        bool operator==(const Navigate&) const = default;
    };
    struct NavBack {
        bool native { false };
        bool operator==(const NavBack&) const = default;
    };
    struct AssertRoute {
        std::string route;
        bool operator==(const AssertRoute&) const = default;
    };
    struct DialogMode {
        PresentationMode mode { PresentationMode::Native };
        bool operator==(const DialogMode&) const = default;
    };
    struct AssertNotPresented {
        bool operator==(const AssertNotPresented&) const = default;
    };
    struct AssertPresented {
        std::optional<std::string> title;
        bool operator==(const AssertPresented&) const = default;
    };
    struct Respond {
        std::optional<int64_t> button;
        std::optional<std::string> text;
        std::optional<std::string> path;
        bool dismiss { false };
        bool operator==(const Respond&) const = default;
    };
    struct A11yAudit {
        std::optional<std::string> id;
        bool operator==(const A11yAudit&) const = default;
    };
    struct Tests {
        bool operator==(const Tests&) const = default;
    };
    struct RunTests {
        std::vector<std::string> filter;
        ShotPolicy shots { ShotPolicy::OnFailure };
        std::optional<double> timeout_secs;
        std::optional<double> case_timeout_secs;
        bool operator==(const RunTests&) const = default;
    };
    struct Focus {
        std::string id;
        std::optional<bool> focused;
        bool operator==(const Focus&) const = default;
    };
    struct AssertFocused {
        std::string id;
        std::optional<bool> focused;
        bool operator==(const AssertFocused&) const = default;
    };
    struct ExpectExit {
        std::optional<double> within;
        bool operator==(const ExpectExit&) const = default;
    };
    struct SizeClass {
        std::string width;
        std::optional<std::string> height;
        bool operator==(const SizeClass&) const = default;
    };
    struct Resize {
        std::optional<double> width;
        std::optional<double> height;
        bool restore { false };
        bool operator==(const Resize&) const = default;
    };

    // The alternatives in declaration order; the position is the verb's index (0 to 68).
    using Variant = std::variant<IdCatalog, IdMounted, WaitFor, WaitIdle, MemoryUsage, MemoryWatch, ScrollTo,
        Tap, Key, Press, LongPress, DoubleTap, Touches, Pointer, Drop, Drag, Hover, Pan, Pinch, Rotate,
        Submit, Input, SetValue, Toggle, Activate, Select, Reorder, Undo, Redo, Expand, TreeMove, DeleteRow,
        SwipeRow, WebEval, ContextMenu, Menu, Toolbar, AssertVisible, AssertMissing, AssertHidden, AssertText,
        AssertValue, AssertFrame, AssertDisplayed, SamplePixel, AssertOpenedUrl, AssertAnnounced,
        AssertNative, AssertNoPlaceholders, CloseWindow, Screenshot, Pause, DeepLink, OpenUrl, Navigate,
        NavBack, AssertRoute, DialogMode, AssertNotPresented, AssertPresented, Respond, A11yAudit, Tests,
        RunTests, Focus, AssertFocused, ExpectExit, SizeClass, Resize>;
    static constexpr size_t VERB_COUNT = std::variant_size_v<Variant>;

    Variant value;

    size_t index() const { return value.index(); }
    template <class V> const V* get_if() const { return std::get_if<V>(&value); }
    template <class V> V* get_if() { return std::get_if<V>(&value); }

    // The verb text of the step's alternative ("tap", "assert_frame", ...).
    std::string_view verb_name() const { return verb_name(value.index()); }
    // The verb text of alternative `index`; requires index < VERB_COUNT.
    static std::string_view verb_name(size_t index);
    // The alternative whose verb text is exactly `name` (case counts, nothing trimmed), or the
    // "unknown variant" message listing all verbs.
    static zub::Result<size_t, std::string> variant_from_name(std::string_view name);

    // The step as a JSON object tagged by "op": every field under its name (an absent optional as
    // null), except `if_present` of select and `native` of nav_back, written only when true, and
    // `timeout_secs` of screenshot, written only when present. A number that is not finite becomes
    // null. Never fails.
    Json serialize() const;

    // The element ids the step names: its "id", "relative_to" and "item_id" texts in that order,
    // and the "item" of a toolbar step.
    std::vector<std::string> element_ids() const;

    bool operator==(const Step&) const = default;
};

// Decodes one step from its JSON text under the wire rules: an object tagged by "op" or an array
// whose first element is the verb, followed by nothing but white space. Errors carry the reader's
// " at line L column C".
zub::Result<Step, std::string> decode_step(std::string_view text);

// Decodes a step already held as a JSON value, with the same acceptance rules and messages without
// a position; `dialect` chooses the script documents' texts where they differ.
zub::Result<Step, std::string> decode_step_from_value(
    const Json& value, StepDialect dialect = StepDialect::Wire);

}
