#include <zub/spec/accessibility.hpp>

namespace zub::spec {

void Accessibility::merge(const Accessibility& update)
{
    if (update.label)
        label = update.label;
    if (update.description)
        description = update.description;
    if (update.value)
        value = update.value;
    if (update.identifier)
        identifier = update.identifier;
    if (update.role != AccessibilityRole::None) {
        role = update.role;
        level = update.level;
    }
    hidden = hidden || update.hidden;
    second_flag = second_flag || update.second_flag;
    if (update.selected)
        selected = update.selected;
}

}
