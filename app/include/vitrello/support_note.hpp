#pragma once

#include <optional>

#include <zub/core/environment/native_support.hpp>
#include <zub/device_info/device_info.hpp>
#include <zub/localization/localized_string.hpp>
#include <zub/pieces/piece.hpp>

// Notes and readouts many pages share.
namespace vitrello {

// The note a page shows above a demonstration this platform performs only in part: none for
// native support; "support_emulated_here" in amber (240, 166, 76) when emulated,
// "support_missing_here" in coral (232, 106, 60) when missing. The label (element id
// "support_warning") is drawn in the tint, on the tint at opacity 0.14, inset 10, corners 8.
std::optional<zub::pieces::BoxedPiece> support_note(zub::core::Support support);
// The note, or an empty piece for native support.
zub::pieces::BoxedPiece support_note_or_empty(zub::core::Support support);

// The battery line: "battery_reading_absent" without a battery, else "battery_reading" with the
// level in percent ("?" when it cannot be read) and the state's name.
zub::localization::LocalizedString battery_text(const std::optional<zub::device_info::Battery>& battery);
// battery_text of this machine's battery.
zub::localization::LocalizedString battery_text();

}
