#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <zub/core/runtime/native_event.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>

// The pager: one of several pages shown at a time. The application owns what is shown (a state
// signal) and learns the user's choice through its selection callback; it decides whether to write
// the new selection. On a backend with a native pager the pages go into a "zub.piece.pager" node
// that reports the user's swipes as text reports; otherwise they are stacked in a plain container
// and only the selected page is visible.
namespace zub::pieces {

// The page at position i of the builder's list has the key i.
struct PagerState {
    std::vector<uint64_t> pages;
    uint64_t selected { 0 };
    // Advanced by the application when it changes the set of pages: reports carrying another
    // epoch are about an older set and are ignored.
    uint64_t epoch { 0 };
    friend bool operator==(const PagerState&, const PagerState&) = default;
};

using PageSelect = std::shared_ptr<const std::function<void(uint64_t key)>>;

// Whether the page with `key` shows: it is the selected key and one of the pages.
bool page_visible(const PagerState& state, uint64_t key);

// What the pager's handler needs to answer its node's events.
struct PagerHandlerState {
    zub::reactive::Signal<PagerState> state;
    // True between a "begin" and a "settle" report of the current epoch.
    zub::reactive::Signal<bool> swiping;
    PageSelect on_select;
    std::optional<Binding<double>> position;
};

// One event of the pager's node: the swipe reports (a named event's text or any text event) and
// the select-index event. Every other event is ignored.
void handle_pager_event(const PagerHandlerState& handler, const zub::core::NativeEvent& event);

class Pager final : public Piece {
public:
    Pager(std::vector<BoxedPiece> pages, zub::reactive::Signal<PagerState> state,
        zub::reactive::Signal<bool> swiping, PageSelect on_select)
        : m_pages(std::move(pages))
        , m_state(state)
        , m_swiping(swiping)
        , m_on_select(std::move(on_select))
    {
    }
    // A page position that follows the selection and the swipe's progress.
    Pager&& position(Binding<double> position) &&
    {
        m_position = std::move(position);
        return std::move(*this);
    }

    NodeId build(NodeId parent) override;

private:
    std::vector<BoxedPiece> m_pages;
    zub::reactive::Signal<PagerState> m_state;
    zub::reactive::Signal<bool> m_swiping;
    PageSelect m_on_select;
    std::optional<Binding<double>> m_position;
    bool m_built { false };
};

}
