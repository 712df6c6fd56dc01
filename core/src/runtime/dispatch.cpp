#include <zub/core/runtime/dispatch.hpp>

#include <memory>

#include "thread_record.hpp"
#include <zub/core/menus/undo.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>

namespace zub::core {

namespace {

    using ByteHandler = std::shared_ptr<const std::function<void(uint8_t)>>;

    struct DispatchState {
        BorrowCell<ByteHandler> undo_handler;
        BorrowCell<ByteHandler> edit_handler;
    };

    using Record = detail::ThreadRecord<DispatchState>;

    void install(BorrowCell<ByteHandler>& cell, std::function<void(uint8_t)> handler)
    {
        ByteHandler next;
        if (handler)
            next = std::make_shared<const std::function<void(uint8_t)>>(std::move(handler));
        ByteHandler previous = std::exchange(*cell.borrow_mut(), std::move(next));
        // `previous` is released here, after the borrow ended.
    }

    bool deliver(BorrowCell<ByteHandler>& cell, uint8_t value)
    {
        ByteHandler handler = *cell.borrow();
        if (!handler)
            return false;
        zub::reactive::batch([&] { (*handler)(value); });
        return true;
    }

}

bool defer_to_turn_end(std::function<void()> callback)
{
    return zub::reactive::defer_if_busy(std::move(callback)).has_value();
}

void set_undo_handler(std::function<void(uint8_t)> handler)
{
    install(Record::require().undo_handler, std::move(handler));
}

void set_edit_handler(std::function<void(uint8_t)> handler)
{
    install(Record::require().edit_handler, std::move(handler));
}

bool dispatch_undo_command(uint8_t redo) { return deliver(Record::require().undo_handler, redo); }

void dispatch_edit_command(uint8_t command) { deliver(Record::require().edit_handler, command); }

void install_undo_handler(std::shared_ptr<UndoHistory> history)
{
    set_undo_handler([history](uint8_t redo) {
        if (redo == 1)
            history->redo();
        else
            history->undo();
    });
    // The platform's Undo and Redo items follow the history: reported at once and on every change.
    zub::reactive::Effect::create_early(
        [history] {
            return UndoState { history->undo_label(), history->redo_label(), history->can_undo(),
                history->can_redo() };
        },
        [](const UndoState& state) {
            try_with_tree([&](NativeTree& tree) {
                tree.set_undo_state(state);
                return true;
            });
        });
}

}
