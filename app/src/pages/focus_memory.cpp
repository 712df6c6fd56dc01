#include <vitrello/pages/focus_memory.hpp>
#include <zub/reactive/effect.hpp>

namespace vitrello::pages::focus {

void remember_focus(zub::reactive::Signal<uint8_t> focused, zub::reactive::Signal<uint8_t> remembered)
{
    zub::reactive::Effect::create([focused] { return focused.get(); },
        [remembered](uint8_t field) {
            if (field != NO_FIELD)
                remembered.set(field);
        });
}

}
