#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/borrow_cell.hpp>

namespace zub::core {

// The thread's navigation registrations and the routing state that outlives one navigation. Each
// field is its own borrow-guarded cell, borrowed only to copy or edit; no borrow is held while an
// entry's operation runs.
struct NavRegistry {
    BorrowCell<std::vector<std::pair<uint64_t, NavStackRef>>> stacks;
    BorrowCell<std::vector<std::pair<uint64_t, NavStackRef>>> route_handlers;
    BorrowCell<std::vector<std::pair<uint64_t, BackHandlerRef>>> back_handlers;
    BorrowCell<std::vector<std::string>> pending_segments;
    BorrowCell<std::string> last_published_route;
    // Replaced whole by every navigate, never edited, so a reader's copy stays consistent.
    BorrowCell<std::shared_ptr<const QueryPairs>> current_query;
    BorrowCell<std::shared_ptr<NavStateStore>> store;
    BorrowCell<std::optional<RouteObserver>> route_observer;
    // One counter for stacks, route handlers and back handlers.
    uint64_t next_id { 1 };
    // Whether the native window was last told to capture back requests.
    bool back_capture { false };
};

// The calling thread's registry (part of its core state).
NavRegistry& nav_registry();

}
