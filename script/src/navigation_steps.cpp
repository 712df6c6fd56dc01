// The verbs that drive navigation by route, the dialog mode and the responsive size classes.

#include <zub/core/dialogs/present.hpp>
#include <zub/core/environment/ambient.hpp>
#include <zub/core/environment/urls.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>

#include "step_support.hpp"
#include "steps.hpp"

namespace zub::script::steps {

namespace {

    constexpr std::string_view WIDTH_NAMES[] = { "Compact", "Medium", "Expanded", "Large", "ExtraLarge" };

    bool transitions_settled()
    {
        return core::with_tree([](core::NativeTree& tree) { return tree.transitions_settled(); });
    }

    // The width class of a window this wide, by the breakpoints 600, 840, 1200 and 1600.
    uint8_t width_class_for(double width)
    {
        if (width >= 1600)
            return 4;
        if (width >= 1200)
            return 3;
        if (width >= 840)
            return 2;
        if (width >= 600)
            return 1;
        return 0;
    }

}

Reply deep_link(const Step::DeepLink& step)
{
    reactive::drain_effects();
    size_t scheme = step.url.find("://");
    std::string route = scheme == std::string::npos ? step.url : step.url.substr(scheme + 3);
    if (!core::navigate(route))
        return failure("no route for " + q(step.url), true);
    reactive::drain_effects();
    return Reply::success();
}

Reply open_url(const Step::OpenUrl& step)
{
    core::post_open_url(step.url);
    return Reply::success();
}

Reply navigate(const Step::Navigate& step)
{
    reactive::drain_effects();
    if (!core::navigate(step.route))
        return failure("no route " + q(step.route), true);
    reactive::drain_effects();
    return Reply::success();
}

Reply nav_back(const Step::NavBack& step)
{
    if (step.native) {
        if (!transitions_settled())
            return failure("ui transitions still settling", true);
        if (core::with_tree([](core::NativeTree& tree) { return tree.navigate_back(); }))
            return Reply::success();
    } else if (core::navigate_back()) {
        reactive::drain_effects();
        return Reply::success();
    }
    std::optional<core::SizeClasses> classes = core::ambient_value();
    if (classes && classes->width != core::WindowSizeClass::Compact)
        return Reply::success();
    return failure("nothing to pop", true);
}

Reply assert_route(const Step::AssertRoute& step)
{
    std::optional<std::string> current = core::current_route();
    if (current && *current == step.route)
        return Reply::success();
    return failure("expected route " + q(step.route) + ", current " + option_text(current), true);
}

Reply dialog_mode(const Step::DialogMode& step)
{
    auto mode
        = step.mode == PresentationMode::Scripted ? core::DialogMode::Scripted : core::DialogMode::Native;
    auto set = core::set_dialog_mode(mode);
    if (!set.is_ok())
        return failure(set.error(), false);
    return Reply::success();
}

Reply size_class(const Step::SizeClass& step)
{
    if (step.width == "auto") {
        core::clear_forced_size_classes();
        reactive::drain_effects();
        return Reply::success();
    }
    std::optional<uint8_t> width = width_class(step.width);
    if (!width)
        return failure("size_class: unknown width " + q(step.width)
                + " (auto|compact|medium|expanded|large|extra-large)",
            false);
    uint8_t height = 2;
    if (step.height) {
        std::optional<uint8_t> named = height_class(*step.height);
        if (!named)
            return failure(
                "size_class: unknown height " + q(*step.height) + " (compact|medium|expanded)", false);
        height = *named;
    }
    core::force_size_classes(core::WindowSizeClass(*width), core::WindowSizeClass(height));
    reactive::drain_effects();
    return Reply::success();
}

Reply resize(const Step::Resize& step)
{
    if (!transitions_settled())
        return failure("ui transitions still settling", true);
    core::clear_forced_size_classes();
    reactive::drain_effects();
    if (!step.width || !step.height)
        return Reply::success();
    uint8_t expected = width_class_for(*step.width);
    std::optional<core::SizeClasses> classes = core::ambient_value();
    if (classes && uint8_t(classes->width) == expected)
        return Reply::success();
    std::optional<std::string> actual;
    if (classes && uint8_t(classes->width) < 5)
        actual = std::string(WIDTH_NAMES[uint8_t(classes->width)]);
    return failure("resize to " + number_text(*step.width) + "x" + number_text(*step.height) + " wants width "
            + std::string(WIDTH_NAMES[expected]) + ", window reports "
            + (actual ? "Some(" + *actual + ")" : std::string("None"))
            + " (a width within a few points of a breakpoint can fall the other side of it once safe-area "
              "insets come out — aim for mid-bucket)",
        true);
}

}
