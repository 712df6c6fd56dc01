#pragma once

#include <string_view>

// The node of a backend's own pull-to-refresh control: it holds the scrollable content and shows
// the refreshing state it is given.
namespace zub::spec {

inline constexpr std::string_view PULL_REFRESH_KIND = "zub.piece.pullrefresh";

// "zub.piece.pullrefresh": whether the control shows a refresh in progress when it is created.
struct PullRefreshProps {
    bool refreshing { false };
};

// The refreshing state changed.
struct PullRefreshUpdate {
    bool refreshing { false };
    friend bool operator==(const PullRefreshUpdate&, const PullRefreshUpdate&) = default;
};

}
