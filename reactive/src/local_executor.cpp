#include <zub/reactive/local_executor.hpp>

#include <zub/reactive/host.hpp>

#include <memory>
#include <unordered_map>

namespace zub::reactive {

namespace {

    struct Entry {
        LocalTask task;
        Waker waker;
        bool polling { false };
        bool cancelled { false };
    };

    struct TaskTable {
        std::unordered_map<uint64_t, std::unique_ptr<Entry>> entries;
        uint64_t next_id { 0 };
        bool closed { false };
    };

    TaskTable& table()
    {
        thread_local TaskTable t_table;
        return t_table;
    }

    // Takes the entry out of the table; the caller destroys it (and the task's frame) afterwards.
    std::unique_ptr<Entry> take(uint64_t id)
    {
        auto& entries = table().entries;
        auto found = entries.find(id);
        if (found == entries.end())
            return nullptr;
        std::unique_ptr<Entry> entry = std::move(found->second);
        entries.erase(found);
        return entry;
    }

    // One poll of the entry with that id; the task leaves the table when it finished or was
    // cancelled meanwhile.
    void poll_entry(uint64_t id)
    {
        auto& entries = table().entries;
        auto found = entries.find(id);
        if (found == entries.end())
            return;
        Entry* entry = found->second.get();
        if (entry->polling || entry->cancelled)
            return;
        entry->polling = true;
        bool finished;
        try {
            finished = entry->task.poll(entry->waker);
        } catch (...) {
            entry->polling = false;
            std::unique_ptr<Entry> failed = take(id);
            failed.reset();
            throw;
        }
        entry->polling = false;
        if (finished || entry->cancelled) {
            std::unique_ptr<Entry> gone = take(id);
            gone.reset();
        }
    }

    class IdHandle final : public TaskHandle::Impl {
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

}

uint64_t spawn_task(LocalTask task)
{
    TaskTable& tasks = table();
    if (tasks.closed)
        return 0; // `task` is destroyed unpolled
    uint64_t id = ++tasks.next_id;
    auto entry = std::make_unique<Entry>();
    entry->task = std::move(task);
    entry->waker = Waker([id] { post_to_main([id] { poll_task(id); }); });
    tasks.entries.emplace(id, std::move(entry));
    poll_entry(id);
    return id;
}

void poll_task(uint64_t id) { poll_entry(id); }

void cancel_task(uint64_t id)
{
    auto& entries = table().entries;
    auto found = entries.find(id);
    if (found == entries.end())
        return;
    if (found->second->polling) {
        found->second->cancelled = true; // destroyed when its poll returns
        return;
    }
    std::unique_ptr<Entry> gone = take(id);
    gone.reset();
}

void close_task_table()
{
    TaskTable& tasks = table();
    tasks.closed = true;
    auto entries = std::move(tasks.entries);
    tasks.entries.clear();
    entries.clear();
}

size_t task_count() { return table().entries.size(); }

TaskHandle spawn_task_handle(LocalTask task)
{
    uint64_t id = spawn_task(std::move(task));
    return TaskHandle(std::make_unique<IdHandle>(id));
}

}
