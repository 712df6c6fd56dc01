#include <zub/gtk/toolkit/deferred_job.hpp>

#include <glib.h>

#include <zub/process/ffi_guard.hpp>

namespace zub::gtk {

void defer_job(std::function<void()> job)
{
    g_idle_add_full(
        DEFERRED_JOB_PRIORITY,
        [](gpointer data) -> gboolean {
            zub::process::ffi_guard([&] { (*static_cast<std::function<void()>*>(data))(); });
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(job)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}
