#include <zub/pieces/nav_bindings.hpp>

#include <utility>

#include <zub/core/environment/ambient.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/text_binding.hpp>

namespace zub::pieces {

std::string menu_item_title_text(const MenuItemTitle& title)
{
    if (title.alternative && title.state && title.state->get_untracked())
        return title.alternative->evaluate();
    if (title.title)
        return title.title->evaluate();
    return title.fallback;
}

void bind_nav_page_title(NodeId page, const TextSource& title, std::string initial)
{
    bind_text(title, page, std::move(initial), false,
        [](const std::string& text) { return zub::spec::NavPageChange { text }; });
}

namespace {
    struct TitleWhileEmpty {
        std::string title;
        bool routes_empty { true };
        bool operator==(const TitleWhileEmpty&) const = default;
    };
}

void bind_nav_title(NodeId page, TextSource title, std::function<bool()> routes_empty, std::string initial)
{
    bind_seeded<TitleWhileEmpty>(
        TitleWhileEmpty { std::move(initial), true },
        [title = std::move(title), routes_empty = std::move(routes_empty)] {
            return TitleWhileEmpty { title.evaluate(), routes_empty() };
        },
        [page](const TitleWhileEmpty& now) {
            if (now.routes_empty)
                zub::core::with_tree_update_node(page, zub::spec::NavPageChange { now.title });
        });
}

void bind_menu_item_title(NodeId menu, std::shared_ptr<zub::spec::NavMenuProps> shown, uint32_t index,
    MenuItemTitle title, std::string initial)
{
    bind_seeded<std::string>(
        std::move(initial), [title = std::move(title)] { return menu_item_title_text(title); },
        [menu, shown = std::move(shown), index](const std::string& text) {
            if (index >= shown->items.size())
                return; // the menu no longer has the item
            shown->items[index].title = text;
            zub::spec::NavMenuChange change;
            change.tag = zub::spec::NavMenuChange::Tag::Items;
            change.items = shown->items;
            change.changed = std::vector<uint32_t> { index };
            change.selected = shown->selected;
            zub::core::with_tree_update_node(menu, std::move(change));
        });
}

void bind_nav_menu_state(NodeId menu, ValueSource<uint8_t> state)
{
    bind<uint8_t>([state = std::move(state)] { return state.evaluate(); },
        [menu](uint8_t byte) {
            zub::spec::NavMenuChange change;
            change.tag = zub::spec::NavMenuChange::Tag::State;
            change.state = byte;
            zub::core::with_tree_update_node(menu, std::move(change));
        });
}

uint8_t split_display_mode(const SplitModeConfig& config, std::optional<zub::core::WindowSizeClass> width)
{
    using zub::core::WindowSizeClass;
    if (config.column_mode == 1)
        return 2;
    if (config.column_mode == 0) {
        if (!config.adaptive)
            return uint8_t(config.compact_choice + 1);
        if (!width || *width >= WindowSizeClass::Expanded)
            return 0;
        return *width == WindowSizeClass::Compact ? uint8_t(config.compact_choice + 1) : 3;
    }
    if (!config.adaptive)
        return 1;
    return width == WindowSizeClass::Compact ? 1 : 0;
}

void bind_split_mode(
    NodeId nav, SplitModeConfig config, uint8_t initial, std::function<void(uint8_t)> rearrange)
{
    bind_seeded<uint8_t>(
        initial,
        [config] {
            std::optional<zub::core::SizeClasses> classes = zub::core::ambient_value();
            return split_display_mode(config,
                classes ? std::optional(classes->width) : std::optional<zub::core::WindowSizeClass>());
        },
        [nav, rearrange = std::move(rearrange)](uint8_t mode) {
            zub::spec::NavHostChange change;
            change.tag = zub::spec::NavHostChange::Tag::DisplayMode;
            change.mode = mode;
            zub::core::with_tree_update_and_relayout(nav, std::move(change));
            if (rearrange)
                rearrange(mode);
        });
}

}
