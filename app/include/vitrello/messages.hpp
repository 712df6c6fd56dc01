#pragma once

// The application's message constructors. Code never holds display text: it holds the
// LocalizedString a constructor named after the message's key returns, and a piece resolves it in
// the current locale. Messages without variables have generated constructors (plain_messages.hpp);
// those below take the message's variables, in the alphabetical order of their names. Integer
// parameters reach the formatter as numbers (locale digits, plural rules); text parameters are
// shown as given.

#include <cstdint>
#include <string>
#include <string_view>

#include <vitrello/plain_messages.hpp>
#include <zub/localization/localized_string.hpp>

namespace vitrello::msg {

using zub::localization::LocalizedString;

LocalizedString net_totals(std::string active, std::string failed, std::string received, std::string sent);
LocalizedString net_average(std::string download, std::string upload);
LocalizedString map_readout(int64_t bearing, std::string lat, std::string lng, std::string reason,
    std::string_view status, std::string zoom);
LocalizedString map_tap_marker(std::string_view sight);
LocalizedString map_tap_feature(std::string layer, std::string name);
LocalizedString images_pixels(std::string height, std::string width);
LocalizedString signin_tokens(std::string refresh, std::string scope, std::string secs);
LocalizedString signin_signed_in(std::string email, std::string name, std::string sub);
LocalizedString text_scale_of(std::string scale, std::string style);
LocalizedString sensor_reading(std::string unit, std::string x, std::string y, std::string z);
LocalizedString sensor_reading(std::string unit, std::string_view x, std::string_view y, std::string_view z);
LocalizedString battery_reading(std::string percent, std::string state);
LocalizedString deviceinfo_system(std::string name, std::string version);
LocalizedString tree_move(int64_t index, std::string name, std::string parent);
LocalizedString tree_move_append(std::string name, std::string parent);
LocalizedString camera_photo_size(int64_t height, std::string name, int64_t width);
LocalizedString textareas_inspector(int64_t end, std::string marks, std::string scale, int64_t start);
LocalizedString physics_gravity_named(std::string body, std::string value);
LocalizedString canvas_interaction_readout(std::string hover, std::string tap, int64_t trail);
LocalizedString frame_fps(std::string avg, std::string max, std::string min);
LocalizedString net_error(std::string error);

}
