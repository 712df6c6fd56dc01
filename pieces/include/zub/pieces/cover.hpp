#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zub/pieces/piece.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_updates.hpp>

// A cover: content presented over the window while a presented key is set. The "zub.cover" node
// takes no room where it is built; the backend shows it over the window's root on the show update
// and hides it on the dismiss update, then confirms with a Dismissed event. The content is built
// in a scope of its own when a key is set and disposed once the backend confirms the dismissal
// (or when another key replaces it).
namespace zub::pieces {

// What a backdrop closure answers for a key and the cover's last reported size.
struct CoverBackdrop {
    zub::spec::DecorationProps background;
    double first { 0.0 };
    double second { 0.0 };
};
using CoverBackdropFn = std::shared_ptr<
    const std::function<CoverBackdrop(const std::string& key, double width, double height)>>;

class Cover final : public Piece {
public:
    Cover(zub::reactive::Signal<std::optional<std::string>> presented, std::function<BoxedPiece()> content)
        : m_presented(presented)
        , m_content(std::move(content))
    {
    }
    Cover&& backdrop(CoverBackdropFn backdrop) &&
    {
        m_backdrop = std::move(backdrop);
        return std::move(*this);
    }
    Cover&& style(uint8_t kind, uint8_t variant) &&
    {
        m_props.kind = kind;
        m_props.variant = variant;
        return std::move(*this);
    }
    Cover&& option(uint8_t option) &&
    {
        m_props.option = option;
        return std::move(*this);
    }
    // Registers the cover as a navigation stack of its own while its build scope lives: a route
    // step pushes a key, one back step dismisses what is shown.
    Cover&& own_stack() &&
    {
        m_own_stack = true;
        return std::move(*this);
    }

    NodeId build(NodeId parent) override;

private:
    zub::reactive::Signal<std::optional<std::string>> m_presented;
    std::function<BoxedPiece()> m_content;
    CoverBackdropFn m_backdrop;
    zub::spec::CoverNodeProps m_props;
    bool m_own_stack { false };
    bool m_built { false };
};

}
