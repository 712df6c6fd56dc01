#include <optional>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/input/gesture.hpp>
#include <zub/core/runtime/delays.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/context.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::pieces::context {

using zub::core::NativeTree;
using zub::reactive::Scope;
using zub::reactive::ScopeKey;
using zub::reactive::Signal;

namespace {
    struct HintCell {
        bool pending { false };
        uint64_t task { 0 };
        std::optional<ScopeKey> content_scope;
    };

    // Closes the hint once its time is up.
    struct HintTimer {
        Signal<bool> open;
        std::shared_ptr<HintCell> cell;
        zub::core::DelayFuture delay { HINT_DURATION_MS };

        bool poll(const zub::Waker& waker)
        {
            if (!delay.poll(waker))
                return false;
            cell->pending = false;
            open.set(false);
            return true;
        }
    };

    // The hint's popover: a container holding a label with the text, dismissed (and its nodes
    // removed) when the scope that owns it goes.
    void show_hint(NodeId anchor, const std::string& text)
    {
        NodeId popover = zub::core::with_tree_create_container({});
        build_piece(boxed(label(text)), popover);
        bool shown
            = zub::core::with_tree([&](NativeTree& tree) { return tree.present_popover(anchor, popover); });
        if (!shown) {
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, popover);
            return;
        }
        Scope::on_cleanup(zub::reactive::current_scope(), [anchor, popover] {
            zub::core::try_with_tree([&](NativeTree& tree) {
                tree.dismiss_popover(anchor, popover);
                return true;
            });
        });
    }
}

void tooltip(NodeId node, TextSource text)
{
    bind<std::string>([text = std::move(text)] { return text.evaluate(); },
        [node](const std::string& shown) {
            zub::core::with_tree([&](NativeTree& tree) { tree.set_tooltip(node, shown); });
        });
}

Signal<bool> press_hint(NodeId node, TextSource text)
{
    Signal<bool> open = Signal<bool>::create(false);
    auto cell = std::make_shared<HintCell>();
    ScopeKey owner = zub::reactive::current_scope();
    zub::reactive::Effect::create_in_phase(
        [open, cell, node, text, owner] {
            bool showing = open.get();
            zub::reactive::untrack([&] {
                if (std::optional<ScopeKey> old = std::exchange(cell->content_scope, std::nullopt))
                    Scope::dispose(*old);
                if (!showing)
                    return;
                bool has_view = zub::core::with_tree(
                    [&](NativeTree& tree) { return tree.native_view_node(node).has_value(); });
                if (!has_view)
                    return;
                std::string shown = text.evaluate_untracked();
                ScopeKey scope = Scope::new_child_of(owner);
                zub::reactive::with_scope(scope, [&] { show_hint(node, shown); });
                cell->content_scope = scope;
            });
        },
        0);
    zub::core::with_tree(
        [&](NativeTree& tree) { tree.enable_gesture(node, zub::core::GestureKind::LongPress); });
    Scope::on_cleanup(owner, [cell] {
        if (cell->pending)
            zub::core::dismiss_presentation(cell->task);
        cell->pending = false;
    });
    on_native_event(node, [text = std::move(text), cell, open](const zub::core::NativeEvent& event) {
        if (event.kind != zub::core::EventKind::LongPress)
            return;
        if (text.evaluate_untracked().empty())
            return;
        if (cell->pending)
            zub::core::dismiss_presentation(cell->task);
        cell->pending = false;
        open.set(true);
        cell->task = zub::core::spawn_task(HintTimer { open, cell });
        cell->pending = cell->task != 0;
    });
    return open;
}

}

namespace zub::pieces {

uint8_t pull_refresh_tier()
{
    zub::core::Support answer = zub::core::with_tree(
        [](zub::core::NativeTree& tree) { return tree.native_support(zub::core::Cap::PullRefresh); });
    return answer == zub::core::Support::Native ? 0 : 1;
}

}
