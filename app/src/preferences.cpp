#include <vitrello/preferences.hpp>

#include <cstdlib>
#include <mutex>
#include <string_view>

#include <zub/script/recorder.hpp>

namespace vitrello {

void count_launch()
{
    static std::once_flag counted;
    std::call_once(counted, [] {
        zub::reactive::Signal<uint64_t> launches = LAUNCHES_PREFERENCE.signal();
        launches.set(launches.get_untracked() + 1);
    });
}

bool action_logging_requested(const char* value)
{
    return value == nullptr || std::string_view(value) != "0";
}

void apply_action_logging()
{
    if (!action_logging_requested(std::getenv("ZUB_LOG_ACTIONS")))
        return;
    zub::script::Recorder::ignore_prefix("scripting_");
    zub::script::Recorder::set_action_logging(true);
}

}
