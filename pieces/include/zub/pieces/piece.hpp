#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <zub/core/tree/node_id.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/trigger.hpp>

// The piece contract: a one-shot builder whose single operation creates its nodes under a parent
// and answers its top node. Building consumes the piece.
namespace zub::pieces {

using zub::core::NodeId;

class Piece {
public:
    virtual ~Piece() = default;
    virtual NodeId build(NodeId parent) = 0;
};
using BoxedPiece = std::unique_ptr<Piece>;

// Builds the piece under the parent and releases it.
NodeId build_piece(BoxedPiece piece, NodeId parent);

// Builds the piece with `scope` as the current owner scope (so the effects and handlers it
// creates belong to that scope) and restores the previous current scope, also on a panic.
NodeId build_in_scope(zub::reactive::ScopeKey scope, BoxedPiece piece, NodeId parent);

// Stops with "{what} built once": a piece's description is taken by its first build.
[[noreturn]] void panic_built_twice(std::string_view what);
// A decorated builder asked to configure an inner piece of another type.
[[noreturn]] void panic_inner_piece_type();

// A piece whose build is a closure taking the parent. The closure (and all it captured) is
// released as the build starts; a second build panics.
template <class F> class FnPiece final : public Piece {
public:
    explicit FnPiece(F build)
        : m_build(std::move(build))
    {
    }
    NodeId build(NodeId parent) override
    {
        if (!m_build)
            panic_built_twice("Piece");
        F body = std::move(*m_build);
        m_build.reset();
        return body(parent);
    }

private:
    std::optional<F> m_build;
};
template <class F> BoxedPiece make_piece(F build) { return std::make_unique<FnPiece<F>>(std::move(build)); }

// A concrete piece value or an already boxed one, turned into a boxed piece.
template <class P> BoxedPiece boxed(P&& piece)
{
    using T = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<T, BoxedPiece>)
        return std::move(piece);
    else if constexpr (requires { std::move(piece).into_piece(); })
        return std::move(piece).into_piece();
    else {
        static_assert(std::derived_from<T, Piece>, "not a piece");
        static_assert(!std::is_lvalue_reference_v<P>, "a piece is consumed: pass it with std::move");
        return std::make_unique<T>(std::move(piece));
    }
}

// A list of children in declaration order.
template <class... P> std::vector<BoxedPiece> children(P&&... pieces)
{
    std::vector<BoxedPiece> out;
    out.reserve(sizeof...(P));
    (out.push_back(boxed(std::forward<P>(pieces))), ...);
    return out;
}

// A list of pieces of one type as a list of children, in list order.
template <class P> std::vector<BoxedPiece> children_from(std::vector<P> pieces)
{
    std::vector<BoxedPiece> out;
    out.reserve(pieces.size());
    for (P& piece : pieces)
        out.push_back(boxed(std::move(piece)));
    return out;
}

// A wrapper function takes the piece built so far and answers the piece that wraps it. A hook
// receives a built node id. Both are called once.
using Wrapper = std::function<BoxedPiece(BoxedPiece)>;
using Hook = std::function<void(NodeId)>;
// Shared cell into which the innermost piece writes its node id once built.
using NodeCell = std::shared_ptr<std::optional<NodeId>>;

// A modifier piece: what one wrapper entry of a decorated builder becomes. The entry's record and
// the modifier piece are one object: the wrapper call (wrap) hands it the piece built so far, and
// its build builds that piece where the modifier's kind says (under a node of its own, or in
// place under the same parent) and answers the node the rest of the system knows the piece by.
// A modifier dropped before its build releases what it holds, the wrapped piece unbuilt.
class Modifier : public Piece {
public:
    // The wrapper call: takes the piece built so far.
    virtual void wrap(BoxedPiece inner) { m_inner = std::move(inner); }
    NodeId build(NodeId parent) final;

protected:
    virtual NodeId build_around(BoxedPiece inner, NodeId parent) = 0;

private:
    BoxedPiece m_inner;
};
using ModifierBox = std::unique_ptr<Modifier>;

// A wrapper function as a modifier: the function runs at the wrapper call.
ModifierBox modifier_from(Wrapper wrapper);
// A modifier as a wrapper function, called once: the call hands the modifier the piece.
Wrapper as_wrapper(ModifierBox modifier);

}

namespace zub::core {
struct ElementDeclaration;
enum class DragAxis : uint8_t;
struct MenuItem;
enum class GesturePhase : uint8_t;
namespace payload {
    struct Key;
    struct TouchPoint;
}
struct Animation;
enum class ColorRole : uint8_t;
struct Cursor;
enum class LayoutDirection : uint8_t;
struct TextStyle;
}
namespace zub::reactive {
template <class T> class Signal;
}
namespace zub::localization {
class LocalizedString;
}
namespace zub::spec {
enum class AccessibilityRole : uint8_t;
struct DropTarget;
struct KeyEvent;
struct TransferPayload;
struct Paint;
struct Transform;
}

namespace zub::pieces {

// The values of the builder methods (modifiers.hpp has them).
template <class T> class ValueSource;
template <class T> struct Binding;
struct Flex;
enum class FlexAxis : uint8_t;
enum class Alignment : uint8_t;
enum class Space : uint8_t;
struct EdgeInsets;
struct FrameSize;
struct Background;
enum class SurfaceStyle : uint8_t;
enum class RadiusKind : uint8_t;
enum class RadiusToken : uint8_t;
struct ElementKey;
struct InteractionSignals;
struct AccessibilityAttrs;
class NodeSlot;
struct ToolbarItem;
enum class HoverPhase : uint8_t;
struct DragValue;
struct PanValue;

// The decorated builder: a piece with three lists of deferred work.
// - wrappers: modifiers that wrap the piece when it is built, in push order: the first pushed
//   wraps the piece itself, the last pushed is built under the parent;
// - hooks: run with the piece's own node as soon as it exists (before any modifier around it
//   finishes its build), in push order;
// - on-built callbacks: run with the outermost node once everything is built and the inner
//   node's events are forwarded to it (only when there is a wrapper), in push order.
// The builder methods only record work; nothing touches the tree before the build. A decorated
// builder dropped unbuilt releases everything it holds without running any of it. A decorated
// builder is itself a piece, so it can be the inner piece of another one: box it first
// (Decorated(std::move(decorated).into_piece())), since Decorated(std::move(decorated)) moves it.
class Decorated final : public Piece {
public:
    explicit Decorated(BoxedPiece inner)
        : m_inner(std::move(inner))
    {
    }
    // Any piece value, boxed.
    template <class P>
    requires(!std::is_same_v<std::remove_cvref_t<P>,
                 Decorated> && !std::is_convertible_v<P, BoxedPiece>) explicit Decorated(P&& piece)
        : Decorated(boxed(std::forward<P>(piece)))
    {
    }
    Decorated(Decorated&&) = default;
    Decorated& operator=(Decorated&&) = default;
    // Unbuilt: the inner piece first, then the wrappers, hooks and on-built callbacks, each list
    // in push order.
    ~Decorated() override;

    // The three list pushes every builder method is one of.
    Decorated&& push_wrapper(ModifierBox modifier) &&
    {
        m_wrappers.push_back(std::move(modifier));
        return std::move(*this);
    }
    Decorated&& wrap(ModifierBox modifier) && { return std::move(*this).push_wrapper(std::move(modifier)); }
    Decorated&& wrap(Wrapper wrapper) &&
    {
        return std::move(*this).push_wrapper(modifier_from(std::move(wrapper)));
    }
    Decorated&& hook(Hook hook) &&
    {
        m_hooks.push_back(std::move(hook));
        return std::move(*this);
    }
    Decorated&& on_built(Hook callback) &&
    {
        m_on_built.push_back(std::move(callback));
        return std::move(*this);
    }

    // The inner piece's own setters after modifiers or hooks were added: `setters` gets the inner
    // piece, of type P (inside any decorated pieces nested in this one), as an rvalue to call its
    // setters on; the wrapper, hook and on-built lists stay as they are. Another type of inner
    // piece is a programming error.
    template <class P, class F> Decorated&& configure(F&& setters) &&
    {
        if (P* inner = dynamic_cast<P*>(m_inner.get()))
            std::forward<F>(setters)(std::move(*inner));
        else if (auto* nested = dynamic_cast<Decorated*>(m_inner.get()))
            std::move(*nested).template configure<P>(std::forward<F>(setters));
        else
            panic_inner_piece_type();
        return std::move(*this);
    }

    // Layout weight: a "zub.layout" node that offers the weight to its parent container and
    // takes the whole offered width (Horizontal), height (Vertical) or both.
    Decorated&& flex(FlexAxis axis) &&;
    Decorated&& flex() &&;
    Decorated&& flex_with(const Flex& flex) &&;

    // Layout modifiers, each one more "zub.layout" node around what is pushed before it.
    Decorated&& padding(ValueSource<EdgeInsets> insets) &&;
    Decorated&& padding(const EdgeInsets& insets) &&;
    Decorated&& padding(double all) &&;
    Decorated&& padding(Space step) &&;
    Decorated&& max_width(ValueSource<double> width) &&;
    Decorated&& min_width(ValueSource<double> width) &&;
    Decorated&& min_height(ValueSource<double> height) &&;
    Decorated&& align(Alignment alignment) &&;
    Decorated&& frame(double width, double height) &&;
    Decorated&& width(double width) &&;
    Decorated&& height(double height) &&;
    Decorated&& frame_size(FrameSize size) &&;
    Decorated&& aspect_ratio(ValueSource<double> ratio) &&;
    Decorated&& reserve_text(ValueSource<std::string> text) &&;
    Decorated&& reserve_text_str(std::string_view text) &&;

    // Visual modifiers, each a container holding what is pushed before it over its whole bounds.
    Decorated&& surface(SurfaceStyle style, double corner_radius) &&;
    // The card look with radius 10.
    Decorated&& card() &&;
    Decorated&& fill(ValueSource<zub::spec::Paint> paint) &&;
    Decorated&& fill_color(double red, double green, double blue, double alpha) &&;
    Decorated&& fill_role(zub::core::ColorRole role) &&;
    Decorated&& background(ValueSource<Background> style) &&;
    Decorated&& background_record(ValueSource<Background> style, bool clip) &&;
    // Rounded corners that clip the content.
    Decorated&& corner_radius(double radius) &&;
    Decorated&& corner_radius_value(RadiusKind kind, double value) &&;
    Decorated&& corner_radius_token(RadiusToken token) &&;
    Decorated&& opacity(ValueSource<double> value) &&;
    Decorated&& transform(ValueSource<zub::spec::Transform> transform) &&;
    Decorated&& offset(ValueSource<double> x, ValueSource<double> y) &&;
    Decorated&& rotation(ValueSource<double> degrees) &&;
    Decorated&& scale(ValueSource<double> factor) &&;
    Decorated&& animation(const zub::core::Animation& animation) &&;

    // Attribute modifiers: the piece is built in place and its own node changed.
    Decorated&& node_slot(const NodeSlot& slot) &&;
    Decorated&& selectable() &&;
    // The element id as a wrapper: on the node the piece answers, links not followed.
    Decorated&& element_id(ElementKey key) &&;
    Decorated&& interaction_state(InteractionSignals signals) &&;
    Decorated&& layout_direction(ValueSource<zub::core::LayoutDirection> direction) &&;
    Decorated&& cursor(ValueSource<zub::core::Cursor> cursor) &&;

    // Input handlers (gestures.hpp has what each hands over). Each builds the piece in place,
    // registers its gesture on the piece's node and one handler there, which runs the closure with
    // the building scope current while that scope lives, and only for its own kind of event; two
    // handlers of one kind share the gesture and run in push order.
    Decorated&& on_tap(std::function<void()> handler) &&;
    Decorated&& on_tap_at(std::function<void(double x, double y)> handler) &&;
    Decorated&& on_double_tap(std::function<void(double x, double y)> handler) &&;
    Decorated&& on_long_press(std::function<void(double x, double y)> handler) &&;
    Decorated&& on_pressed(std::function<void(bool pressed, double x, double y)> handler) &&;
    Decorated&& on_hover(std::function<void(double x, double y, HoverPhase phase)> handler) &&;
    Decorated&& on_touches(
        std::function<void(const std::vector<zub::core::payload::TouchPoint>& contacts)> handler) &&;
    Decorated&& on_drag(std::function<void(const DragValue& drag)> handler) &&;
    Decorated&& on_drag_along(
        zub::core::DragAxis axis, std::function<void(const DragValue& drag)> handler) &&;
    Decorated&& on_pinch(
        std::function<void(double scale, double x, double y, zub::core::GesturePhase phase)> handler) &&;
    Decorated&& on_rotate(
        std::function<void(double degrees, double x, double y, zub::core::GesturePhase phase)> handler) &&;
    Decorated&& on_pan(std::function<void(const PanValue& pan)> handler) &&;
    Decorated&& on_key(std::function<void(const zub::core::payload::Key& key)> handler) &&;
    Decorated&& on_key_down(std::function<void(const zub::spec::KeyEvent& key)> handler) &&;
    Decorated&& on_key_up(std::function<void(const zub::spec::KeyEvent& key)> handler) &&;

    // Input state of the piece's own node. enabled: a false value disables the node (its
    // widget insensitive, gestures in progress ended) and posts it a hover leave; a computed value
    // follows, enabling again without posting anything. focused: the node takes the focus when the
    // binding's value becomes true (through a job on the main loop's next turn; a value false at
    // build takes nothing away) and gives it up when it becomes false; a focus the user moves is
    // written through the binding. focusable: the node's widget takes keyboard focus. text_input:
    // keys of a node that also listens to keys go through the input method (the node carrying
    // its widget too). hit_slop: the widget's input area reaches that far past its edges.
    Decorated&& enabled(ValueSource<bool> enabled) &&;
    Decorated&& focused(Binding<bool> focus) &&;
    Decorated&& focused_signal(zub::reactive::Signal<bool> focused) &&;
    Decorated&& focusable() &&;
    Decorated&& text_input() &&;
    Decorated&& hit_slop(const EdgeInsets& insets) &&;
    Decorated&& hit_slop(double all) &&;

    // Drag and drop: a container of its own around the piece carries the native drag source (the
    // provider is asked for the payload at a drag's start point; none starts no drag) or drop
    // target. What they run runs with the building scope current, and nothing once it is gone.
    Decorated&& drag_source(
        std::function<std::optional<zub::spec::TransferPayload>(double x, double y)> provider) &&;
    Decorated&& drop_target(zub::spec::DropTarget target) &&;

    // Requests lasting as long as the building scope, made before the piece is built. on_back: a
    // system back runs the action of the most recent enabled handler whose place is still shown;
    // status_bar_hidden: the window's status bar hidden while the flag holds (the first request
    // asking for it wins); dismiss_lock: what the piece is shown in cannot be dismissed by the
    // user (back is refused and covers hold) until every lock is gone.
    Decorated&& on_back(ValueSource<bool> enabled, std::function<void()> action) &&;
    Decorated&& status_bar_hidden(ValueSource<bool> hidden) &&;
    Decorated&& dismiss_lock() &&;

    // A second piece laid over this one at the alignment, in a container sized by this piece
    // alone (an overlay larger than it reaches past its edges).
    Decorated&& overlay(BoxedPiece overlay, Alignment alignment) &&;

    // Native tweaks of the piece's own widget; the node is marked tweaked whatever they found.
    // refresh_on_overshoot: a scrolled window pulled past its top edge tells the pull-to-refresh
    // node ("pullrefresh:begin"), its other edges nothing. tick_marks: a scale gets `count` marks
    // from its lower to its upper bound (one mark: at the lower bound), below the track
    // (placement 0), above it (1) or both (any other). bezel_style: only the mark on this desktop.
    Decorated&& refresh_on_overshoot(NodeId refresh_node) &&;
    Decorated&& tick_marks(uint32_t count, uint8_t placement) &&;
    Decorated&& bezel_style() &&;
    // sidebar_list_style: a list or outline gets the desktop's sidebar look when `enabled`
    // (`variant` is for desktops with several); any other widget stays as it is.
    Decorated&& sidebar_list_style(bool enabled, uint8_t variant) &&;

    // A context menu on the piece's node: fixed entries, or entries computed at each opening
    // (from the point it was asked for, in a new scope disposed at the next opening or with the
    // building scope). The piece is built in a host node of exactly its size, which also holds
    // the menu's node; the piece's own node stays the node the decorated piece answers.
    Decorated&& context_menu(
        std::shared_ptr<const std::function<std::vector<zub::core::MenuItem>(double x, double y)>> items) &&;
    Decorated&& context_menu_entries(std::vector<zub::core::MenuItem> items) &&;
    Decorated&& context_menu_entry(zub::core::MenuItem item) &&;

    // Toolbar items for the innermost open toolbar scope, else the window, found once the piece
    // is built and removed with the building scope; computed items follow what they read.
    Decorated&& toolbar(std::vector<ToolbarItem> items) &&;
    Decorated&& toolbar_with(std::function<std::vector<ToolbarItem>()> items) &&;
    Decorated&& toolbar_item(ToolbarItem item) &&;

    // Hooks on the piece's own node. tooltip: the node's tooltip follows the text, set only when
    // it changed. popover: while `open` holds, what `content` builds (in a scope of its own,
    // disposed when it closes) is shown in a popover anchored at the node; closing it natively,
    // or a backend that cannot show it, writes false. A flag already set at build shows the
    // popover on the next turn of the main loop, once the node is in its window.
    Decorated&& tooltip(ValueSource<std::string> text) &&;
    Decorated&& popover(zub::reactive::Signal<bool> open, std::function<BoxedPiece()> content) &&;

    // Accessibility attributes of the piece's own node (decorators.hpp has the record): texts
    // replace the node's, a role replaces its role, the hidden flags are never cleared by a later
    // record; computed texts (a message follows the locale) are re-sent alone when they change.
    Decorated&& accessibility(AccessibilityAttrs attrs) &&;
    Decorated&& accessibility_label(ValueSource<std::string> label) &&;
    Decorated&& accessibility_label(zub::localization::LocalizedString label) &&;
    Decorated&& accessibility_hint(ValueSource<std::string> hint) &&;
    Decorated&& accessibility_value(ValueSource<std::string> value) &&;
    Decorated&& accessibility_role(zub::spec::AccessibilityRole role) &&;
    Decorated&& accessibility_heading(uint8_t level) &&;
    // Both hidden flags: assistive technology skips the node.
    Decorated&& accessibility_hidden() &&;
    // Binds the selected state even for a fixed flag; without a source no state is set at all.
    Decorated&& accessibility_selected(std::optional<ValueSource<bool>> selected) &&;

    // The element id of the piece's own node (the node it is linked to, when it is): a hook. A
    // later id replaces an earlier one on the node.
    Decorated&& id(ElementKey key) &&;
    // The keyed element id of the same node, following the key: once the piece is built, a
    // binding of the building scope sets the node's id to the key that `key` makes (read tracked)
    // and sets it again whenever that key changes. The id last set stays once the scope is gone.
    Decorated&& keyed_id(std::function<ElementKey()> key) &&;
    // The key of the declaration and the signal's current value.
    Decorated&& keyed_id(
        const zub::core::ElementDeclaration& declaration, zub::reactive::Signal<int64_t> value) &&;
    Decorated&& keyed_id(
        const zub::core::ElementDeclaration& declaration, zub::reactive::Signal<std::string> value) &&;
    // On-built callbacks merging a text style into the outermost node.
    Decorated&& line_limit(uint64_t lines) &&;
    Decorated&& text_style(const zub::core::TextStyle& style) &&;

    // Consumes the builder: builds the decorated piece under the parent and answers its
    // outermost node. A second build panics.
    NodeId build(NodeId parent) override;
    BoxedPiece into_piece() && { return std::make_unique<Decorated>(std::move(*this)); }

private:
    BoxedPiece m_inner;
    std::vector<ModifierBox> m_wrappers;
    std::vector<Hook> m_hooks;
    std::vector<Hook> m_on_built;
};

// A handle through which a piece publishes the node it was built as. Reading it through get()
// tracks the slot, so a binding that reads it runs again when a new node is published.
class NodeSlot {
public:
    // Creates the slot's trigger under the current scope.
    static NodeSlot create();
    void set(NodeId node) const;
    // Names no node any more when it still names `node`; readers are told only when it did.
    void clear_if(NodeId node) const;
    // The published node while the tree still knows it; none before set() and after removal.
    std::optional<NodeId> get() const;

private:
    std::shared_ptr<std::optional<NodeId>> m_cell;
    zub::reactive::Trigger m_trigger;
};

}
