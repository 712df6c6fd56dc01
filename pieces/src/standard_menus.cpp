#include <zub/pieces/standard_menus.hpp>

#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/runtime/core_state.hpp>

namespace zub::pieces {

namespace {
    // The Linux desktops' arrangement: File, Edit, View, the application's menus, then Help
    // with About.
    constexpr uint8_t DESKTOP_CONVENTION = 1;
}

EffectSlot& standard_menus_slot()
{
    thread_local EffectSlot slot;
    return slot;
}

void install_standard_menus(MenuItemsSource application_menus)
{
    standard_menus_slot().replace(
        std::move(application_menus),
        [](std::vector<zub::core::MenuItem> entries) {
            // Without a tree the thread shows no window, so there is no menu bar to set.
            if (zub::core::tree_installed())
                zub::core::install_menu_bar(std::move(entries));
        },
        [](std::vector<zub::core::MenuItem> entries) {
            return zub::core::arrange_menu_bar(DESKTOP_CONVENTION, std::move(entries));
        });
}

}
