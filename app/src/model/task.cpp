#include "model/task.hpp"

#include <limits>

namespace vitrello {

using zub::model::ChangeKind;
using zub::model::Key;
using zub::model::Store;
using zub::model::StoreData;

std::optional<uint32_t> add_task(const Store<Task>& store)
{
    uint32_t largest = store.max_id();
    if (largest == std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    uint32_t id = largest + 1;
    store.transact("add", ChangeKind::Created, Key(id), [id](StoreData<Task>& data) {
        data.push(Task { id, "Task " + std::to_string(id), false });
    });
    return id;
}

void remove_task(const Store<Task>& store, Key key)
{
    store.transact("remove", ChangeKind::Removed, key, [key](StoreData<Task>& data) { data.remove(key); });
}

zub::model::FieldRef<Task, std::string> task_title(const Store<Task>& store, Key key)
{
    return zub::model::RecordRef<Task>::of(store, key)
        .field("title", zub::model::member_field<&Task::title>());
}

zub::model::FieldRef<Task, bool> task_done(const Store<Task>& store, Key key)
{
    return zub::model::RecordRef<Task>::of(store, key).field("done", zub::model::member_field<&Task::done>());
}

}

namespace zub::model {

std::vector<SqlValue> RecordTraits<vitrello::Task>::column_values(const vitrello::Task& task)
{
    return { SqlValue::integer(task.id), SqlValue::text(task.title), SqlValue::integer(task.done ? 1 : 0) };
}

bool RecordTraits<vitrello::Task>::set_field_by_name(
    vitrello::Task& task, StaticText name, const SharedValue& value)
{
    if (name == "title")
        return assign_exact(task.title, value);
    if (name == "done")
        return assign_exact(task.done, value);
    if (name == "id")
        return assign_exact(task.id, value);
    return false;
}

}
