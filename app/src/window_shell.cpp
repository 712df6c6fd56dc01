#include <vitrello/window_shell.hpp>

#include <memory>

#include <vitrello/commands.hpp>
#include <vitrello/services.hpp>
#include <vitrello/window_root.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello {

zub::pieces::BoxedPiece window_shell(bool main_window)
{
    standard_menus_slot().get();
    ensure_command_target(zub::reactive::current_scope());
    return std::make_unique<WindowRoot>(uint8_t(main_window ? 1 : 0));
}

}
