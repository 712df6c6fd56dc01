#include <vitrello/pages/stack.hpp>

#include <memory>

#include <vitrello/messages.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/pieces/dialogs.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/pieces/scroll.hpp>

namespace vitrello::pages::stack {

namespace {

    using zub::pieces::BoxedPiece;

    const zub::core::ElementDeclarationRegistration stack_id { { "demo_stack", "zub-vitrello", "0.6.1" } };

    // Asks whether the unsaved changes may go; on yes the flag is cleared and one page popped.
    zub::LocalTask discard_confirmation(zub::reactive::Signal<bool> dirty, zub::pieces::PopOne pop)
    {
        bool discard = co_await zub::pieces::Alert(msg::stack_discard_title())
                           .message(msg::stack_discard_body())
                           .confirm_label(msg::stack_discard_ok())
                           .destructive()
                           .into_request();
        if (!discard)
            co_return;
        dirty.set(false);
        (*pop)();
    }

}

StackState StackState::create()
{
    return StackState {
        zub::reactive::Signal<std::vector<StackPageRoute>>::create({}),
        zub::reactive::Signal<bool>::create(false),
    };
}

BoxedPiece stack_detail_page(const StackPageRoute&) { return std::make_unique<zub::pieces::EmptyView>(); }

BoxedPiece stack_view(StackState state)
{
    zub::reactive::Signal<bool> dirty = state.dirty;
    // The leave check: with unsaved changes the back step is held and the user asked.
    auto leave_check
        = std::make_shared<const std::function<bool(zub::pieces::PopOne)>>([dirty](zub::pieces::PopOne pop) {
              if (!dirty.get_untracked())
                  return false;
              zub::core::spawn_task(discard_confirmation(dirty, std::move(pop)));
              return true;
          });
    BoxedPiece root = zub::pieces::boxed(zub::pieces::Scroll(std::make_unique<zub::pieces::EmptyView>()));
    auto container = zub::pieces::NavContainer<StackPageRoute>(state.routes, std::move(root))
                         .page([](const StackPageRoute& route) { return stack_detail_page(route); })
                         .leave_gate(std::move(leave_check));
    return zub::pieces::Decorated(zub::pieces::boxed(std::move(container)))
        .element_id(zub::pieces::ElementKey::declared(stack_id.declaration()))
        .into_piece();
}

BoxedPiece page() { return stack_view(StackState::create()); }

}
