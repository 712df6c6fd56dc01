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
#include <zub/localization/localized_string.hpp>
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

// Accessibility (Decorated::accessibility and its short forms): merged into the inner node;
// dynamic texts and the selected state stay bound, each attribute re-sent alone when it changes.
// The hint is the accessible description. A text resolved once keeps the language of the build.
struct AccessibilityAttrs {
    std::optional<ValueSource<bool>> selected;
    zub::spec::Accessibility base;
    std::optional<TextSource> label;
    std::optional<TextSource> description;
    std::optional<TextSource> value;

    // The label or hint as the message, resolved again whenever the locale or an argument
    // changes; a later call replaces an earlier text.
    AccessibilityAttrs&& with_label(zub::localization::LocalizedString message) &&;
    AccessibilityAttrs&& with_hint(zub::localization::LocalizedString message) &&;
};
// The modifier behind Decorated::accessibility.
ModifierBox accessibility_modifier(AccessibilityAttrs attrs);
zub::core::AccessibilityProps to_node_accessibility(const zub::spec::Accessibility& record);

// Text and menu decorators (in place).
// Sets the element id on the node itself (links are not followed) and marks the node as natively
// tweaked, so a later rebuild of its widget warns.
Wrapper tweaked_id(std::string id);

// The entries of a context menu opened at a pointer position (Decorated::context_menu). Every
// opening builds them in a new scope, disposed when the menu is opened again or when the scope
// that built the decorator goes: actions registered with register_scoped_menu_action live as long
// as the menu they belong to.
using MenuItems = std::shared_ptr<const std::function<std::vector<zub::core::MenuItem>(double x, double y)>>;

}
