// Platform settings read through the installed tree: reduced motion as a tracked value, the held
// modifier keys (with the override automation sets around a synthesized click) and the launcher
// badge.

#include <zub/core/environment/launch_env.hpp>

#include <optional>

#include "runtime/thread_record.hpp"
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::core {

namespace {

    struct PlatformSettings {
        // Owned by the root scope, which is never disposed while the thread runs.
        std::optional<zub::reactive::Signal<bool>> reduce_motion;
        bool modifiers_override { false };
        uint8_t modifiers { 0 };
    };

    PlatformSettings& settings() { return detail::ThreadRecord<PlatformSettings>::require(); }

}

bool reduce_motion_tracked()
{
    PlatformSettings& s = settings();
    if (!s.reduce_motion)
        s.reduce_motion
            = zub::reactive::Signal<bool>::create_in(reduce_motion(), zub::reactive::root_scope());
    return s.reduce_motion->get();
}

void apply_reduce_motion()
{
    std::optional<bool> platform
        = try_with_tree([](NativeTree& tree) { return tree.platform_reduce_motion(); });
    if (!platform)
        return;
    set_platform_reduce_motion(*platform);
    bool effective = environment_reduce_motion() || *platform;
    if (std::optional<zub::reactive::Signal<bool>> signal = settings().reduce_motion)
        signal->set_if_changed(effective);
}

void set_synthetic_modifiers(bool override_on, uint8_t modifiers)
{
    PlatformSettings& s = settings();
    s.modifiers_override = override_on;
    s.modifiers = modifiers;
}

uint8_t current_modifiers()
{
    const PlatformSettings& s = settings();
    if (s.modifiers_override)
        return s.modifiers;
    return try_with_tree([](NativeTree& tree) { return tree.current_modifier_keys(); }).value_or(0);
}

void set_launcher_badge(const LauncherBadge& badge)
{
    with_tree([&](NativeTree& tree) { tree.set_launcher_badge(badge); });
}

}
