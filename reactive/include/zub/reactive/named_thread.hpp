#pragma once

#include <functional>
#include <optional>
#include <string>

#include <zub/reactive/result.hpp>

namespace zub::reactive {

// Why the system refused a thread: its error number (ENOMEM when the closure could not be
// allocated) and its text for it, such as "Resource temporarily unavailable".
struct ThreadStartError {
    int code { 0 };
    std::string message;
};
using ThreadStart = Result<void, ThreadStartError>;

// Starts a detached thread with the platform's default stack size that names itself `name`
// (at most 15 characters, so tools and /proc show it whole) and runs `body`. Answers the system's
// error when the thread could not be started; `body` is then destroyed unrun.
ThreadStart start_named_thread(const char* name, std::function<void()> body);

// How threads of a process-wide service are started; tests substitute one that fails.
using ThreadStarter = std::function<ThreadStart(const char* name, std::function<void()> body)>;

// The number of CPUs this thread may run on (its affinity mask), or nullopt when the platform
// cannot tell.
std::optional<unsigned> available_parallelism();

}
