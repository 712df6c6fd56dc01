#include <zub/core/environment/ambient.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/pieces/conditional.hpp>
#include <zub/pieces/item_page.hpp>
#include <zub/pieces/nav_page.hpp>
#include <zub/pieces/nav_pages.hpp>
#include <zub/pieces/nav_route.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/host_props.hpp>

namespace zub::pieces::item_page_detail {

using zub::reactive::Scope;
using zub::reactive::Signal;

namespace {
    // The page's toolbar items count while the enclosing scope's do and the page is not open
    // (its item's page is then in front of it).
    zub::core::ToolbarPredicate open_target(Signal<bool> open, zub::core::ToolbarPredicate enclosing)
    {
        return std::make_shared<const std::function<bool()>>([open, enclosing] {
            if (enclosing && !(*enclosing)())
                return false;
            std::optional<bool> is_open = open.try_get();
            return is_open && !*is_open;
        });
    }

    // The route hooks of the open state: the page has one level, open, and no segment of its own;
    // the root and a step back close it.
    NavRoute open_state_hooks(Signal<bool> open)
    {
        NavRoute hooks;
        hooks.show = [open](std::string_view segment) {
            if (!segment.empty() || !open.get_untracked())
                return false;
            open.set(false);
            return true;
        };
        hooks.back = [open] {
            if (!open.get_untracked())
                return false;
            open.set(false);
            return true;
        };
        hooks.current = [] { return std::string(); };
        hooks.push = [](std::string_view) { return false; };
        hooks.path = [] { return std::vector<std::string> {}; };
        return hooks;
    }

    // Builds its inner piece with the host on top of the host stack, when there is one.
    class HostedPage final : public Piece {
    public:
        HostedPage(NavHostRef host, BoxedPiece inner)
            : m_host(std::move(host))
            , m_inner(std::move(inner))
        {
        }
        NodeId build(NodeId parent) override
        {
            if (!m_inner)
                panic_built_twice("HostedPage");
            if (!m_host)
                return build_piece(std::move(m_inner), parent);
            return NavHost::with_context(m_host, [&] { return build_piece(std::move(m_inner), parent); });
        }

    private:
        NavHostRef m_host;
        BoxedPiece m_inner;
    };
}

std::optional<NodeId> scope_owner()
{
    zub::core::ToolbarOwner owner = zub::core::current_toolbar_owner();
    if (!owner.in_context)
        return std::nullopt;
    return owner.node;
}

NodeId build_inline(Page page, NodeId parent)
{
    NavContext context = page.nav_context;
    zub::core::ToolbarPredicate target = open_target(page.open_state, zub::core::current_active_predicate());
    std::optional<NodeId> owner = scope_owner();
    NodeId built = with_nav_context(context, [&] {
        return build_detail_page(
            owner ? *owner : zub::core::base_window_root(), parent, target, page.builder);
    });
    attach(page, context, owner);
    return built;
}

NodeId build_stack(Page page, NodeId parent)
{
    auto sizes = std::make_shared<PageSizes>();
    NodeId nav = append_nav_stack_node(parent, sizes);
    NavContext context { nav, sizes, std::make_shared<BackDispatchers>(), std::make_shared<bool>(false),
        std::make_shared<uint64_t>(0), page.route_pages };
    NodeId root = NavPage::build_node(nav, zub::spec::NavPageProps { page.title, 2 }, sizes);
    zub::core::ToolbarPredicate target = open_target(page.open_state, zub::core::current_active_predicate());
    with_nav_context(context, [&] { build_stack_root(root, root, target, page.builder); });
    for (std::optional<ToolbarItems>& group : page.toolbar_groups) {
        if (!group)
            break;
        Toolbar::mount(zub::core::ToolbarOwner { true, root }, std::move(*group));
    }
    watch_nav_events(nav, context.back_dispatchers);
    attach(page, context, root);
    return nav;
}

void attach(const Page& page, const NavContext& context, std::optional<NodeId> title_node)
{
    auto shared = std::make_shared<const Page>(page);
    Signal<bool> open = page.open_state;
    // The close action: counted, the native view already took the page down itself.
    auto closes = std::make_shared<uint64_t>(0);
    BackDispatcher close = std::make_shared<const PageBackHandler>(
        [closes, open](bool counted) {
            if (counted)
                ++*closes;
            open.set(false);
        },
        nullptr);

    // The item's page over the navigation while the page is open.
    ConditionalPage shown { context, zub::reactive::current_scope(), close, closes };
    shown.title
        = [shared] { return shared->title_source ? shared->title_source->evaluate() : shared->title; };
    shown.is_destination = page.is_destination;
    shown.build = [shared](NodeId node) {
        build_presented_page(node, node, shared->open_page ? (*shared->open_page)() : empty_page());
    };
    show_page_while([open] { return open.get(); }, std::move(shown));

    // The title: the open title while open, else the title source, else the fixed title.
    if (title_node) {
        auto sent = std::make_shared<std::string>(page.title);
        zub::reactive::Effect::create_in_phase(
            [shared, open, node = *title_node, sent] {
                bool is_open = open.get();
                const Page& item = *shared;
                std::string text = is_open && item.open_title ? item.open_title->evaluate()
                    : item.title_source                       ? item.title_source->evaluate()
                                                              : item.title;
                if (text == *sent)
                    return;
                zub::reactive::untrack(
                    [&] { zub::core::with_tree_update_node(node, zub::spec::NavPageChange { text }); });
                *sent = std::move(text);
            },
            0);
    }

    // The page ranks one level inside the navigation it belongs to.
    with_nav_context(context, [&] { register_nav_route(open_state_hooks(open)); });
}

bool stacked(const ItemPageHandle& handle)
{
    if (handle.presentation.get() < 2)
        return false;
    std::optional<zub::core::SizeClasses> classes = zub::core::ambient_value_for(handle.window);
    return !classes || classes->width == zub::core::WindowSizeClass::Compact;
}

BoxedPiece choose(
    ItemPageHandle handle, std::function<BoxedPiece()> stacked_form, std::function<BoxedPiece()> inline_form)
{
    ScopeCell cell = std::make_shared<std::optional<PageScope>>();
    auto framed = [cell, host = handle.host](std::function<BoxedPiece()> form) {
        return [cell, host, form = std::move(form)]() -> BoxedPiece {
            return std::make_unique<HostedPage>(host, std::make_unique<ScopedPage>(cell, form()));
        };
    };
    return std::make_unique<ScopeCapture>(cell,
        boxed(DynamicChildren([handle] { return stacked(handle); }, framed(std::move(stacked_form)),
            framed(std::move(inline_form)))));
}

}
