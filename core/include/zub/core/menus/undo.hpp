#pragma once

#include <memory>
#include <string>

// The undo side of the edit commands: what an undo history offers the core, and the state the
// platform shows for it (menu items enabled and labelled).
namespace zub::core {

struct UndoState {
    std::string undo_label;
    std::string redo_label;
    bool can_undo { false };
    bool can_redo { false };
    friend bool operator==(const UndoState&, const UndoState&) = default;
};

// An undo history the Undo and Redo commands act on. The four readings are tracked reads of the
// history's published values, so an effect reading them re-runs when they change.
class UndoHistory {
public:
    virtual ~UndoHistory() = default;
    // Whether an entry was undone (redone).
    virtual bool undo() = 0;
    virtual bool redo() = 0;
    virtual bool can_undo() const = 0;
    virtual bool can_redo() const = 0;
    virtual std::string undo_label() const = 0;
    virtual std::string redo_label() const = 0;
};

// Makes the history the target of the undo commands (0 undo, 1 redo), replacing an earlier
// handler, and starts an effect under the current scope that reports the history's state to the
// tree on its first run and whenever a reading changed.
void install_undo_handler(std::shared_ptr<UndoHistory> history);

}
