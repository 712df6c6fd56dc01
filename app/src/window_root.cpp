#include <vitrello/window_root.hpp>

#include <memory>

#include <vitrello/app_state.hpp>
#include <vitrello/services.hpp>
#include <vitrello/shell.hpp>
#include <vitrello/toolbar_state.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello {

zub::pieces::NodeId vitrello_root_view(uint8_t launch_window, zub::pieces::NodeId parent)
{
    zub::reactive::ScopeKey owner = zub::reactive::current_scope();
    zub::reactive::Scope::provide(owner, AppState::create());
    zub::reactive::Scope::provide(owner, ToolbarState::create());
    standard_menus_slot().get();
    return zub::pieces::build_piece(std::make_unique<Shell>(launch_window != 0), parent);
}

zub::pieces::NodeId WindowRoot::build(zub::pieces::NodeId parent)
{
    return vitrello_root_view(m_launch_window, parent);
}

}
