#include <zub/reactive/named_thread.hpp>

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <new>
#include <system_error>
#include <thread>

namespace zub::reactive {

ThreadStart start_named_thread(const char* name, std::function<void()> body)
{
    try {
        std::thread thread([name, body = std::move(body)] {
            pthread_setname_np(pthread_self(), name);
            body();
        });
        thread.detach();
        return {};
    } catch (const std::system_error& refused) {
        return Err { ThreadStartError { refused.code().value(), refused.code().message() } };
    } catch (const std::bad_alloc&) {
        return Err { ThreadStartError { ENOMEM, std::generic_category().message(ENOMEM) } };
    }
}

std::optional<unsigned> available_parallelism()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return std::nullopt;
    int count = CPU_COUNT(&set);
    if (count <= 0)
        return std::nullopt;
    return static_cast<unsigned>(count);
}

}
