#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <vitrello/routes.hpp>
#include <zub/localization/localized_string.hpp>
#include <zub/pieces/piece.hpp>

// The application's destinations: every page of the gallery with its route id, its sidebar title,
// its builder, its sidebar section and its fixed page number. The sidebar, the start page's route
// and the per-section statistics all read this one list.
namespace vitrello {

// The sidebar sections, in their fixed order.
enum class Group : uint8_t {
    Overview = 0,
    Controls = 1,
    Layout = 2,
    Navigation = 3,
    Data = 4,
    Graphics = 5,
    Platform = 6,
    App = 7,
};

// The section's header message ("group_overview" … "group_app").
zub::localization::LocalizedString group_header(Group group);
// The header of the starred section shown above the groups.
zub::localization::LocalizedString starred_header();

struct Destination {
    // The route id (static text); most equal the title key, not all ("info" is the feedback page).
    std::string_view id;
    zub::localization::LocalizedString (*title)();
    zub::pieces::BoxedPiece (*build)();
    Group group;
    // The page number, unique over the registry and independent of the row's position.
    uint8_t ordinal;

    Route route() const { return *Route::from_number(ordinal); }
    bool operator==(const Destination&) const = default;
};

// The registry, built afresh on every call: the rows in sidebar order, without the push and camera
// pages, without Toolbars where the backend has no toolbar, and with Settings as a page of its own
// where the backend has no application menu to open it from.
std::vector<Destination> app_pages();
// The row with that page number; none when the registry has none.
std::optional<Destination> destination_of(Route route);

// The settings surface shown as a page (the Settings row's builder).
zub::pieces::BoxedPiece settings_page();

}
