#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Share requests: the platform's share sheet for a text, with extra actions of the application.
namespace zub::core {

// One extra action of a share request: its title, a symbol byte the sheet may show, and what runs
// when the user picks it.
struct ShareAction {
    std::string title;
    uint8_t symbol { 0 };
    std::function<void()> handler;
};

// Presents the share sheet for `text` with `title` (its subject) and the extra actions in order,
// pointing at the element that carries the anchor id (none, or an id no element carries: no
// anchor). The actions of the previous request are forgotten first; each new one is registered as
// a menu action and lives until the next request. Answers the backend's code: 0 when no sheet was
// shown.
uint32_t present_share(
    std::string title, std::string text, std::vector<ShareAction> actions, std::optional<std::string> anchor);

// The menu actions of the last share request, in order.
std::vector<uint64_t> share_action_ids();

}
