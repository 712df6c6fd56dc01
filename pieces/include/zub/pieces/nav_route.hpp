#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/navigation/navigation.hpp>
#include <zub/pieces/nav_context.hpp>

// The route hooks through which the core's navigation moves and reads every navigation piece that
// takes part in routing: make the stack show one level or its root, leave the top level, report
// the top segment and all segments, add a level, its rank and whether it is reachable now, and an
// order key between stacks of equal rank. The hooks only change the piece's reactive state; the
// piece's effects do the work.
namespace zub::pieces {

using NavRoute = zub::core::NavStackEntry;

// How the navigation pieces turn a route value of type R into its segment text and back, and what
// its page is titled. Specialise it for each route type:
//   static std::string key(const R&);
//   static std::optional<R> from_key(std::string_view);   // none: the text is refused
//   static std::string title(const R&);
template <class R> struct NavRouteTraits;

template <class R>
concept NavRouteType = std::equality_comparable<R> && requires(const R& route, std::string_view text)
{
    {
        NavRouteTraits<R>::key(route)
        } -> std::convertible_to<std::string>;
    {
        NavRouteTraits<R>::from_key(text)
        } -> std::same_as<std::optional<R>>;
    {
        NavRouteTraits<R>::title(route)
        } -> std::convertible_to<std::string>;
};

// The rank cell of a stack built now: the one of the enclosing presentation (a cover's content),
// else a fresh cell holding 0.
std::shared_ptr<const uint64_t> nav_rank_cell();
// The order key of a stack built now: the depth of the navigation context stack plus the level of
// the enclosing presentation.
uint64_t nav_order_key();
// The activity hook over a snapshot of the active checks: asks them in order and stops at the
// first that answers false; true for an empty snapshot.
std::function<bool()> nav_is_active(std::vector<NavActiveCheck> snapshot);
// Registers the route hooks (rank, activity and order key filled in when the caller left them
// unset) and unregisters them when the current scope is disposed; answers the navigation id.
uint64_t register_nav_route(NavRoute route);

}
