#include <utility>

#include <zub/core/runtime/native_event.hpp>

namespace zub::core {

NativeEvent NativeEvent::tap() { return { EventKind::Tap, payload::None {} }; }

NativeEvent NativeEvent::text_changed(std::string text)
{
    return { EventKind::TextChanged, payload::Text { std::move(text) } };
}

NativeEvent NativeEvent::submitted() { return { EventKind::Submitted, payload::None {} }; }

NativeEvent NativeEvent::toggled(bool on) { return { EventKind::Toggled, payload::Byte { uint8_t(on) } }; }

NativeEvent NativeEvent::value_changed(double value)
{
    return { EventKind::ValueChanged, payload::Real { value } };
}

NativeEvent NativeEvent::selected(int64_t index)
{
    return { EventKind::Selected, payload::Signed { index } };
}

NativeEvent NativeEvent::focus(bool focused)
{
    return { EventKind::Focus, payload::Byte { uint8_t(focused) } };
}

NativeEvent NativeEvent::tap_at(double x, double y) { return { EventKind::TapAt, payload::Point { x, y } }; }

NativeEvent NativeEvent::press(double x, double y, bool down)
{
    return { EventKind::Press, payload::PointByte { x, y, uint8_t(down) } };
}

NativeEvent NativeEvent::hover(double x, double y, uint8_t phase)
{
    return { EventKind::Hover, payload::PointByte { x, y, phase } };
}

NativeEvent NativeEvent::drag(double x, double y, double dx, double dy, uint8_t phase)
{
    return { EventKind::Drag, payload::Drag { x, y, dx, dy, phase } };
}

NativeEvent NativeEvent::context_menu_request(double x, double y, double panel_x, double panel_y)
{
    return { EventKind::ContextMenuRequest, payload::Reals4 { x, y, panel_x, panel_y } };
}

NativeEvent NativeEvent::dismissed() { return { EventKind::Dismissed, payload::None {} }; }

NativeEvent NativeEvent::system_back() { return { EventKind::SystemBack, payload::None {} }; }

NativeEvent NativeEvent::resized(double width, double height)
{
    return { EventKind::Resized, payload::Point { width, height } };
}

NativeEvent NativeEvent::named(std::string name, std::string detail, double value)
{
    return { EventKind::Named, payload::Named { std::move(name), std::move(detail), value } };
}

NativeEvent NativeEvent::menu_action(uint64_t id)
{
    return { EventKind::MenuAction, payload::Unsigned { id } };
}

NativeEvent NativeEvent::lifecycle(uint8_t phase)
{
    return { EventKind::Lifecycle, payload::Byte { phase } };
}

NativeEvent NativeEvent::input_kind(uint8_t kind) { return { EventKind::InputKind, payload::Byte { kind } }; }

NativeEvent NativeEvent::close_requested() { return { EventKind::CloseRequested, payload::None {} }; }

uint8_t NativeEvent::byte() const
{
    if (auto b = as<payload::Byte>())
        return b->value;
    if (auto p = as<payload::PointByte>())
        return p->value;
    return 0;
}

}
