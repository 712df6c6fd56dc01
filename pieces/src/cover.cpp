#include <zub/core/environment/ambient.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/core/input/shield.hpp>
#include <zub/core/layout/full_window.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/core/windows/cover_hold.hpp>
#include <zub/pieces/cover.hpp>
#include <zub/pieces/nav_context.hpp>
#include <zub/pieces/nav_route.hpp>
#include <zub/pieces/nav_state.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

using zub::core::EventKind;
using zub::core::LayoutHost;
using zub::core::NativeEvent;
using zub::core::Rect;
using zub::core::Size;
using zub::core::SizeProposal;
using zub::reactive::Scope;
using zub::reactive::ScopeKey;

namespace {
    struct CoverState {
        NodeId node;
        ScopeKey build_scope;
        std::function<std::optional<std::string>()> presented;
        std::function<void()> dismiss;
        Cover::Content content;
        CoverBackdropFn backdrop;
        // The content may fill the window (see `Cover::options`); the full-window container's option.
        bool adaptive { false };
        bool full_window_option { false };
        NodeId window;
        std::optional<ScopeKey> content_scope;
        // The key whose content is built, and the key the presentation effect saw last.
        std::optional<std::string> shown;
        std::optional<std::optional<std::string>> last;
        bool dismissing { false };
        std::optional<Size> size;
        // The presentation shown (0 while none) and the nesting level of the cover's host.
        std::shared_ptr<uint64_t> generation { std::make_shared<uint64_t>(0) };
        uint64_t level { 0 };

        void dispose_content()
        {
            if (std::optional<ScopeKey> old = std::exchange(content_scope, std::nullopt))
                Scope::dispose(*old);
            while (std::optional<NodeId> child
                = zub::core::with_tree_call(&zub::core::NativeTree::first_child, node))
                zub::core::with_tree_call(&zub::core::NativeTree::remove_node, *child);
            shown.reset();
        }

        void present(const std::string& key)
        {
            if (!dismissing && shown == key)
                return;
            dispose_content();
            dismissing = false;
            *generation = nav::next_cover_generation();
            ScopeKey scope = zub::reactive::with_scope(build_scope, [] { return Scope::new_child(); });
            content_scope = scope;
            nav::provide_context(scope, nav::NavContext { generation, level + 1 });
            // While its content is built the cover is the current window, so what the content
            // declares for its window (toolbar items) goes to the cover; the cover reads the size
            // classes of the window it is shown over.
            bool full = false;
            if (adaptive) {
                std::optional<zub::core::SizeClasses> classes = zub::core::peek_size_classes(window);
                full = !classes || classes->height != zub::core::WindowSizeClass::Compact;
            }
            zub::reactive::with_scope(scope, [&] {
                zub::core::with_current_window(node, [&] {
                    BoxedPiece piece = content ? content(full) : nullptr;
                    if (!piece)
                        return;
                    if (full)
                        zub::core::build_full_window(node, full_window_option,
                            [&](NodeId container) { build_piece(std::move(piece), container); });
                    else
                        build_piece(std::move(piece), node);
                });
            });
            shown = key;
            zub::spec::CoverUpdate show;
            if (full) {
                // Content that fills the window has nothing drawn behind it.
                show.first = size.value_or(Size {}).width;
            } else if (backdrop) {
                Size known = size.value_or(Size {});
                CoverBackdrop answer = (*backdrop)(key, known.width, known.height);
                show.background = answer.background;
                show.first = answer.first;
                show.second = answer.second;
            } else {
                show.first = size.value_or(Size {}).width;
            }
            zub::core::with_tree_update_cover(node, show);
        }

        void withdraw()
        {
            if (!shown || dismissing)
                return;
            dismissing = true;
            zub::spec::CoverUpdate dismiss;
            dismiss.tag = zub::spec::CoverUpdate::Tag::Dismiss;
            zub::core::with_tree_update_node(node, dismiss);
        }

        void run(const std::optional<std::string>& key)
        {
            if (last && *last == key)
                return;
            last = key;
            if (key) {
                present(*key);
            } else {
                *generation = 0;
                withdraw();
            }
        }
    };

    // Takes no room where it is built; its content is laid out at the size the backend last
    // reported for the shown cover.
    class CoverLayout final : public zub::core::Layout {
    public:
        explicit CoverLayout(std::shared_ptr<CoverState> state)
            : m_state(std::move(state))
        {
        }
        Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override { return {}; }
        void place(LayoutHost& host, const std::vector<NodeId>& children, const Rect&) override
        {
            std::shared_ptr<CoverState> state = m_state.lock();
            if (!state || !state->size)
                return; // nothing is placed before the backend reported the cover's size
            Size size = *state->size;
            for (NodeId child : children)
                host.place_child(child, Rect { 0.0, 0.0, size.width, size.height });
        }

    private:
        // Weak: the node's layout must not keep the state (and the closures it holds) alive.
        std::weak_ptr<CoverState> m_state;
    };
}

Cover::Cover(zub::reactive::Signal<std::optional<std::string>> presented, std::function<BoxedPiece()> content)
    : Cover(
        presented, Content([content = std::move(content)](bool) { return content ? content() : nullptr; }))
{
}

Cover::Cover(zub::reactive::Signal<bool> presented, std::function<BoxedPiece()> content, std::string word)
    : Cover(presented,
        Content([content = std::move(content)](bool) { return content ? content() : nullptr; }),
        std::move(word))
{
}

Cover::Cover(zub::reactive::Signal<std::optional<std::string>> presented, Content content)
    : m_presented([presented] { return presented.get(); })
    , m_dismiss([presented] { presented.set(std::nullopt); })
    , m_content(std::move(content))
{
    // The key shown; none as well once the key's signal is gone.
    auto shown = [presented] { return presented.try_get_untracked().value_or(std::nullopt); };
    m_stack = [presented, shown] {
        zub::core::NavStackEntry stack;
        stack.show = [presented](std::string_view key) {
            presented.set(std::string(key));
            return true;
        };
        stack.push = stack.show;
        stack.back = [presented, shown] {
            if (!shown())
                return false;
            presented.set(std::nullopt);
            return true;
        };
        stack.current = [shown] { return shown().value_or(std::string()); };
        stack.path = [shown] {
            std::optional<std::string> key = shown();
            return key ? std::vector<std::string> { *key } : std::vector<std::string> {};
        };
        return stack;
    };
}

Cover::Cover(zub::reactive::Signal<bool> presented, Content content, std::string word)
    : m_presented(
        [presented, word] { return presented.get() ? std::optional<std::string>(word) : std::nullopt; })
    , m_dismiss([presented] { presented.set(false); })
    , m_content(std::move(content))
{
    auto shown = [presented] { return presented.try_get_untracked().value_or(false); };
    m_stack = [presented, shown, word] {
        zub::core::NavStackEntry stack;
        // Bringing the cover to its root (the empty segment) does not dismiss it.
        stack.show = [presented, word](std::string_view segment) {
            if (segment != word)
                return false;
            presented.set(true);
            return true;
        };
        stack.push = stack.show;
        stack.back = [presented, shown] {
            bool was = shown();
            if (was)
                presented.set(false);
            return was;
        };
        stack.current = [shown, word] { return shown() ? word : std::string(); };
        stack.path = [shown, word] {
            return shown() ? std::vector<std::string> { word } : std::vector<std::string> {};
        };
        return stack;
    };
}

NodeId Cover::build(NodeId parent)
{
    if (m_built)
        panic_built_twice("Cover");
    m_built = true;
    auto state = std::make_shared<CoverState>();
    state->presented = std::move(m_presented);
    state->dismiss = std::move(m_dismiss);
    state->content = std::move(m_content);
    state->backdrop = std::move(m_backdrop);
    state->build_scope = zub::reactive::current_scope();
    // Only a cover that asks for a sheet style without being a sheet asks the backend.
    state->adaptive
        = m_props.first && !m_props.sheet && zub::core::with_tree([](zub::core::NativeTree& tree) {
              return tree.native_support(zub::core::Cap::CoverSheet);
          }) == zub::core::Support::Unsupported;
    state->full_window_option = m_props.third;
    if (std::optional<nav::NavContext> context = nav::current_context())
        state->level = context->level;

    zub::core::PropsValue props = zub::core::PropsValue::make(m_props);
    zub::core::NewNode node;
    node.kind = "zub.cover";
    node.props = &props;
    node.layout = std::make_shared<CoverLayout>(state);
    node.create_native = true;
    node.layout_boundary = true;
    state->node = zub::core::append_new_node(parent, std::move(node));
    NodeId window = zub::core::base_window_root();
    state->window = window;
    zub::core::share_window_ambient(state->node, window);
    zub::reactive::Scope::on_cleanup(
        zub::reactive::current_scope(), [cover = state->node] { zub::core::forget_window_ambient(cover); });

    zub::reactive::Effect::create_in_phase(
        [state] {
            std::optional<std::string> key = state->presented();
            zub::reactive::untrack([&] { state->run(key); });
        },
        0);

    // Tells the shown cover when the hold on covers changes.
    auto held = std::make_shared<std::optional<bool>>();
    zub::reactive::Effect::create_in_phase(
        [state, held] {
            bool hold = zub::core::cover_hold_flag().get();
            bool changed = held->has_value() && **held != hold;
            *held = hold;
            if (!changed || !state->shown)
                return;
            zub::spec::CoverUpdate update;
            update.tag = zub::spec::CoverUpdate::Tag::Hold;
            update.hold = hold;
            zub::reactive::untrack([&] { zub::core::with_tree_update_node(state->node, update); });
        },
        0);

    zub::core::on_node_event(state->node, [state](const NativeEvent& event) {
        switch (event.kind) {
        case EventKind::Dismissed:
            // Confirms a dismissal this cover asked for; a late confirmation after the key was set
            // again has nothing to take down.
            if (state->dismissing) {
                state->dismissing = false;
                state->dispose_content();
            }
            break;
        case EventKind::SystemBack:
            // A held cover, or one under an input shield, keeps what it shows.
            if (zub::core::cover_hold_flag().get_untracked() || zub::core::shield_active())
                break;
            if (zub::reactive::untrack([&] { return state->presented(); }))
                state->dismiss();
            break;
        case EventKind::Resized:
            if (const auto* size = event.as<zub::core::payload::Point>()) {
                // A NaN never equals, so such a size lays the cover out every time.
                Size reported { size->x, size->y };
                if (!state->size || !(reported == *state->size)) {
                    state->size = reported;
                    zub::core::with_tree_invalidate_and_relayout(state->node);
                }
            }
            break;
        default:
            break;
        }
    });
    if (m_own_stack) {
        zub::core::NavStackEntry stack = m_stack();
        std::shared_ptr<const uint64_t> rank = state->generation;
        stack.activation = [rank] { return *rank; };
        stack.depth = nav_context_depth() + state->level;
        register_nav_route(std::move(stack));
    }
    return state->node;
}

}
