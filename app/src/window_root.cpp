#include <vitrello/window_root.hpp>

#include <memory>

#include <vitrello/messages.hpp>
#include <vitrello/services.hpp>
#include <vitrello/toolbar_state.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello {

zub::pieces::BoxedPiece shell_view(uint8_t)
{
    return std::make_unique<zub::pieces::Container>(
        zub::pieces::column(zub::pieces::Label(msg::app_title())).spacing(16.0));
}

zub::pieces::NodeId WindowRoot::build(zub::pieces::NodeId parent)
{
    zub::reactive::ScopeKey owner = zub::reactive::current_scope();
    zub::reactive::Scope::provide(owner, ToolbarState::create());
    standard_menus_slot().get();
    return zub::pieces::Decorated(shell_view(m_window_flag)).build(parent);
}

}
