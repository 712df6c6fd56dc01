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
    // Builds the presented content; told whether it fills the window.
    using Content = std::function<BoxedPiece(bool full)>;
    // The item cover: presented while the signal holds a key, its content built anew for each
    // other key.
    Cover(zub::reactive::Signal<std::optional<std::string>> presented, Content content);
    Cover(zub::reactive::Signal<std::optional<std::string>> presented, std::function<BoxedPiece()> content);
    // The flag cover: presented while the flag is true; as a navigation stack its one level is
    // named `word`.
    Cover(zub::reactive::Signal<bool> presented, Content content, std::string word);
    Cover(zub::reactive::Signal<bool> presented, std::function<BoxedPiece()> content, std::string word);
    // What is drawn behind content that does not fill the window.
    Cover&& backdrop(CoverBackdropFn backdrop) &&
    {
        m_backdrop = std::move(backdrop);
        return std::move(*this);
    }
    // The node's three option flags (see `CoverNodeProps`). A cover that asks for a sheet style
    // (`first`) without being a sheet, on a backend without native sheets, fills the window while
    // the window's size classes are not yet known or its height class is above compact: its
    // content is then built in the full-window container (`third` is that container's option) and
    // nothing is drawn behind it.
    Cover&& options(bool first, bool sheet, bool third) &&
    {
        m_props.first = first;
        m_props.sheet = sheet;
        m_props.third = third;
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
    Content m_content;
    CoverBackdropFn m_backdrop;
    zub::spec::CoverNodeProps m_props;
    bool m_own_stack { false };
    bool m_built { false };
};

}
