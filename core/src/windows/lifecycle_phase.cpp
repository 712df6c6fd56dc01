#include <zub/core/windows/lifecycle_phase.hpp>

#include <zub/reactive/log.hpp>

namespace zub::core {

std::string_view lifecycle_phase_name(LifecyclePhase phase)
{
    switch (phase) {
    case LifecyclePhase::WillLaunch:
        return "WillLaunch";
    case LifecyclePhase::DidLaunch:
        return "DidLaunch";
    case LifecyclePhase::DidBecomeActive:
        return "DidBecomeActive";
    case LifecyclePhase::WillResignActive:
        return "WillResignActive";
    case LifecyclePhase::WillEnterForeground:
        return "WillEnterForeground";
    case LifecyclePhase::DidEnterBackground:
        return "DidEnterBackground";
    case LifecyclePhase::DidReceiveMemoryWarning:
        return "DidReceiveMemoryWarning";
    case LifecyclePhase::WillTerminate:
        return "WillTerminate";
    case LifecyclePhase::DidExit:
        return "DidExit";
    }
    // Only a value cast from an out-of-range byte gets here.
    return "Unknown";
}

std::optional<LifecyclePhase> lifecycle_phase_from_value(uint8_t value)
{
    if (value > static_cast<uint8_t>(LifecyclePhase::DidExit))
        return std::nullopt;
    return static_cast<LifecyclePhase>(value);
}

bool lifecycle_phase_delivered_without_tree(LifecyclePhase phase)
{
    return phase != LifecyclePhase::WillEnterForeground && phase != LifecyclePhase::DidEnterBackground
        && phase != LifecyclePhase::DidReceiveMemoryWarning;
}

void check_lifecycle_supported(LifecyclePhase phase)
{
    if (lifecycle_phase_delivered_without_tree(phase))
        return;
    // The phases already warned about on this thread, one bit per phase value.
    thread_local uint16_t warned = 0;
    const auto bit = static_cast<uint16_t>(1u << static_cast<uint8_t>(phase));
    if (warned & bit)
        return;
    warned |= bit;
    log::warn("zub_core::lifecycle",
        "an `on_lifecycle({})` handler was registered, but this backend never delivers that phase, so it "
        "will not "
        "run. Guard it with `zub::lifecycle_supported(..)` or a `zub::require_lifecycle!(..)` compile-time "
        "check "
        "(docs/lifecycle.md).",
        phase);
}

std::ostream& operator<<(std::ostream& out, LifecyclePhase phase)
{
    return out << lifecycle_phase_name(phase);
}

}
