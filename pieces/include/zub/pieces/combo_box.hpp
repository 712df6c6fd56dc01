#pragma once

#include <optional>
#include <string>
#include <vector>

#include <zub/pieces/piece.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>

// The combo box: an editable text with a drop-down list of suggestions, shown by the backend's
// "zub.piece.combobox" control. The text signal follows what the user types or picks, and the
// control follows the signals; a text the user typed is not sent back to the control.
namespace zub::pieces {

class ComboBox final : public Piece {
public:
    ComboBox(zub::reactive::Signal<std::vector<std::string>> items, zub::reactive::Signal<std::string> text)
        : m_items(items)
        , m_text(text)
    {
    }
    // The hint shown while the text is empty, read once at the build.
    ComboBox&& placeholder(TextSource placeholder) &&
    {
        m_placeholder = std::move(placeholder);
        return std::move(*this);
    }

    NodeId build(NodeId parent) override;

private:
    zub::reactive::Signal<std::vector<std::string>> m_items;
    zub::reactive::Signal<std::string> m_text;
    std::optional<TextSource> m_placeholder;
    bool m_built { false };
};

}
