#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zub/model/record.hpp>
#include <zub/model/sql_value.hpp>
#include <zub/model/store.hpp>

namespace vitrello {

// A task of the model page's "tasks" collection.
struct Task {
    uint32_t id { 0 };
    std::string title;
    bool done { false };
    friend bool operator==(const Task&, const Task&) = default;
};

// The model page's add action: a task "Task {id}" with one more than the largest id, not done.
// Answers its id, or none when the largest id is already the last 32-bit one (an id past it is
// never wrapped onto an existing task).
std::optional<uint32_t> add_task(const zub::model::Store<Task>& store);
// The model page's remove action.
void remove_task(const zub::model::Store<Task>& store, zub::model::Key key);

// Field handles of a task.
zub::model::FieldRef<Task, std::string> task_title(const zub::model::Store<Task>& store, zub::model::Key key);
zub::model::FieldRef<Task, bool> task_done(const zub::model::Store<Task>& store, zub::model::Key key);

}

template <> struct zub::model::RecordTraits<vitrello::Task> {
    using Id = uint32_t;
    static Id id(const vitrello::Task& task) { return task.id; }
    static constexpr std::array<StaticText, 3> columns { "id", "title", "done" };
    static std::vector<SqlValue> column_values(const vitrello::Task& task);
    static bool set_field_by_name(vitrello::Task& task, StaticText name, const SharedValue& value);
};
