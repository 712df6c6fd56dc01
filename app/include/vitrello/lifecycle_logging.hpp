#pragma once

#include <string>
#include <string_view>

#include <zub/core/windows/lifecycle_phase.hpp>
#include <zub/reactive/signal.hpp>

// The application's own view of the lifecycle: every delivered phase it hooks is logged as
// "lifecycle: {Phase}" (info, target "zubapp") and remembered for the diagnostics rows.
namespace vitrello {

// What the readout shows before the hook saw any phase: a dash.
inline constexpr std::string_view NO_PHASE_YET = "\u2014";

// The name of the last phase the application's hook saw; NO_PHASE_YET before the first one. One
// signal per thread, kept on the root scope.
struct LastLifecyclePhase {
    zub::reactive::Signal<std::string> name;
};
LastLifecyclePhase last_lifecycle_phase();

// The hook run for each delivered phase: logs the line (when info is enabled) and stores the name.
void lifecycle_log_hook(zub::core::LifecyclePhase phase);

// Registers the hook, once per process, for WillLaunch, DidLaunch, DidBecomeActive,
// WillResignActive and WillTerminate; later calls do nothing.
void register_lifecycle_logging();

}
