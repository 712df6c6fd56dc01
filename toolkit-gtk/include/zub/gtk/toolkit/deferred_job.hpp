#pragma once

#include <functional>

// Work that must not run inside a GTK handler, size hook or tree operation (it would re-enter GTK
// layout or the core's tree) runs as a one-shot idle job after it.
namespace zub::gtk {

inline constexpr int DEFERRED_JOB_PRIORITY = 200;

// Runs `job` once from the main loop at DEFERRED_JOB_PRIORITY; a panic inside it is contained.
void defer_job(std::function<void()> job);

}
