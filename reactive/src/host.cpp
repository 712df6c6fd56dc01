#include <zub/reactive/host.hpp>

#include <zub/reactive/panic.hpp>
#include <zub/reactive/runtime.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace zub::reactive {

namespace {

    // Set-once cells: written once at launch, read without locking afterwards; never freed.
    std::atomic<MainPoster*> g_main_poster { nullptr };
    std::atomic<DelayedPoster*> g_delayed_poster { nullptr };

    template <class Poster> void install_once(std::atomic<Poster*>& cell, Poster poster)
    {
        auto* candidate = new Poster(std::move(poster));
        Poster* expected = nullptr;
        if (!cell.compare_exchange_strong(expected, candidate, std::memory_order_acq_rel))
            delete candidate; // the first poster stays; the second is destroyed uncalled
    }

    struct Entry {
        MainJob job;
        uint64_t id;
        std::thread::id thread;
        std::chrono::steady_clock::time_point deadline;
    };

    struct Registry {
        std::mutex mutex;
        std::vector<Entry> entries;
        uint64_t next_id { 0 };
    };

    Registry& registry()
    {
        static Registry* instance = new Registry(); // process-wide, never destroyed
        return *instance;
    }

    std::chrono::steady_clock::time_point deadline_of(const DelayedTicket& ticket)
    {
        auto since_epoch
            = std::chrono::seconds(ticket.deadline_seconds) + std::chrono::nanoseconds(ticket.deadline_nanos);
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(since_epoch));
    }

}

void install_main_poster(MainPoster poster) { install_once(g_main_poster, std::move(poster)); }

void install_delayed_poster(DelayedPoster poster) { install_once(g_delayed_poster, std::move(poster)); }

bool main_poster_installed() { return g_main_poster.load(std::memory_order_acquire) != nullptr; }

void install_flush_scheduler(std::function<void()> scheduler)
{
    FlushScheduler shared;
    if (scheduler)
        shared = std::make_shared<const std::function<void()>>(std::move(scheduler));
    FlushScheduler call_now;
    {
        Borrow rt;
        FlushScheduler old = std::exchange(rt->flush_scheduler, shared);
        // A write made while no scheduler existed left the flag up with nobody asked to drain its
        // effects: arrange that drain now instead of waiting for some later batch.
        if (rt->flush_scheduled && !rt->draining && !old)
            call_now = shared;
        rt->retire(OnceFn([old = std::move(old)] {}));
    }
    if (call_now)
        (*call_now)();
}

void install_spawner(Spawner spawner)
{
    std::shared_ptr<void> shared;
    if (spawner)
        shared = std::make_shared<Spawner>(std::move(spawner));
    Borrow rt;
    std::shared_ptr<void> old = std::exchange(rt->spawner, std::move(shared));
    rt->retire(OnceFn([old = std::move(old)] {}));
}

void post_job_to_main(MainJob job)
{
    MainPoster* poster = g_main_poster.load(std::memory_order_acquire);
    if (!poster) {
        job = MainJob();
        zub::panic("zub-reactive: no main poster installed (backend not started)");
    }
    (*poster)(std::move(job));
}

void post_job_delayed(uint32_t delay_ms, MainJob job)
{
    DelayedPoster* poster = g_delayed_poster.load(std::memory_order_acquire);
    if (!poster) {
        job = MainJob();
        zub::panic("zub-reactive: no delayed poster installed (backend not started)");
    }
    DelayedTicket ticket = DeferredJobRegistry::register_job(delay_ms, std::move(job));
    (*poster)(delay_ms, MainJob([ticket] { DeferredJobRegistry::run_due(ticket); }));
}

TaskHandle spawn_local(LocalTask task)
{
    std::shared_ptr<void> spawner;
    {
        Borrow rt;
        spawner = rt->spawner;
    }
    if (!spawner)
        zub::panic("zub-reactive: no spawner installed (backend not started)"); // `task` unwinds away
    return (*static_cast<Spawner*>(spawner.get()))(std::move(task));
}

DelayedTicket DeferredJobRegistry::register_job(uint32_t delay_ms, MainJob job)
{
    return register_job_from(std::chrono::steady_clock::now(), delay_ms, std::move(job));
}

DelayedTicket DeferredJobRegistry::register_job_from(
    std::chrono::steady_clock::time_point now, uint32_t delay_ms, MainJob job)
{
    auto deadline = now + std::chrono::milliseconds(delay_ms);
    auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    DelayedTicket ticket {};
    ticket.deadline_seconds = uint64_t(since_epoch.count() / 1'000'000'000);
    ticket.deadline_nanos = uint32_t(since_epoch.count() % 1'000'000'000);
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    ticket.id = reg.next_id++;
    reg.entries.push_back(
        Entry { std::move(job), ticket.id, std::this_thread::get_id(), deadline_of(ticket) });
    return ticket;
}

void DeferredJobRegistry::run_due(const DelayedTicket& ticket)
{
    auto limit = std::max(std::chrono::steady_clock::now(), deadline_of(ticket));
    auto me = std::this_thread::get_id();
    Registry& reg = registry();
    for (;;) {
        MainJob job;
        {
            std::lock_guard lock(reg.mutex);
            size_t best = reg.entries.size();
            for (size_t i = 0; i < reg.entries.size(); ++i) {
                const Entry& entry = reg.entries[i];
                bool matches = entry.id == ticket.id || (entry.thread == me && entry.deadline <= limit);
                if (!matches)
                    continue;
                if (best == reg.entries.size() || entry.deadline < reg.entries[best].deadline
                    || (entry.deadline == reg.entries[best].deadline && entry.id < reg.entries[best].id))
                    best = i;
            }
            if (best == reg.entries.size())
                return;
            job = std::move(reg.entries[best].job);
            if (best + 1 != reg.entries.size())
                reg.entries[best] = std::move(reg.entries.back());
            reg.entries.pop_back();
        }
        job.run(); // outside the lock; a failure propagates, the other due entries stay registered
    }
}

size_t DeferredJobRegistry::waiting()
{
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    return reg.entries.size();
}

}
