#include <zub/core/lifecycle_phase.hpp>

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

std::ostream& operator<<(std::ostream& out, LifecyclePhase phase) { return out << lifecycle_phase_name(phase); }

}
