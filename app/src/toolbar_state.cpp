#include <vitrello/toolbar_state.hpp>

namespace vitrello {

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
        Signal<uint8_t>::create(1),
    };
}

}
