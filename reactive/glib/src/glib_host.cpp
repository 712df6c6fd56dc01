#include <zub/reactive/glib_host.hpp>

#include <zub/reactive/drain.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>

#include <glib.h>

#include <atomic>
#include <cstdlib>

namespace zub::reactive::glib {

namespace {

    std::atomic<DeferHook> g_defer_hook { nullptr };

    gboolean run_source(gpointer data)
    {
        auto* slot = static_cast<MainJob*>(data);
        MainJob job = std::move(*slot);
        try {
            run_now_or_defer(std::move(job));
        } catch (...) {
            // A failure cannot unwind through GLib.
            zub::log::error("zub_reactive", "a failure escaped a main-thread job: {}",
                zub::panic_message(std::current_exception()));
            std::abort();
        }
        return G_SOURCE_REMOVE;
    }

    void destroy_slot(gpointer data) { delete static_cast<MainJob*>(data); }

}

void post_idle(MainJob job)
{
    g_idle_add_full(G_PRIORITY_DEFAULT, run_source, new MainJob(std::move(job)), destroy_slot);
}

void post_timeout(uint32_t delay_ms, MainJob job)
{
    g_timeout_add_full(G_PRIORITY_DEFAULT, delay_ms, run_source, new MainJob(std::move(job)), destroy_slot);
}

bool install_defer_hook(DeferHook hook)
{
    DeferHook expected = nullptr;
    return g_defer_hook.compare_exchange_strong(expected, hook);
}

void run_guarded(MainJob& job)
{
    try {
        job.run();
    } catch (...) {
        zub::log::error("zub_reactive",
            "a posted main-thread task panicked and was contained — the app continues, but reactive/UI state "
            "may be "
            "inconsistent until the next interaction. Cause: {}",
            zub::panic_message(std::current_exception()));
        if (RecoveryFn recovery = recovery_function())
            recovery();
    }
}

void run_now_or_defer(MainJob job)
{
    if (DeferHook hook = g_defer_hook.load(std::memory_order_acquire)) {
        hook(std::move(job));
        return;
    }
    run_guarded(job);
}

void install_host()
{
    install_main_poster([](MainJob job) { post_idle(std::move(job)); });
    install_delayed_poster([](uint32_t delay_ms, MainJob job) { post_timeout(delay_ms, std::move(job)); });
    install_flush_scheduler([] { post_idle(MainJob([] { drain_effects(); })); });
    install_recovery_function(&reset_after_panic);
}

}
