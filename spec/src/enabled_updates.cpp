#include <zub/spec/node_updates.hpp>

namespace zub::spec {

std::optional<zub::core::PropsValue> enabled_update(zub::core::NodeKind kind, bool enabled)
{
    using zub::core::NodeKind;
    using zub::core::PropsValue;
    switch (kind) {
    case NodeKind::TextField:
        return PropsValue::make(TextFieldUpdate::enabled(enabled));
    case NodeKind::Button:
        return PropsValue::make(ButtonUpdate::enabled(enabled));
    case NodeKind::Toggle:
        return PropsValue::make(ToggleUpdate::enabled(enabled));
    case NodeKind::Slider:
        return PropsValue::make(SliderUpdate::enabled(enabled));
    case NodeKind::Picker:
        return PropsValue::make(PickerChange::set_enabled(enabled));
    default:
        return std::nullopt;
    }
}

void install_enabled_updates() { zub::core::set_enabled_patch_provider(&enabled_update); }

}
