#pragma once

#include <memory>

#include <zub/core/menus/undo.hpp>
#include <zub/model/undo.hpp>

namespace zub::model {

// An undo history as the target of the edit menu's Undo and Redo commands: its four readings are
// tracked reads of the history's signals.
class UndoCommands final : public core::UndoHistory {
public:
    explicit UndoCommands(std::shared_ptr<UndoStack> history)
        : m_history(std::move(history))
    {
    }
    bool undo() override { return m_history->undo(); }
    bool redo() override { return m_history->redo(); }
    bool can_undo() const override { return m_history->can_undo().get(); }
    bool can_redo() const override { return m_history->can_redo().get(); }
    std::string undo_label() const override { return m_history->undo_label().get(); }
    std::string redo_label() const override { return m_history->redo_label().get(); }

private:
    std::shared_ptr<UndoStack> m_history;
};

// Makes the history the target of the Undo and Redo commands, with the platform's menu items
// following its state (see core::install_undo_handler).
inline void install_undo_commands(std::shared_ptr<UndoStack> history)
{
    core::install_undo_handler(std::make_shared<UndoCommands>(std::move(history)));
}

}
