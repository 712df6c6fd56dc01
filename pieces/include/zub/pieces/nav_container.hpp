#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/core/menus/toolbar.hpp>
#include <zub/core/navigation/route.hpp>
#include <zub/pieces/nav_context.hpp>
#include <zub/pieces/nav_pages.hpp>
#include <zub/pieces/nav_route.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/text.hpp>
#include <zub/pieces/toolbar.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>

// The route-stack navigation container: a root page with the pages of a route list pushed over it.
// The application writes the list; the container applies each change to its "zub.nav" node by the
// common prefix of the old and the new list (the pages beyond it are popped, top first, then the
// new routes pushed), keeps the core's navigation informed through its route hooks, stores the
// list under its navigation id, and turns the native back gesture back into a shorter list.
//
// Built inside a page of another navigation (and that navigation not sealed), the container is a
// guest: its pages go onto the enclosing navigation's node, after that navigation's own pages.
namespace zub::pieces {

// Builds nothing visible: a layout node without children that does not stretch. The answer of a
// page look-up that has nothing to show.
class EmptyView final : public Piece {
public:
    NodeId build(NodeId parent) override;
};
// The page builder of a container that has not been given one: an empty page for every route.
BoxedPiece empty_page();

// Takes over the pop of one page when it answers true (it may run the pop later, for example
// once the user confirmed); false: the page is popped at once.
using PopOne = std::shared_ptr<const std::function<void()>>;
using LeaveGate = std::shared_ptr<const std::function<bool(PopOne)>>;

namespace nav_container_detail {
    // What one container build shares among its effects, handlers and hooks, apart from the
    // route values.
    struct Stack {
        NavContext context;
        bool own { true };
        zub::reactive::ScopeKey build_scope;
        zub::reactive::Signal<uint64_t> depth;
        std::shared_ptr<uint64_t> native_pops { std::make_shared<uint64_t>(0) };
        bool gated { false };
        bool blocking { false };
        BackDispatcher dispatcher;
        zub::core::ToolbarPredicate enclosing;
        std::vector<PushedPage> pages;
        // A title of the top route computed while a page of another container was on top.
        std::optional<std::string> unsent_title;

        explicit Stack(zub::reactive::Signal<uint64_t> signal)
            : depth(signal)
        {
        }
    };
    using StackRef = std::shared_ptr<Stack>;

    // Decides own or guest mode, creates the node (own mode) and builds the root; answers the
    // container's node (own) or the root content's node (guest).
    NodeId build_frame(const StackRef& stack, NodeId parent, std::string title, bool root_is_destination,
        BoxedPiece root, std::vector<ToolbarItem> toolbar_items, std::optional<TextSource> dynamic_title,
        std::function<bool()> routes_empty);
    // The back dispatcher over the container's pop-one and gated back.
    BackDispatcher make_dispatcher(const StackRef& stack, std::function<void()> pop_one,
        std::function<void()> gated_back, std::function<void()> on_top);
    // Removes the top page: the native view's own pop is consumed, else Pop is sent.
    void pop_top(Stack& stack);
    // Pushes the page of the route at `index` of the list (0-based).
    void push(const StackRef& stack, size_t index, const std::string& title, bool is_destination,
        const std::function<BoxedPiece()>& content);
    // After a change: the depth, the back block of a gated container and a layout request.
    void finish(Stack& stack, size_t length);
    // Sends the title to the container's top page when that page is the top page of the node;
    // otherwise keeps it for when the page is on top again.
    void show_title(Stack& stack, const std::optional<std::string>& title);
    // Stored route text of the navigation id, unless a deep link is pending.
    std::optional<std::vector<std::string>> stored_segments(const std::string& id);
    void store_segments(const std::string& id, const std::vector<std::string>& segments);
    void watch_events(const StackRef& stack);
}

template <NavRouteType R> class NavContainer final : public Piece {
public:
    using Routes = std::vector<R>;
    using Traits = NavRouteTraits<R>;

    // The container over the route list and the root page's content; no toolbar items, the empty
    // title, no navigation id, empty pages, no route a destination, no leave gate.
    NavContainer(zub::reactive::Signal<Routes> routes, BoxedPiece root)
        : m_routes(routes)
        , m_root(std::move(root))
    {
    }

    // The root page's title; a dynamic title is followed while no route is pushed.
    NavContainer&& title(TextArg title) &&
    {
        m_title = std::move(title.source);
        return std::move(*this);
    }
    // The navigation id under which the route list is stored and restored.
    NavContainer&& id(std::string id) &&
    {
        m_id = std::move(id);
        return std::move(*this);
    }
    NavContainer&& page(std::function<BoxedPiece(const R&)> page) &&
    {
        m_page = std::move(page);
        return std::move(*this);
    }
    // Answers, for a route (none for the root page), whether its page is a destination.
    NavContainer&& is_destination(std::function<bool(const R*)> answer) &&
    {
        m_is_destination = std::move(answer);
        return std::move(*this);
    }
    NavContainer&& leave_gate(LeaveGate gate) &&
    {
        m_leave_gate = std::move(gate);
        return std::move(*this);
    }
    NavContainer&& toolbar_items(std::vector<ToolbarItem> items) &&
    {
        m_toolbar_items = std::move(items);
        return std::move(*this);
    }

    NodeId build(NodeId parent) override
    {
        if (!m_root)
            panic_built_twice("NavContainer");
        namespace detail = nav_container_detail;
        zub::reactive::Signal<Routes> routes = m_routes;
        std::string root_title = m_title.evaluate_untracked();
        if (m_id)
            if (std::optional<std::vector<std::string>> stored = detail::stored_segments(*m_id))
                if (std::optional<Routes> restored = decode(*stored))
                    routes.set(std::move(*restored));

        auto stack = std::make_shared<detail::Stack>(zub::reactive::Signal<uint64_t>::create(0));
        auto is_destination = m_is_destination;
        bool root_destination = is_destination ? is_destination(nullptr) : false;
        std::optional<TextSource> dynamic_title;
        if (m_title.is_dynamic())
            dynamic_title = m_title;
        NodeId result = detail::build_frame(stack, parent, root_title, root_destination, std::move(m_root),
            std::move(m_toolbar_items), std::move(dynamic_title),
            [routes] { return routes.with([](const Routes& list) { return list.empty(); }); });

        LeaveGate gate = m_leave_gate;
        stack->gated = gate != nullptr;
        auto pop_one = std::make_shared<const std::function<void()>>([routes] {
            Routes list = routes.get_untracked();
            if (list.empty())
                return;
            list.pop_back();
            routes.set(std::move(list));
        });
        // Whether the step left a level (none: nothing to leave).
        auto gated_back = [routes, pop_one, gate]() -> std::optional<bool> {
            if (zub::reactive::untrack(
                    [&] { return routes.with([](const Routes& l) { return l.empty(); }); }))
                return std::nullopt;
            if (gate && (*gate)(pop_one))
                return false;
            (*pop_one)();
            return true;
        };
        std::weak_ptr<detail::Stack> weak = stack;
        stack->dispatcher = detail::make_dispatcher(
            stack, [pop_one] { (*pop_one)(); }, [gated_back] { gated_back(); },
            [weak] {
                if (detail::StackRef alive = weak.lock())
                    detail::show_title(*alive, alive->unsent_title);
            });

        auto page = m_page;
        auto applied = std::make_shared<std::optional<Routes>>();
        auto shown = std::make_shared<Routes>();
        zub::reactive::Effect::create_in_phase(
            [routes, stack, applied, shown, page, is_destination] {
                Routes next = routes.get();
                if (*applied && **applied == next)
                    return;
                zub::reactive::untrack([&] {
                    size_t common = 0;
                    while (common < shown->size() && common < next.size() && (*shown)[common] == next[common])
                        ++common;
                    while (shown->size() > common) {
                        shown->pop_back();
                        detail::pop_top(*stack);
                    }
                    for (size_t i = common; i < next.size(); ++i) {
                        const R& route = next[i];
                        bool destination = is_destination ? is_destination(&route) : false;
                        detail::push(stack, i, std::string(Traits::title(route)), destination,
                            [&]() -> BoxedPiece { return page ? page(route) : empty_page(); });
                        shown->push_back(route);
                    }
                    detail::finish(*stack, next.size());
                });
                *applied = std::move(next);
            },
            0);

        auto last_title = std::make_shared<std::optional<std::optional<std::string>>>();
        zub::reactive::Effect::create_in_phase(
            [routes, stack, last_title] {
                std::optional<std::string> current = routes.with([](const Routes& list) {
                    return list.empty() ? std::optional<std::string>()
                                        : std::string(Traits::title(list.back()));
                });
                if (*last_title && **last_title == current)
                    return;
                zub::reactive::untrack([&] { detail::show_title(*stack, current); });
                *last_title = std::move(current);
            },
            0);

        if (m_id) {
            auto saved = std::make_shared<std::optional<std::string>>();
            zub::reactive::Effect::create_in_phase(
                [routes, id = *m_id, saved] {
                    std::vector<std::string> segments = keys(routes.get());
                    std::string text = zub::core::format_route(segments);
                    if (*saved && **saved == text)
                        return;
                    zub::reactive::untrack([&] { detail::store_segments(id, segments); });
                    *saved = std::move(text);
                },
                0);
        }
        detail::watch_events(stack);

        NavRoute hooks;
        hooks.show = [routes](std::string_view segment) {
            if (!segment.empty())
                return false;
            if (routes.get_untracked().empty())
                return false;
            routes.set({});
            return true;
        };
        hooks.back = [gated_back] { return gated_back() == std::optional<bool>(true); };
        hooks.current = [routes] {
            Routes list = routes.get_untracked();
            return list.empty() ? std::string() : std::string(Traits::key(list.back()));
        };
        hooks.push = [routes](std::string_view segment) {
            std::optional<R> route = Traits::from_key(segment);
            if (!route)
                return false;
            Routes list = routes.get_untracked();
            list.push_back(std::move(*route));
            routes.set(std::move(list));
            return true;
        };
        hooks.path = [routes] { return keys(routes.get_untracked()); };
        hooks.gated_back = [gated_back] {
            std::optional<bool> left = gated_back();
            if (!left)
                return zub::core::BackOutcome::NotTaken;
            return *left ? zub::core::BackOutcome::Taken : zub::core::BackOutcome::Held;
        };
        register_nav_route(std::move(hooks));
        return result;
    }

private:
    static std::vector<std::string> keys(const Routes& routes)
    {
        std::vector<std::string> out;
        out.reserve(routes.size());
        for (const R& route : routes)
            out.push_back(std::string(Traits::key(route)));
        return out;
    }
    static std::optional<Routes> decode(const std::vector<std::string>& segments)
    {
        Routes out;
        out.reserve(segments.size());
        for (const std::string& segment : segments) {
            std::optional<R> route = Traits::from_key(segment);
            if (!route)
                return std::nullopt;
            out.push_back(std::move(*route));
        }
        return out;
    }

    zub::reactive::Signal<Routes> m_routes;
    BoxedPiece m_root;
    TextSource m_title { std::string() };
    std::optional<std::string> m_id;
    std::function<BoxedPiece(const R&)> m_page;
    std::function<bool(const R*)> m_is_destination;
    LeaveGate m_leave_gate;
    std::vector<ToolbarItem> m_toolbar_items;
};

}
