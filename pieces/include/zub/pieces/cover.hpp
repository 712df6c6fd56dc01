#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zub/core/navigation/navigation.hpp>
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
    // The item cover: presented while the signal holds a key, its content built anew for each
    // other key.
    Cover(zub::reactive::Signal<std::optional<std::string>> presented, std::function<BoxedPiece()> content);
    // The flag cover: presented while the flag is true; as a navigation stack its one level is
    // named `word`.
    Cover(zub::reactive::Signal<bool> presented, std::function<BoxedPiece()> content, std::string word);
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
    // Registers the cover as a navigation stack of its own while its build scope lives, ranked by
    // its presentation (the latest presented first, 0 while hidden). The item cover takes every
    // segment as its key; the flag cover is presented by its word alone and its root (the empty
    // segment) leaves it presented. One back step dismisses what is shown.
    Cover&& own_stack() &&
    {
        m_own_stack = true;
        return std::move(*this);
    }

    NodeId build(NodeId parent) override;

private:
    // The key presented now (read tracked); the user's dismissal; the hooks of the cover's stack.
    std::function<std::optional<std::string>()> m_presented;
    std::function<void()> m_dismiss;
    std::function<zub::core::NavStackEntry()> m_stack;
    std::function<BoxedPiece()> m_content;
    CoverBackdropFn m_backdrop;
    zub::spec::CoverNodeProps m_props;
    bool m_own_stack { false };
    bool m_built { false };
};

}
