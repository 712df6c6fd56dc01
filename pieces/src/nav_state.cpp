#include <unordered_map>

#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/pieces/nav_state.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::pieces::nav {

namespace {
    struct NavState {
        zub::core::BorrowCell<std::unordered_map<uint64_t, uint64_t>> retained;
        uint64_t current_page { 0 };
        uint64_t cover_generation { 0 };
    };

    NavState& state()
    {
        thread_local NavState nav;
        return nav;
    }
}

std::optional<NavContext> current_context()
{
    return zub::reactive::Scope::lookup<NavContext>(zub::reactive::current_scope());
}

void provide_context(zub::reactive::ScopeKey scope, NavContext context)
{
    zub::reactive::Scope::provide(scope, std::move(context));
}

uint64_t next_cover_generation() { return ++state().cover_generation; }

void set_current_page(uint64_t id) { state().current_page = id; }

uint64_t current_page() { return state().current_page; }

void state_signal()
{
    uint64_t id = state().current_page;
    ++(*zub::core::BorrowCell<std::unordered_map<uint64_t, uint64_t>>::Mut(state().retained))[id];
    zub::reactive::Scope::on_cleanup(zub::reactive::current_scope(), [id] {
        zub::core::BorrowCell<std::unordered_map<uint64_t, uint64_t>>::Mut retained(state().retained);
        auto found = retained->find(id);
        if (found != retained->end() && found->second > 0)
            --found->second;
    });
}

uint64_t page_retain_count(uint64_t id)
{
    zub::core::BorrowCell<std::unordered_map<uint64_t, uint64_t>>::Ref retained(state().retained);
    auto found = retained->find(id);
    return found == retained->end() ? 0 : found->second;
}

bool back() { return zub::core::navigate_back(); }

std::string_view shown_word() { return "shown"; }

BuildContext capture_build_context()
{
    BuildContext context;
    zub::core::ToolbarOwner owner = zub::core::current_toolbar_owner();
    context.in_context = owner.in_context;
    context.owner = owner.node;
    context.window_root = zub::core::top_bar_context_window().value_or(owner.node);
    context.active = zub::core::current_active_predicate();
    context.area = zub::core::current_toolbar_area();
    return context;
}

std::function<void()> with_context(const BuildContext& context, std::function<void()> callback)
{
    if (!context.in_context || !callback)
        return callback;
    return [context, callback = std::move(callback)] {
        zub::core::with_toolbar_context(
            context.owner, context.window_root, context.active, context.area, callback);
    };
}

}
