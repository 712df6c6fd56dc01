#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The event record of the whole system: every input that reaches the core from outside the reactive
// world arrives as a NativeEvent addressed to a node key. Variant numbers are fixed; other code
// refers to variants by them.
namespace zub::core {

enum class EventKind : uint8_t {
    Tap = 0,
    TextChanged = 1,
    Submitted = 2,
    Toggled = 3,
    ValueChanged = 4,
    ValueCommitted = 5,
    Selected = 6,
    Activated = 7,
    // One-byte notifications to the window root, handed to the listeners a page registered.
    RootNotificationA = 8,
    RootNotificationB = 9,
    SelectedRows = 10,
    Focus = 11,
    TapAt = 12,
    LinkActivated = 13,
    TextSelection = 14,
    LongPress = 15,
    DoubleTap = 16,
    Press = 17,
    Touches = 18,
    GestureInput = 19,
    InputKind = 20,
    // Asks for the node's context menu: the pointer position (a, b) the menu is built for and
    // the position (c, d) its panel is placed at.
    ContextMenuRequest = 21,
    Drag = 22,
    Magnify = 23,
    Rotate = 24,
    Scroll = 25,
    Hover = 26,
    ScrollOffset = 27,
    ScrollState = 28,
    // A scroll view's zoom scale (a real number).
    ScrollZoom = 29,
    VisibleRows = 30,
    ListReset = 31,
    Resized = 32,
    SystemBack = 33,
    // A sidebar navigation's column mode (one byte, 0 to 3) that the backend arranged on its own.
    NavFold = 34,
    Key = 35,
    WindowResized = 36,
    // A route the host asks the window root to show.
    HostRoute = 37,
    PresentationAnswer = 38,
    ImageDecoded = 39,
    ImageEncoded = 40,
    ImageRendered = 41,
    PdfExported = 42,
    Named = 43,
    MenuAction = 44,
    ToolbarAction = 45,
    SearchChanged = 46,
    Reserved47 = 47,
    Reserved48 = 48,
    SearchSubmitted = 49,
    Lifecycle = 50,
    CloseRequested = 51,
    WindowActive = 52,
    WindowState = 53,
    ListMove = 54,
    Reserved55 = 55,
    ListRemove = 56,
    Reserved57 = 57,
    RowAction = 58,
    PopoverClosed = 59,
    Dismissed = 60,
    Reserved61 = 61,
    TreeRowExpanded = 62,
    TreeRowMoved = 63,
    SelectionChanged = 64,
};

// Payload shapes. Several variants share a shape; the kind says which variant an event is.
namespace payload {
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };
    struct Byte {
        uint8_t value { 0 };
        bool operator==(const Byte&) const = default;
    };
    struct Real {
        double value { 0.0 };
        bool operator==(const Real&) const = default;
    };
    struct Signed {
        int64_t value { 0 };
        bool operator==(const Signed&) const = default;
    };
    struct Unsigned {
        uint64_t value { 0 };
        bool operator==(const Unsigned&) const = default;
    };
    struct Point {
        double x { 0.0 }, y { 0.0 };
        bool operator==(const Point&) const = default;
    };
    struct PointByte {
        double x { 0.0 }, y { 0.0 };
        uint8_t value { 0 }; // Press: 1 down, 0 up; Hover: phase; GestureInput: gesture kind
        bool operator==(const PointByte&) const = default;
    };
    struct Range {
        uint64_t start { 0 }, end { 0 };
        bool operator==(const Range&) const = default;
    };
    struct TouchPoint {
        uint64_t id { 0 };
        double pressure { 1.0 };
        uint8_t phase { 0 };
        double x { 0.0 }, y { 0.0 };
        uint8_t kind { 0 };
        bool operator==(const TouchPoint&) const = default;
    };
    struct Touches {
        std::vector<TouchPoint> points;
        bool operator==(const Touches&) const = default;
    };
    struct Reals4 {
        double a { 0.0 }, b { 0.0 }, c { 0.0 }, d { 0.0 };
        bool operator==(const Reals4&) const = default;
    };
    struct Drag {
        double x { 0.0 }, y { 0.0 }, dx { 0.0 }, dy { 0.0 };
        uint8_t phase { 0 };
        bool operator==(const Drag&) const = default;
    };
    struct Transform {
        double amount { 0.0 }, x { 0.0 }, y { 0.0 }; // Magnify: scale; Rotate: angle
        uint8_t phase { 0 };
        bool operator==(const Transform&) const = default;
    };
    struct Scroll {
        double dx { 0.0 }, dy { 0.0 }, third { 0.0 }, fourth { 0.0 };
        uint8_t phase { 0 };
        bool operator==(const Scroll&) const = default;
    };
    struct VisibleRows {
        std::optional<double> distance;
        uint64_t first { 0 }, end { 0 };
        bool operator==(const VisibleRows&) const = default;
    };
    struct Key {
        std::optional<std::string> text;
        uint32_t code { 0 };
        uint8_t phase { 0 };
        uint8_t modifiers { 0 };
        bool operator==(const Key&) const = default;
    };
    struct PresentationAnswer {
        uint8_t kind { 3 }; // 0 chosen index, 1 text, 2 list of texts, 3 none
        uint64_t index { 0 };
        std::vector<std::string> texts;
        uint64_t presentation { 0 };
        bool operator==(const PresentationAnswer&) const = default;
    };
    // The result of an asynchronous image operation; its content belongs to the image module.
    struct Completion {
        uint64_t request { 0 };
        std::shared_ptr<void> result;
        bool operator==(const Completion&) const = default;
    };
    struct Named {
        std::string name;
        std::string detail;
        double value { 0.0 };
        bool operator==(const Named&) const = default;
    };
    struct Toolbar {
        uint8_t kind { 0 };
        std::string text;
        bool flag { false };
        uint64_t index { 0 };
        uint64_t item { 0 };
        bool operator==(const Toolbar&) const = default;
    };
    struct Pair {
        uint64_t first { 0 }, second { 0 };
        std::optional<uint64_t> third;
        bool operator==(const Pair&) const = default;
    };
    struct RowAction {
        uint64_t index { 0 }, action { 0 };
        uint8_t flag { 0 };
        bool operator==(const RowAction&) const = default;
    };
    struct RowExpanded {
        uint64_t row { 0 };
        bool expanded { false };
        bool operator==(const RowExpanded&) const = default;
    };
    struct RowMoved {
        uint64_t item { 0 };
        std::optional<uint64_t> target, place;
        bool operator==(const RowMoved&) const = default;
    };
    struct Positions {
        std::vector<int64_t> values;
        bool operator==(const Positions&) const = default;
    };
    struct Rows {
        std::vector<uint64_t> values;
        bool operator==(const Rows&) const = default;
    };

    using Any = std::variant<None, Text, Byte, Real, Signed, Unsigned, Point, PointByte, Range, Touches,
        Reals4, Drag, Transform, Scroll, VisibleRows, Key, PresentationAnswer, Completion, Named, Toolbar,
        Pair, RowAction, RowExpanded, RowMoved, Positions, Rows>;
}

struct NativeEvent {
    EventKind kind { EventKind::Tap };
    payload::Any data;

    // Equal when the kinds and the payloads are equal field by field (a NaN equals nothing).
    bool operator==(const NativeEvent&) const = default;

    uint8_t tag() const { return uint8_t(kind); }
    template <class P> const P* as() const { return std::get_if<P>(&data); }

    // Factories of the common events (defined out of line: each builds the payload variant, and
    // this header is included nearly everywhere).
    static NativeEvent tap();
    static NativeEvent text_changed(std::string text);
    static NativeEvent submitted();
    static NativeEvent toggled(bool on);
    static NativeEvent value_changed(double value);
    static NativeEvent selected(int64_t index);
    static NativeEvent focus(bool focused);
    static NativeEvent tap_at(double x, double y);
    static NativeEvent press(double x, double y, bool down);
    static NativeEvent hover(double x, double y, uint8_t phase);
    static NativeEvent drag(double x, double y, double dx, double dy, uint8_t phase);
    static NativeEvent context_menu_request(double x, double y, double panel_x, double panel_y);
    static NativeEvent dismissed();
    static NativeEvent system_back();
    static NativeEvent resized(double width, double height);
    static NativeEvent named(std::string name, std::string detail, double value = 0.0);
    static NativeEvent menu_action(uint64_t id);
    static NativeEvent lifecycle(uint8_t phase);
    static NativeEvent input_kind(uint8_t kind);
    static NativeEvent close_requested();

    // The byte of a Focus, Toggled, Lifecycle… event, or of a Press/Hover (pressed flag, phase).
    uint8_t byte() const;
};

struct QueuedEvent {
    uint64_t node_key { 0 };
    NativeEvent event;
};

}
