#include <array>
#include <memory>
#include <vector>

#include "model_runtime.hpp"
#include <zub/reactive/panic.hpp>

namespace zub::model {

namespace detail {

    constinit thread_local RuntimeHolder t_holder { nullptr, 0 };

    namespace {
        // Takes the thread's runtime down when the thread ends; registered by its first use.
        struct RuntimeTeardown {
            ~RuntimeTeardown()
            {
                t_holder.state = 2;
                delete std::exchange(t_holder.runtime, nullptr);
            }
        };
    }

    ModelRuntime& make_runtime()
    {
        if (t_holder.state == 2)
            zub::panic("cannot access a Thread Local Storage value during or after destruction: AccessError");
        static thread_local RuntimeTeardown teardown;
        (void)teardown;
        t_holder.runtime = new ModelRuntime();
        t_holder.state = 1;
        return *t_holder.runtime;
    }

}

using detail::ModelRuntime;
using detail::runtime;
using detail::runtime_if_alive;
using detail::SharedListener;
using detail::SmallList;

namespace {

    ChangeRecord make_record(std::span<const Key> path, StaticText label, SharedValue before,
        SharedValue after, ChangeKind kind, const ModelRuntime& rt)
    {
        ChangeRecord record;
        record.path.assign(path.begin(), path.end());
        record.label = label;
        record.before = std::move(before);
        record.after = std::move(after);
        record.transaction_label = rt.transaction_label;
        record.kind = kind;
        return record;
    }

}

void publish_changes(std::span<const Key> keys, StaticText label, ChangeKind kind)
{
    if (keys.empty())
        return;
    PathAddress target { PathNode::root(), keys.back().word() };
    {
        ModelRuntime& rt = runtime();
        auto tables = rt.paths.borrow();
        PathNode node = PathNode::root();
        for (size_t i = 0; i + 1 < keys.size(); ++i) {
            const PathNode* found = tables->index.find(PathAddress { node, keys[i].word() });
            if (!found || !tables->is_live(*found)) {
                target = PathAddress { node, keys[i].word() };
                break;
            }
            node = *found;
            target = PathAddress { node, keys[i + 1].word() };
        }
    }
    ModelRuntime& rt = runtime();
    if (rt.any_listener) {
        ChangeRecord record = make_record(keys, label, {}, {}, kind, rt);
        run_change_listeners(record);
    }
    notify_path_changed(target);
}

void emit_change(PathAddress target, std::span<const Key> path, StaticText label, SharedValue&& before,
    SharedValue&& after, ChangeKind kind)
{
    ModelRuntime& rt = runtime();
    if (!rt.silent_write && rt.any_listener) {
        ChangeRecord record = make_record(path, label, std::move(before), std::move(after), kind, rt);
        run_change_listeners(record);
    }
    notify_path_changed(target);
}

uint64_t next_listener_id() { return runtime().next_id++; }

uint64_t add_change_listener(ChangeListener listener)
{
    uint64_t id = next_listener_id();
    add_change_listener_with_id(id, std::move(listener));
    return id;
}

void add_change_listener_with_id(uint64_t id, ChangeListener listener)
{
    ModelRuntime& rt = runtime();
    auto shared = std::make_shared<const ChangeListener>(std::move(listener));
    rt.listeners.borrow_mut()->emplace_back(id, std::move(shared));
    rt.any_listener = true;
}

void remove_change_listener(uint64_t id)
{
    ModelRuntime* rt = runtime_if_alive();
    if (!rt)
        return;
    std::vector<SharedListener> removed; // released after the borrow ends
    {
        auto list = rt->listeners.borrow_mut();
        for (auto it = list->begin(); it != list->end();) {
            if (it->first == id) {
                removed.push_back(std::move(it->second));
                it = list->erase(it);
            } else {
                ++it;
            }
        }
        rt->any_listener = !list->empty();
    }
}

void run_change_listeners(const ChangeRecord& record)
{
    ModelRuntime& rt = runtime();
    SmallList<SharedListener, 4> copies;
    {
        auto list = rt.listeners.borrow();
        for (const auto& entry : *list)
            copies.push_back(entry.second);
    }
    for (size_t i = 0; i < copies.size(); ++i)
        (*copies[i])(record);
}

bool has_change_listeners() { return runtime().any_listener; }

bool in_transaction() { return runtime().installed_histories > 0; }

bool records_field_values()
{
    ModelRuntime& rt = runtime();
    return rt.installed_histories > 0 && !rt.silent_write;
}

void add_installed_history() { runtime().installed_histories += 1; }

void remove_installed_history()
{
    if (ModelRuntime* rt = runtime_if_alive(); rt && rt->installed_histories > 0)
        rt->installed_histories -= 1;
}

std::optional<StaticText> current_transaction_label() { return runtime().transaction_label; }

std::optional<StaticText> exchange_transaction_label(std::optional<StaticText> label)
{
    return std::exchange(runtime().transaction_label, label);
}

bool silent_write_active() { return runtime().silent_write; }

bool exchange_silent_write(bool active) { return std::exchange(runtime().silent_write, active); }

void remember_field_edit(const FieldPath& path, const std::function<SharedValue()>& read_start)
{
    auto edits = runtime().field_edits.borrow_mut();
    if (edits->find(path) != edits->end())
        return;
    edits->emplace(path, read_start());
}

std::optional<SharedValue> take_field_edit(const FieldPath& path)
{
    std::optional<SharedValue> taken;
    {
        auto edits = runtime().field_edits.borrow_mut();
        auto found = edits->find(path);
        if (found == edits->end())
            return std::nullopt;
        taken = std::move(found->second);
        edits->erase(found);
    }
    return taken;
}

bool has_field_edit(const FieldPath& path)
{
    auto edits = runtime().field_edits.borrow();
    return edits->find(path) != edits->end();
}

}
