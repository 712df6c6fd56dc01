#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/picker_bindings.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/node_props.hpp>

// The picker ("zub.picker"): one value chosen among options, shown as a drop-down (Menu), a row
// of linked buttons (Segmented) or a column of radio buttons (Inline). The selection follows the
// signal; the option the user chooses is written into it. Without options it is disabled.
namespace zub::pieces {

template <class V> class Picker final : public Piece {
public:
    Picker(PickerOptions<V> options, zub::reactive::Signal<V> selection)
        : m_options(std::move(options))
        , m_selection(selection)
    {
    }
    Picker(std::vector<PickerOption<V>> options, zub::reactive::Signal<V> selection)
        : Picker(PickerOptions<V>(std::move(options)), selection)
    {
    }
    Picker&& style(PickerStyle style) &&
    {
        m_style = style;
        return std::move(*this);
    }
    Picker&& enabled(BoolSource on) &&
    {
        m_enabled = std::move(on);
        return std::move(*this);
    }

    NodeId build(NodeId parent) override
    {
        if (std::exchange(m_built, true))
            panic_built_twice("Picker");
        std::vector<V> values;
        std::vector<std::string> labels;
        zub::reactive::untrack([&] {
            std::vector<PickerOption<V>> current = m_options.evaluate();
            values.reserve(current.size());
            labels.reserve(current.size());
            for (PickerOption<V>& option : current) {
                values.push_back(std::move(option.value));
                labels.push_back(option.label.evaluate());
            }
        });
        auto cell = std::make_shared<std::vector<V>>(std::move(values));
        zub::reactive::Signal<V> selection = m_selection;
        V chosen = selection.get_untracked();
        uint64_t index = picker_index_of(*cell, chosen).value_or(0);
        bool enabled = m_enabled.evaluate_untracked() && !cell->empty();

        zub::spec::PickerProps props { labels, index, enabled, uint8_t(m_style) };
        NodeId node = zub::core::append_new_text_node(
            parent, "zub.picker", zub::core::PropsValue::make(std::move(props)));

        bind_picker_enabled<V>(node, cell, std::move(m_enabled), enabled);
        bind_picker_options<V>(node, std::move(m_options), cell, selection, m_style, std::move(labels));
        bind_picker_selection<V>(node, cell, selection, m_style, index);

        on_native_event(node, [cell, selection](const zub::core::NativeEvent& event) {
            if (event.kind != zub::core::EventKind::Selected)
                return;
            const auto* chosen = event.as<zub::core::payload::Signed>();
            if (!chosen || chosen->value < 0 || uint64_t(chosen->value) >= cell->size())
                return;
            V value = (*cell)[size_t(chosen->value)];
            selection.set(std::move(value));
        });
        return node;
    }

private:
    PickerOptions<V> m_options;
    zub::reactive::Signal<V> m_selection;
    PickerStyle m_style { PickerStyle::Menu };
    BoolSource m_enabled { true };
    bool m_built { false };
};

}
