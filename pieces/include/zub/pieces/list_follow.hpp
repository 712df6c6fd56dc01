#pragma once

#include <cstdint>
#include <optional>

// How a list follows its end and when it tells the application that the end is near: the state
// the list's scroll reports and its rows pass share.
namespace zub::pieces {

struct ListFollow {
    // Within this distance of the end the list keeps following its end; none: it never follows.
    std::optional<double> follow_end;
    // The distance from the end at or below which the end counts as reached.
    double end_threshold { 0.0 };
    // A scroll to the end that the list started is under way.
    bool auto_scrolling { false };
    std::optional<double> last_distance;
    // The end-reached notice may fire.
    bool end_armed { true };

    // Whether a change of rows scrolls the list to its end.
    bool follows() const
    {
        return follow_end && (auto_scrolling || !last_distance || *follow_end >= *last_distance);
    }
    // The list was scrolled away by something other than the user: stop following until a
    // report within the follow distance arrives.
    void reset();
    // A new number of rows re-arms the end-reached notice.
    void rows_changed() { end_armed = true; }
    // A report of the distance from the end; answers whether the end-reached notice is due now
    // (at most once per approach). `has_rows` says whether the list holds a row.
    bool report(double distance, bool notices, bool has_rows);
};

}
