#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/combo_box.hpp>
#include <zub/spec/native_controls.hpp>

namespace zub::pieces {

using zub::core::EventKind;
using zub::core::NativeEvent;

namespace {
    // The last text the control reported that has not yet come back through the text signal.
    using ComboEcho = std::shared_ptr<zub::core::BorrowCell<std::optional<std::string>>>;
}

NodeId ComboBox::build(NodeId parent)
{
    if (m_built)
        panic_built_twice("ComboBox");
    m_built = true;
    zub::reactive::Signal<std::vector<std::string>> items = m_items;
    zub::reactive::Signal<std::string> text = m_text;
    std::vector<std::string> initial_items = items.get_untracked();
    std::string initial_text = text.get_untracked();
    std::string placeholder = m_placeholder ? m_placeholder->evaluate_untracked() : std::string();

    zub::core::LayoutTraits traits;
    traits.expand_width = true;
    NodeId node = zub::core::append_new_text_node(parent, zub::spec::COMBO_BOX_KIND,
        zub::core::PropsValue::make(zub::spec::ComboProps { initial_items, initial_text, placeholder }),
        traits);

    bind_seeded<std::vector<std::string>>(
        std::move(initial_items), [items] { return items.get(); },
        [node](const std::vector<std::string>& list) {
            zub::core::with_tree_update_node_relayout(node, zub::spec::ComboUpdate::items(list), true);
        });

    auto echo = std::make_shared<zub::core::BorrowCell<std::optional<std::string>>>();
    bind_seeded<std::string>(
        std::move(initial_text), [text] { return text.get(); },
        [node, echo](const std::string& value) {
            std::optional<std::string> reported;
            {
                zub::core::BorrowCell<std::optional<std::string>>::Mut cell(*echo);
                reported = std::exchange(*cell, std::nullopt);
            }
            // The control reported this text itself and already shows it.
            if (reported && *reported == value)
                return;
            zub::core::with_tree_update_node(node, zub::spec::ComboUpdate::text(value));
        });

    on_native_event(node, [items, text, echo](const NativeEvent& event) {
        if (event.kind == EventKind::Selected) {
            const auto* row = event.as<zub::core::payload::Signed>();
            if (!row || row->value < 0)
                return;
            std::vector<std::string> list = items.get_untracked();
            if (uint64_t(row->value) < list.size())
                text.set(list[size_t(row->value)]);
        } else if (event.kind == EventKind::TextChanged) {
            const auto* typed = event.as<zub::core::payload::Text>();
            if (!typed)
                return;
            *zub::core::BorrowCell<std::optional<std::string>>::Mut(*echo) = typed->text;
            text.set(typed->text);
        }
    });
    return node;
}

}
