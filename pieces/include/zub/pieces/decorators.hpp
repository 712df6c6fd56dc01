#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <zub/core/automation/element_ids.hpp>
#include <zub/core/input/cursor.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node.hpp>
#include <zub/pieces/gestures.hpp>
#include <zub/pieces/handlers.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/spec/accessibility.hpp>
#include <zub/spec/drawing.hpp>
#include <zub/spec/node_updates.hpp>

// Decorators: wrappers that change how one piece looks or behaves without the piece knowing.
// Push them on a Decorated builder; they apply in push order, the last pushed outermost.
// In-place decorators build the inner piece and then make one tree call on its node (and answer
// that node); wrapping decorators create their own node under the parent (a decoration container
// or a layout node), build the inner piece inside it and answer their node. A decorator's
// bindings are created after the inner piece is built, so they run after the inner piece's own.
namespace zub::pieces {

// Accessibility: merged into the inner node; dynamic texts and the selected state stay bound,
// each attribute re-sent alone when it changes.
struct AccessibilityAttrs {
    std::optional<ValueSource<bool>> selected;
    zub::spec::Accessibility base;
    std::optional<TextSource> label;
    std::optional<TextSource> description;
    std::optional<TextSource> value;
};
Wrapper accessibility(AccessibilityAttrs attrs);
Wrapper accessibility_heading(uint8_t level);
Wrapper accessibility_button();
Wrapper accessibility_label(TextSource label);
// Binds the selected state even for a fixed flag; without a source no state is set at all.
Wrapper accessibility_selected(std::optional<ValueSource<bool>> selected);
zub::core::AccessibilityProps to_node_accessibility(const zub::spec::Accessibility& record);

// Input decorators (the gesture and key decorators are in gestures.hpp).
// A tap that follows a link target (the link rule).
Wrapper tap_link(LinkTarget link);

// Text and menu decorators (in place).
// Sets the element id on the node itself (links are not followed) and marks the node as natively
// tweaked, so a later rebuild of its widget warns.
Wrapper tweaked_id(std::string id);

// The entries of a context menu opened at a pointer position. Every opening builds them in a new
// scope, disposed when the menu is opened again or when the scope that built the decorator goes:
// actions registered with register_scoped_menu_action live as long as the menu they belong to.
using MenuItems = std::shared_ptr<const std::function<std::vector<zub::core::MenuItem>(double x, double y)>>;
Wrapper context_menu(MenuItems items);

}
