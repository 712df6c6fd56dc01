#pragma once

// A task table for the tests of the layers below core, which have no UI task table of their own
// (core's is the one the application installs). It stores a task under the next id (1, 2, …),
// polls it once at once, and its waker posts a poll of that id through post_to_main, so it may be
// woken from any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include <zub/reactive/host.hpp>
#include <zub/reactive/task.hpp>
#include <zub/reactive/task_handle.hpp>

namespace zub::testing {

namespace detail {

    struct TaskEntry {
        zub::reactive::LocalTask task;
        zub::Waker waker;
        bool polling { false };
        bool cancelled { false };
    };

    struct TaskTable {
        std::unordered_map<uint64_t, std::unique_ptr<TaskEntry>> entries;
        uint64_t next_id { 0 };
        bool closed { false };
    };

    inline TaskTable& task_table()
    {
        thread_local TaskTable t_table;
        return t_table;
    }

    // Takes the entry out of the table; the caller destroys it (and the task's frame) afterwards.
    inline std::unique_ptr<TaskEntry> take_task(uint64_t id)
    {
        auto& entries = task_table().entries;
        auto found = entries.find(id);
        if (found == entries.end())
            return nullptr;
        std::unique_ptr<TaskEntry> entry = std::move(found->second);
        entries.erase(found);
        return entry;
    }

}

// Polls the task with that id once (nothing when the id is gone or the task is being polled). A
// task that finished, or was cancelled during the poll, leaves the table when the poll returns;
// a failing poll removes the task and propagates.
inline void poll_task(uint64_t id)
{
    auto& entries = detail::task_table().entries;
    auto found = entries.find(id);
    if (found == entries.end())
        return;
    detail::TaskEntry* entry = found->second.get();
    if (entry->polling || entry->cancelled)
        return;
    entry->polling = true;
    bool finished;
    try {
        finished = entry->task.poll(entry->waker);
    } catch (...) {
        entry->polling = false;
        detail::take_task(id).reset();
        throw;
    }
    entry->polling = false;
    if (finished || entry->cancelled)
        detail::take_task(id).reset();
}

// Stores the task under the next id, polls it once and returns the id; after close_task_table()
// the task is destroyed unpolled and the id is 0.
inline uint64_t spawn_task(zub::reactive::LocalTask task)
{
    detail::TaskTable& tasks = detail::task_table();
    if (tasks.closed)
        return 0; // `task` is destroyed unpolled
    uint64_t id = ++tasks.next_id;
    auto entry = std::make_unique<detail::TaskEntry>();
    entry->task = std::move(task);
    entry->waker = zub::Waker([id] { zub::reactive::post_to_main([id] { poll_task(id); }); });
    tasks.entries.emplace(id, std::move(entry));
    poll_task(id);
    return id;
}

// Removes the task and destroys its future; a task that is being polled is destroyed as soon as
// its poll returns, never while its frame runs.
inline void cancel_task(uint64_t id)
{
    auto& entries = detail::task_table().entries;
    auto found = entries.find(id);
    if (found == entries.end())
        return;
    if (found->second->polling) {
        found->second->cancelled = true;
        return;
    }
    detail::take_task(id).reset();
}

// Destroys every task and refuses new ones.
inline void close_task_table()
{
    detail::TaskTable& tasks = detail::task_table();
    tasks.closed = true;
    auto entries = std::move(tasks.entries);
    tasks.entries.clear();
    entries.clear();
}

inline size_t task_count() { return detail::task_table().entries.size(); }

// The spawner for zub::reactive::install_spawner: spawn_task with a handle whose cancel is
// cancel_task(id).
inline zub::reactive::TaskHandle spawn_task_handle(zub::reactive::LocalTask task)
{
    class IdHandle final : public zub::reactive::TaskHandle::Impl {
    public:
        explicit IdHandle(uint64_t id)
            : m_id(id)
        {
        }
        void cancel() override { cancel_task(m_id); }
        uint64_t id() const override { return m_id; }

    private:
        uint64_t m_id;
    };
    uint64_t id = spawn_task(std::move(task));
    return zub::reactive::TaskHandle(std::make_unique<IdHandle>(id));
}

}
