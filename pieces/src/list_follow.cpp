#include <zub/pieces/list_follow.hpp>

#include <limits>

namespace zub::pieces {

void ListFollow::reset()
{
    auto_scrolling = false;
    last_distance = std::numeric_limits<double>::infinity();
}

bool ListFollow::report(double distance, bool notices, bool has_rows)
{
    if (follow_end && *follow_end >= distance) {
        auto_scrolling = false;
        last_distance = distance;
    } else if (!auto_scrolling) {
        // Reports from outside the follow distance while our own scroll to the end runs are
        // the scroll's way there, not the user leaving the end.
        last_distance = distance;
    }
    if (!notices)
        return false;
    if (distance > end_threshold) {
        end_armed = true;
        return false;
    }
    if (!has_rows || !end_armed)
        return false;
    end_armed = false;
    return true;
}

}
