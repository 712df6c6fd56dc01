#include <vitrello/lifecycle_logging.hpp>

#include <mutex>

#include <zub/core/windows/lifecycle.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello {

using zub::core::LifecyclePhase;

LastLifecyclePhase last_lifecycle_phase()
{
    return zub::reactive::root_state<LastLifecyclePhase>([] {
        return LastLifecyclePhase { zub::reactive::Signal<std::string>::create(std::string(NO_PHASE_YET)) };
    });
}

void lifecycle_log_hook(LifecyclePhase phase)
{
    zub::log::info("zubapp", "lifecycle: {}", phase);
    last_lifecycle_phase().name.set(std::string(zub::core::lifecycle_phase_name(phase)));
}

void register_lifecycle_logging()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        // DidExit gets no hook: nothing of the application runs after WillTerminate. The
        // background and memory-warning phases never reach a desktop application.
        for (LifecyclePhase phase :
            { LifecyclePhase::WillLaunch, LifecyclePhase::DidLaunch, LifecyclePhase::DidBecomeActive,
                LifecyclePhase::WillResignActive, LifecyclePhase::WillTerminate })
            zub::core::on_lifecycle(phase, [phase] { lifecycle_log_hook(phase); });
    });
}

}
