#pragma once

#include <functional>
#include <optional>

namespace zub::reactive {

// Starts a detached thread with the platform's default stack size that names itself `name`
// (at most 15 characters, so tools and /proc show it whole) and runs `body`. Returns false when
// the thread could not be started; `body` is then destroyed unrun.
bool start_named_thread(const char* name, std::function<void()> body);

// How threads of a process-wide service are started; tests substitute one that fails.
using ThreadStarter = std::function<bool(const char* name, std::function<void()> body)>;

// The number of CPUs this thread may run on (its affinity mask), or nullopt when the platform
// cannot tell.
std::optional<unsigned> available_parallelism();

}
