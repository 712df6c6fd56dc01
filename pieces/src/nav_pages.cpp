#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/pieces/nav_page.hpp>
#include <zub/pieces/nav_pages.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/host_props.hpp>

namespace zub::pieces {

using zub::reactive::Scope;
using zub::spec::NavHostChange;

namespace {
    void tell_popped(const NavContext& context, uint64_t* native_pops)
    {
        if (native_pops && *native_pops > 0) {
            --*native_pops;
            return;
        }
        zub::core::with_tree_update_node(context.node, NavHostChange { NavHostChange::Tag::Pop });
    }

    // Drops the newest back handler; answers the handler on top afterwards, unless it is the one
    // dropped (a handler may stand for several pages).
    BackDispatcher drop_back_handler(const NavContext& context)
    {
        BackDispatcher removed, on_top;
        BackDispatchers& handlers = *context.back_dispatchers;
        if (!handlers.empty()) {
            removed = std::move(handlers.back());
            handlers.pop_back();
        }
        if (!handlers.empty() && handlers.back() != removed)
            on_top = handlers.back();
        return on_top;
    }
}

PushedPage push_nav_page(const NavContext& context, zub::reactive::ScopeKey owner, const std::string& title,
    bool is_destination, BackDispatcher back, PageSteps steps, const std::function<void(NodeId)>& build)
{
    zub::reactive::ScopeKey scope = zub::reactive::with_scope(owner, [] { return Scope::new_child(); });
    NodeId page = zub::reactive::with_scope(scope, [&] {
        return NavPage::build_node(context.node, zub::spec::NavPageProps { title, 2 }, context.page_sizes);
    });
    if (steps == PageSteps::Single)
        context.back_dispatchers->push_back(back);
    zub::reactive::with_scope(scope, [&] { with_nav_context(context, [&] { build(page); }); });
    NavHostChange announce { NavHostChange::Tag::Push };
    announce.flag = is_destination;
    announce.title = title;
    if (steps == PageSteps::Single) {
        zub::core::with_tree_update_and_relayout(context.node, std::move(announce));
    } else {
        zub::core::with_tree_update_node(context.node, std::move(announce));
        context.back_dispatchers->push_back(std::move(back));
    }
    return PushedPage { scope, page };
}

void pop_nav_page(const NavContext& context, const PushedPage& page, uint64_t* native_pops, PageSteps steps)
{
    BackDispatcher on_top;
    if (steps == PageSteps::Stack) {
        tell_popped(context, native_pops);
        if (Scope::is_alive(page.scope))
            Scope::dispose(page.scope);
        context.page_sizes->forget(page.node);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, page.node);
        on_top = drop_back_handler(context);
    } else {
        if (Scope::is_alive(page.scope))
            Scope::dispose(page.scope);
        tell_popped(context, native_pops);
        on_top = drop_back_handler(context);
        context.page_sizes->forget(page.node);
        zub::core::with_tree_remove_and_relayout(page.node);
    }
    if (on_top)
        on_top->back_on_top();
}

void show_page_while(std::function<bool()> condition, ConditionalPage page)
{
    auto shared = std::make_shared<const ConditionalPage>(std::move(page));
    auto shown = std::make_shared<std::optional<PushedPage>>();
    auto last = std::make_shared<uint8_t>(2);
    auto take_down = [shared, shown] {
        if (!*shown)
            return;
        PushedPage taken = **shown;
        shown->reset();
        pop_nav_page(shared->context, taken, shared->native_pops.get(), PageSteps::Single);
    };
    zub::reactive::Effect::create_in_phase(
        [condition = std::move(condition), shared, shown, last, take_down] {
            bool now = condition();
            if (*last == uint8_t(now))
                return;
            zub::reactive::untrack([&] {
                const ConditionalPage& page = *shared;
                if (now && !*shown && !page.context.empty())
                    *shown
                        = push_nav_page(page.context, page.owner, page.title ? page.title() : std::string(),
                            page.is_destination, page.back, PageSteps::Single, page.build);
                else if (!now)
                    take_down();
            });
            *last = uint8_t(now);
        },
        0);
    Scope::on_cleanup(shared->owner, [shared, shown, take_down] {
        if (!*shown)
            return;
        if (zub::core::with_tree_call(&zub::core::NativeTree::contains_node, shared->context.node)) {
            take_down();
            return;
        }
        if (Scope::is_alive((*shown)->scope))
            Scope::dispose((*shown)->scope);
        shown->reset();
    });
}

NodeId append_nav_stack_node(NodeId parent, PageSizesRef sizes)
{
    zub::core::PropsValue props = zub::core::PropsValue::make(zub::spec::NavProps { std::nullopt, false, 1 });
    zub::core::NewNode node;
    node.kind = "zub.nav";
    node.props = &props;
    node.layout = std::make_shared<NavigationLayout>(std::move(sizes));
    node.create_native = true;
    node.layout_boundary = true;
    return zub::core::append_new_node(parent, std::move(node));
}

void watch_nav_events(NodeId nav, std::shared_ptr<BackDispatchers> back_handlers)
{
    zub::core::on_node_event(nav, [back_handlers](const zub::core::NativeEvent& event) {
        using zub::core::EventKind;
        if (event.kind == EventKind::HostRoute) {
            if (const auto* route = event.as<zub::core::payload::Text>())
                zub::core::navigate(route->text);
        } else if (event.kind == EventKind::SystemBack) {
            BackDispatcher last = back_handlers->empty() ? nullptr : back_handlers->back();
            const auto* flag = event.as<zub::core::payload::Byte>();
            if (last)
                (*last)(flag && flag->value != 0);
        }
    });
}

}
