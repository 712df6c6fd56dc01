#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace zub::core {

// The phases of the application's life. The values travel in lifecycle events as one byte, so they
// are fixed; the names are the ones messages print ("lifecycle: WillLaunch").
enum class LifecyclePhase : uint8_t {
    WillLaunch = 0,
    DidLaunch = 1,
    DidBecomeActive = 2,
    WillResignActive = 3,
    WillEnterForeground = 4,
    DidEnterBackground = 5,
    DidReceiveMemoryWarning = 6,
    WillTerminate = 7,
    DidExit = 8,
};

inline constexpr LifecyclePhase all_lifecycle_phases[] = {
    LifecyclePhase::WillLaunch,
    LifecyclePhase::DidLaunch,
    LifecyclePhase::DidBecomeActive,
    LifecyclePhase::WillResignActive,
    LifecyclePhase::WillEnterForeground,
    LifecyclePhase::DidEnterBackground,
    LifecyclePhase::DidReceiveMemoryWarning,
    LifecyclePhase::WillTerminate,
    LifecyclePhase::DidExit,
};

// The phase's name as messages print it.
std::string_view lifecycle_phase_name(LifecyclePhase phase);

// The phase a byte of a lifecycle event stands for; none for values above 8.
std::optional<LifecyclePhase> lifecycle_phase_from_value(uint8_t value);

// Whether the phase counts as delivered when no tree can be asked: every phase except
// WillEnterForeground, DidEnterBackground and DidReceiveMemoryWarning, which a desktop never sees.
bool lifecycle_phase_delivered_without_tree(LifecyclePhase phase);

// Warns once per phase and thread, at Warn with target zub_core::lifecycle, that hooks registered
// for a phase the backend never delivers will not run. Called after each hook registration.
// (Both backends here deliver exactly the phases that lifecycle_phase_delivered_without_tree names.)
void check_lifecycle_supported(LifecyclePhase phase);

// Prints the name, so that zub::format("lifecycle: {}", phase) reads "lifecycle: DidLaunch".
std::ostream& operator<<(std::ostream& out, LifecyclePhase phase);

}
