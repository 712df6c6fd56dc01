#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/navigation/deep_link.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/pieces/nav_bindings.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/pieces/nav_page.hpp>
#include <zub/pieces/nav_pages.hpp>
#include <zub/pieces/nav_scopes.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/host_props.hpp>

namespace zub::pieces {

using zub::reactive::Scope;

NodeId EmptyView::build(NodeId parent)
{
    return zub::core::append_new_layout_node(parent, std::make_shared<zub::core::PlainContainerLayout>());
}

BoxedPiece empty_page() { return std::make_unique<EmptyView>(); }

namespace nav_container_detail {

    namespace {
        // Whether the page at `index` (0 the root page) is the container's current page, asked of
        // the enclosing page first; the depth is read tracked.
        zub::core::ToolbarPredicate page_current(
            zub::core::ToolbarPredicate enclosing, zub::reactive::Signal<uint64_t> depth, uint64_t index)
        {
            return std::make_shared<const std::function<bool()>>([enclosing, depth, index] {
                if (enclosing && !(*enclosing)())
                    return false;
                std::optional<uint64_t> shown = depth.try_get();
                return shown && *shown == index;
            });
        }

        bool is_own_top(const Stack& stack)
        {
            const BackDispatchers& dispatchers = *stack.context.back_dispatchers;
            return !dispatchers.empty() && dispatchers.back() == stack.dispatcher && !stack.pages.empty();
        }
    }

    NodeId build_frame(const StackRef& stack, NodeId parent, std::string title, bool root_is_destination,
        BoxedPiece root, std::vector<ToolbarItem> toolbar_items, std::optional<TextSource> dynamic_title,
        std::function<bool()> routes_empty)
    {
        stack->build_scope = zub::reactive::current_scope();
        stack->enclosing = zub::core::current_active_predicate();
        std::optional<NavContext> enclosing = top_nav_context();
        bool guest = enclosing && !enclosing->empty() && !(enclosing->sealed && *enclosing->sealed);
        count_live_navigation();
        if (guest) {
            stack->own = false;
            stack->context = *enclosing;
            NodeId built = with_nav_context(*enclosing, [&] { return build_piece(std::move(root), parent); });
            if (!toolbar_items.empty())
                Toolbar::mount(zub::core::current_toolbar_owner(), std::move(toolbar_items));
            // The guest's pages leave the enclosing node with the guest.
            // Holds the stack: the effects that also hold it may be gone when the cleanup runs.
            Scope::on_cleanup(stack->build_scope, [alive = stack] {
                if (!zub::core::with_tree_call(&zub::core::NativeTree::contains_node, alive->context.node))
                    return;
                if (alive->blocking) {
                    alive->blocking = false;
                    busy_counter_adjust(alive->context, false);
                }
                while (!alive->pages.empty())
                    pop_top(*alive);
            });
            return built;
        }

        auto sizes = std::make_shared<PageSizes>();
        NodeId nav = append_nav_stack_node(parent, sizes);
        stack->own = true;
        stack->context = NavContext { nav, sizes, std::make_shared<BackDispatchers>(),
            std::make_shared<bool>(false), std::make_shared<uint64_t>(0) };
        (void)root_is_destination; // the root page is shown with the node, never announced
        NodeId root_page = NavPage::build_node(nav, zub::spec::NavPageProps { title, 2 }, sizes);
        with_nav_context(stack->context, [&] {
            build_route_page(root_page, root_page, ToolbarPlacement::Pushed,
                page_current(stack->enclosing, stack->depth, 0), std::move(root));
        });
        if (!toolbar_items.empty())
            Toolbar::mount(zub::core::ToolbarOwner { true, root_page }, std::move(toolbar_items));
        if (dynamic_title)
            bind_nav_title(root_page, *dynamic_title, std::move(routes_empty), std::move(title));
        return nav;
    }

    BackDispatcher make_dispatcher(const StackRef& stack, std::function<void()> pop_one,
        std::function<void()> gated_back, std::function<void()> on_top)
    {
        std::shared_ptr<uint64_t> native_pops = stack->native_pops;
        return std::make_shared<const PageBackHandler>(
            [native_pops, pop_one = std::move(pop_one), gated_back = std::move(gated_back)](bool native_pop) {
                if (native_pop) {
                    ++*native_pops;
                    pop_one();
                } else {
                    gated_back();
                }
            },
            std::move(on_top));
    }

    void pop_top(Stack& stack)
    {
        if (stack.pages.empty())
            return;
        PushedPage page = stack.pages.back();
        stack.pages.pop_back();
        pop_nav_page(stack.context, page, stack.native_pops.get(), PageSteps::Stack);
    }

    void push(const StackRef& stack, size_t index, const std::string& title, bool is_destination,
        const std::function<BoxedPiece()>& content)
    {
        zub::core::ToolbarPredicate current
            = page_current(stack->enclosing, stack->depth, uint64_t(index) + 1);
        stack->pages.push_back(push_nav_page(stack->context, stack->build_scope, title, is_destination,
            stack->dispatcher, PageSteps::Stack, [&](NodeId page) {
                build_route_page(page, page, ToolbarPlacement::Pushed, current, content());
            }));
    }

    void finish(Stack& stack, size_t length)
    {
        if (stack.depth.try_get_untracked() != std::optional<uint64_t>(length))
            stack.depth.set(uint64_t(length));
        if (stack.gated) {
            bool busy = !stack.pages.empty();
            if (busy != stack.blocking) {
                stack.blocking = busy;
                busy_counter_adjust(stack.context, busy);
            }
        }
        zub::core::with_tree_request_layout();
    }

    void show_title(Stack& stack, const std::optional<std::string>& title)
    {
        if (!title) {
            stack.unsent_title.reset();
            return;
        }
        if (!is_own_top(stack)) {
            stack.unsent_title = title;
            return;
        }
        stack.unsent_title.reset();
        zub::core::with_tree_update_node(stack.pages.back().node, zub::spec::NavPageChange { *title });
    }

    std::optional<std::vector<std::string>> stored_segments(const std::string& id)
    {
        if (zub::core::has_pending_deep_link())
            return std::nullopt;
        std::optional<std::string> text = zub::core::load_nav_state(id);
        if (!text)
            return std::nullopt;
        return zub::core::parse_route(*text).segments;
    }

    void store_segments(const std::string& id, const std::vector<std::string>& segments)
    {
        zub::core::save_nav_state(id, zub::core::format_route(segments));
    }

    void watch_events(const StackRef& stack)
    {
        if (stack->own)
            watch_nav_events(stack->context.node, stack->context.back_dispatchers);
    }

}

}
