#include <vitrello/toolbar_state.hpp>

namespace vitrello {

using zub::core::ColorScheme;

ToolbarState ToolbarState::create()
{
    using zub::reactive::Signal;
    return ToolbarState {
        Signal<std::string>::create(std::string()),
        Signal<bool>::create(false),
        Signal<int64_t>::create(0),
        Signal<bool>::create(false),
        Signal<bool>::create(true),
        Signal<std::string>::create(std::string()),
        Signal<ColorScheme>::create(ColorScheme::System),
    };
}

uint64_t appearance_segment(ColorScheme scheme)
{
    switch (scheme) {
    case ColorScheme::Light:
        return 0;
    case ColorScheme::System:
        break;
    case ColorScheme::Dark:
        return 2;
    }
    return 1;
}

std::optional<ColorScheme> appearance_of_segment(uint64_t index)
{
    switch (index) {
    case 0:
        return ColorScheme::Light;
    case 1:
        return ColorScheme::System;
    case 2:
        return ColorScheme::Dark;
    default:
        return std::nullopt;
    }
}

}
