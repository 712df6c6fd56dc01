#include <zub/core/runtime/tasks.hpp>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "thread_record.hpp"
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/host.hpp>

namespace zub::core {

namespace {

    struct TaskEntry {
        // Empty while the task is being polled.
        std::unique_ptr<BoxedFuture> future;
    };

    struct TaskTable {
        // Ids woken while their future was out of the table for a poll; may repeat an id.
        BorrowCell<std::vector<uint64_t>> rewoken;
        BorrowCell<std::unordered_map<uint64_t, TaskEntry>> tasks;
        uint64_t next_task_id { 1 };
        bool shutting_down { false };
    };

    using Record = detail::ThreadRecord<TaskTable>;

    // Removes every occurrence of the id and says whether there was one.
    bool take_rewoken(TaskTable& table, uint64_t id)
    {
        auto list = table.rewoken.borrow_mut();
        return std::erase(*list, id) > 0;
    }

    class CancelById final : public zub::reactive::TaskHandle::Impl {
    public:
        explicit CancelById(uint64_t id)
            : m_id(id)
        {
        }
        void cancel() override { cancel_task(m_id); }
        uint64_t id() const override { return m_id; }

    private:
        uint64_t m_id;
    };

}

void TaskWaker::wake() const
{
    uint64_t task = id;
    zub::reactive::post_to_main([task] { poll_task(task); });
}

Waker TaskWaker::to_waker() const
{
    return Waker([task = *this] { task.wake(); });
}

uint64_t spawn_boxed_task(std::unique_ptr<BoxedFuture> future)
{
    TaskTable* table = Record::get();
    if (!table || table->shutting_down)
        return 0; // `future` is dropped unpolled
    uint64_t id = table->next_task_id++;
    std::unique_ptr<BoxedFuture> displaced;
    {
        auto tasks = table->tasks.borrow_mut();
        TaskEntry& entry = (*tasks)[id];
        displaced = std::exchange(entry.future, std::move(future));
    }
    displaced.reset(); // only after the counter wrapped; dropped with no borrow held
    poll_task(id);
    return id;
}

void poll_task(uint64_t id)
{
    TaskTable* table = Record::get();
    if (!table || table->shutting_down)
        return;
    std::unique_ptr<BoxedFuture> future;
    bool running = false;
    {
        auto tasks = table->tasks.borrow_mut();
        auto found = tasks->find(id);
        if (found == tasks->end())
            return; // finished or cancelled
        future = std::move(found->second.future);
        running = !future;
    }
    if (running) {
        // Its poll is further up the stack and runs again as soon as it returns.
        table->rewoken.borrow_mut()->push_back(id);
        return;
    }
    Waker waker = TaskWaker { id }.to_waker();
    for (;;) {
        bool ready;
        try {
            ready = future->poll(waker);
        } catch (...) {
            // A failed task is finished: its entry goes, so later wakes find nothing instead of
            // piling up re-wake marks for a task that can never run again.
            table->tasks.borrow_mut()->erase(id);
            take_rewoken(*table, id);
            throw; // the future is dropped while this unwinds
        }
        if (ready) {
            table->tasks.borrow_mut()->erase(id);
            take_rewoken(*table, id);
            waker = Waker();
            future.reset();
            return;
        }
        if (!take_rewoken(*table, id))
            break;
    }
    {
        auto tasks = table->tasks.borrow_mut();
        auto found = tasks->find(id);
        if (found != tasks->end()) {
            found->second.future = std::move(future);
            return;
        }
    }
    future.reset(); // cancelled (or the table torn down) during the poll
}

void cancel_task(uint64_t id)
{
    TaskTable* table = Record::get();
    if (!table)
        return;
    std::unique_ptr<BoxedFuture> future;
    {
        auto tasks = table->tasks.borrow_mut();
        auto found = tasks->find(id);
        if (found == tasks->end())
            return;
        future = std::move(found->second.future);
        tasks->erase(found);
    }
    future.reset();
}

void dismiss_presentation(uint64_t id) { cancel_task(id); }

bool task_finished(uint64_t id)
{
    TaskTable* table = Record::get();
    if (!table)
        return true;
    auto tasks = table->tasks.borrow();
    return tasks->find(id) == tasks->end();
}

void shutdown_tasks()
{
    TaskTable* table = Record::get();
    if (!table || table->shutting_down)
        return;
    table->shutting_down = true;
    std::unordered_map<uint64_t, TaskEntry> taken = table->tasks.take();
    table->rewoken.take();
    // Destructors never throw here, so dropping the futures cannot fail part-way. Each is dropped
    // with no borrow held, so a future's destructor may still cancel or test tasks.
    for (auto& [id, entry] : taken)
        entry.future.reset();
}

zub::reactive::TaskHandle spawn_task_handle(zub::LocalTask task)
{
    uint64_t id = spawn_task(std::move(task));
    return zub::reactive::TaskHandle(std::make_unique<CancelById>(id));
}

void install_task_spawner()
{
    zub::reactive::install_spawner([](zub::LocalTask task) { return spawn_task_handle(std::move(task)); });
}

}
