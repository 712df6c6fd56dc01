#include <vitrello/support_note.hpp>

#include <string>

#include <vitrello/messages.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>

namespace vitrello {

namespace {

    const zub::core::ElementDeclarationRegistration warning_id { { "support_warning", "zub-vitrello", "0.6.1",
        __FILE__, __LINE__ } };

    std::string_view battery_state_name(zub::device_info::BatteryState state)
    {
        using zub::device_info::BatteryState;
        switch (state) {
        case BatteryState::Charging:
            return "Charging";
        case BatteryState::Discharging:
            return "Discharging";
        case BatteryState::Full:
            return "Full";
        case BatteryState::NotCharging:
            return "NotCharging";
        case BatteryState::Unknown:
            break;
        }
        return "Unknown";
    }

}

std::optional<zub::pieces::BoxedPiece> support_note(zub::core::Support support)
{
    using zub::core::Support;
    if (support == Support::Native)
        return std::nullopt;
    const bool emulated = support == Support::Emulated;
    const zub::spec::Rgba tint = emulated
        ? zub::spec::Rgba { 240.0 / 255.0, 166.0 / 255.0, 76.0 / 255.0, 1.0 }
        : zub::spec::Rgba { 232.0 / 255.0, 106.0 / 255.0, 60.0 / 255.0, 1.0 };
    zub::pieces::Label label
        = zub::pieces::Label(emulated ? msg::support_emulated_here() : msg::support_missing_here())
              .color(zub::spec::Color::rgba(tint));
    zub::pieces::Decorated text = zub::pieces::Decorated(zub::pieces::boxed(std::move(label)))
                                      .id(zub::pieces::ElementKey::declared(warning_id.declaration()));
    return zub::pieces::Decorated(std::move(text).into_piece())
        .padding(10.0)
        .fill_color(tint.red, tint.green, tint.blue, 0.14)
        .corner_radius(8.0)
        .into_piece();
}

zub::pieces::BoxedPiece support_note_or_empty(zub::core::Support support)
{
    if (std::optional<zub::pieces::BoxedPiece> note = support_note(support))
        return std::move(*note);
    return zub::pieces::empty_slot();
}

zub::localization::LocalizedString battery_text(const std::optional<zub::device_info::Battery>& battery)
{
    if (!battery)
        return msg::battery_reading_absent();
    std::optional<uint8_t> percent = zub::device_info::battery_percent(battery->level);
    return msg::battery_reading(percent ? std::to_string(*percent) + "%" : std::string("?"),
        std::string(battery_state_name(battery->state)));
}

zub::localization::LocalizedString battery_text() { return battery_text(zub::device_info::battery()); }

}
