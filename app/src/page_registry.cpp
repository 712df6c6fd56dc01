#include <vitrello/page_registry.hpp>

#include <algorithm>
#include <memory>

#include <vitrello/messages.hpp>
#include <vitrello/pages/grid.hpp>
#include <vitrello/pages/stack.hpp>
#include <vitrello/pages/tabs.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/nav_container.hpp>

namespace vitrello {

namespace {

    using zub::core::Cap;
    using zub::core::Support;
    using zub::pieces::BoxedPiece;

    // A destination whose page is not built yet shows nothing.
    BoxedPiece empty_destination() { return std::make_unique<zub::pieces::EmptyView>(); }

    Support support_of(Cap feature)
    {
        return zub::core::with_tree(
            [&](zub::core::NativeTree& tree) { return tree.native_support(feature); });
    }

    // The settings surface is a page only where the backend has no application menu to open the
    // preferences from (the automatic presentation then resolves to the page).
    bool settings_as_page() { return support_of(Cap::AppMenu) == Support::Unsupported; }

    constexpr uint8_t PUSH_ORDINAL = 39;
    constexpr uint8_t CAMERA_ORDINAL = 41;
    constexpr uint8_t TOOLBARS_ORDINAL = 7;

}

zub::localization::LocalizedString group_header(Group group)
{
    switch (group) {
    case Group::Overview:
        return msg::group_overview();
    case Group::Controls:
        return msg::group_controls();
    case Group::Layout:
        return msg::group_layout();
    case Group::Navigation:
        return msg::group_navigation();
    case Group::Data:
        return msg::group_data();
    case Group::Graphics:
        return msg::group_graphics();
    case Group::Platform:
        return msg::group_platform();
    case Group::App:
        break;
    }
    return msg::group_app();
}

zub::localization::LocalizedString starred_header() { return msg::group_starred(); }

std::vector<Destination> app_pages()
{
    using G = Group;
    std::vector<Destination> pages;
    pages.reserve(51);
    pages.insert(pages.end(),
        {
            { "nav_about", msg::nav_about, empty_destination, G::Overview, 50 },
            { "nav_controls", msg::nav_controls, empty_destination, G::Controls, 0 },
            { "nav_textfields", msg::nav_textfields, empty_destination, G::Controls, 6 },
            { "nav_text", msg::nav_text, empty_destination, G::Controls, 4 },
            { "nav_textareas", msg::nav_textareas, empty_destination, G::Controls, 5 },
            { "nav_dates", msg::nav_dates, empty_destination, G::Controls, 1 },
            { "nav_focus", msg::nav_focus, empty_destination, G::Controls, 2 },
            { "nav_keyboard", msg::nav_keyboard, empty_destination, G::Controls, 3 },
            { "nav_cursor", msg::nav_cursors, empty_destination, G::Controls, 42 },
            { "nav_layout", msg::nav_layout, empty_destination, G::Layout, 18 },
            { "nav_split", msg::nav_split, empty_destination, G::Layout, 19 },
            { "nav_grid", msg::nav_grid, pages::grid::page, G::Layout, 17 },
            { "nav_stack", msg::nav_stack, pages::stack::page, G::Navigation, 28 },
            { "nav_tabs", msg::nav_tabs, pages::tabs::page, G::Navigation, 26 },
            { "nav_pager", msg::nav_pager, empty_destination, G::Navigation, 27 },
            { "nav_menus", msg::nav_menus, empty_destination, G::Navigation, 34 },
            { "info", msg::nav_feedback, empty_destination, G::Navigation, 35 },
            { "nav_toolbars", msg::nav_toolbars, empty_destination, G::Navigation, 7 },
            { "nav_content_list", msg::nav_content_list, empty_destination, G::Navigation, 29 },
            { "nav_list", msg::nav_list, empty_destination, G::Data, 20 },
            { "nav_feeds", msg::nav_feeds, empty_destination, G::Data, 21 },
            { "nav_drag_drop", msg::nav_drag_drop, empty_destination, G::Data, 23 },
            { "nav_tree", msg::nav_tree, empty_destination, G::Data, 22 },
            { "nav_model", msg::nav_model, empty_destination, G::Data, 24 },
            { "nav_query", msg::nav_query, empty_destination, G::Data, 25 },
            { "nav_canvas", msg::nav_canvas, empty_destination, G::Graphics, 9 },
            { "nav_styles", msg::nav_styles, empty_destination, G::Graphics, 10 },
            { "nav_charts", msg::nav_charts, empty_destination, G::Graphics, 13 },
            { "nav_animation", msg::nav_animation, empty_destination, G::Graphics, 14 },
            { "nav_physics", msg::nav_physics, empty_destination, G::Graphics, 15 },
            { "nav_gestures", msg::nav_gestures, empty_destination, G::Graphics, 12 },
            { "nav_images", msg::nav_images, empty_destination, G::Graphics, 11 },
            { "nav_resources", msg::nav_resources, empty_destination, G::Graphics, 47 },
            { "nav_media", msg::nav_media, empty_destination, G::Graphics, 30 },
            { "nav_lottie", msg::nav_lottie, empty_destination, G::Graphics, 31 },
            { "nav_map", msg::nav_map, empty_destination, G::Graphics, 32 },
            { "nav_webview", msg::nav_webview, empty_destination, G::Graphics, 33 },
            { "nav_system", msg::nav_system, empty_destination, G::Platform, 36 },
            { "nav_network", msg::nav_network_http, empty_destination, G::Platform, 37 },
            { "nav_notify", msg::nav_notify_badge, empty_destination, G::Platform, 38 },
            { "nav_push", msg::nav_push, empty_destination, G::Platform, 39 },
            { "nav_speech", msg::nav_speech_haptics, empty_destination, G::Platform, 40 },
            { "nav_files", msg::nav_files_storage, empty_destination, G::Platform, 43 },
            { "nav_security", msg::nav_security, empty_destination, G::Platform, 44 },
            { "nav_signin", msg::nav_signin, empty_destination, G::Platform, 45 },
            { "nav_camera", msg::nav_camera, empty_destination, G::Platform, 41 },
            { "nav_localization", msg::nav_localization, empty_destination, G::App, 8 },
            { "nav_scripting", msg::nav_scripting, empty_destination, G::App, 46 },
            { "nav_tweaks", msg::nav_tweaks, empty_destination, G::App, 48 },
            { "nav_benchmark", msg::nav_benchmark, empty_destination, G::App, 16 },
            { "nav_crash", msg::nav_crash, empty_destination, G::App, 49 },
        });
    if (settings_as_page())
        pages.push_back({ "nav_settings", msg::prefs_window_title, settings_page, G::App, 51 });
    bool without_toolbars = support_of(Cap::Toolbar) == Support::Unsupported;
    std::erase_if(pages, [&](const Destination& row) {
        return row.ordinal == PUSH_ORDINAL || row.ordinal == CAMERA_ORDINAL
            || (without_toolbars && row.ordinal == TOOLBARS_ORDINAL);
    });
    return pages;
}

std::optional<Destination> destination_of(Route route)
{
    for (const Destination& row : app_pages())
        if (row.ordinal == route.number())
            return row;
    return std::nullopt;
}

BoxedPiece settings_page() { return empty_destination(); }

}
