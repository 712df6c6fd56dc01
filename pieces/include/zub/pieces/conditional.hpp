#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>

#include <zub/pieces/piece.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/untrack.hpp>

// Conditional content: pieces that create and destroy nodes as reactive state changes, rather
// than hiding them. The content lives in a child scope of its own; when the choice changes that
// scope is disposed (its effects stop, its cleanups run) before its nodes are removed, and the new
// content is built in a fresh scope.
//
// The top node is a transparent "zub.layout" holder: inside a stack or wrap container its content
// is laid out as the container's own children, in the holder's place.
namespace zub::pieces {

namespace detail {

    // The holder of one conditional piece and the scope of what it shows.
    class SwitchContent {
    public:
        SwitchContent(NodeId parent, std::source_location site);

        NodeId holder() const { return m_holder; }
        bool holder_alive() const;
        // Disposes the content's scope, then removes the holder's children; nothing when no
        // content is shown.
        void clear();
        // Builds what `content` answers (an empty piece builds nothing) in a new child scope of the
        // scope the piece was built in.
        void show(const std::function<BoxedPiece()>& content);

    private:
        NodeId m_holder;
        reactive::ScopeKey m_owner;
        std::optional<reactive::ScopeKey> m_scope;
        bool m_clearing { false };
        std::source_location m_site;
    };

    // Whether a key value stands for no content: an absent optional, 255 for a one-byte key;
    // keys of other types always have content (their content may still be an empty piece).
    template <class Key> bool is_no_content(const Key& key)
    {
        if constexpr (requires { key.has_value(); })
            return !key.has_value();
        else if constexpr (std::is_same_v<Key, uint8_t>)
            return key == 255;
        else
            return false;
    }

}

// The multi-way form: the content for the current key, rebuilt whenever the key changes. Keys are
// compared with ==: element by element for lists, by identity for shared pointers, and a key that
// holds a NaN never equals the last one, so it rebuilds on every run. An absent optional key (255
// for a one-byte key) shows nothing.
template <class Key = int64_t> class Switch final : public Piece {
public:
    Switch(std::function<Key()> key, std::function<BoxedPiece(const Key&)> content,
        std::source_location site = std::source_location::current())
        : m_key(std::move(key))
        , m_content(std::move(content))
        , m_site(site)
    {
    }

    // The holder; a second build stops with "Switch built once".
    NodeId build(NodeId parent) override
    {
        if (std::exchange(m_built, true))
            panic_built_twice("Switch");
        auto content = std::make_shared<detail::SwitchContent>(parent, m_site);
        auto key = std::make_shared<std::function<Key()>>(std::move(m_key));
        auto make = std::make_shared<std::function<BoxedPiece(const Key&)>>(std::move(m_content));
        Key first = reactive::untrack([&] { return (*key)(); });
        if (!detail::is_no_content(first))
            content->show([&] { return (*make)(first); });
        reactive::Effect::create_in_phase(
            [content, key, make, previous = std::optional<Key>()]() mutable {
                Key now = (*key)();
                std::optional<Key> former = std::exchange(previous, now);
                if (!former)
                    return; // the build showed this key's content
                reactive::untrack([&] {
                    if (*former == now || !content->holder_alive())
                        return;
                    content->clear();
                    if (!detail::is_no_content(now))
                        content->show([&] { return (*make)(now); });
                });
            },
            1, m_site);
        return content->holder();
    }

private:
    std::function<Key()> m_key;
    std::function<BoxedPiece(const Key&)> m_content;
    std::source_location m_site;
    bool m_built { false };
};

template <class F, class C> Switch(F, C) -> Switch<std::decay_t<std::invoke_result_t<F&>>>;
template <class F, class C>
Switch(F, C, std::source_location) -> Switch<std::decay_t<std::invoke_result_t<F&>>>;

// Shows `then_content` while the condition holds, else `otherwise_content` (or nothing). The
// condition may read signals; the content is rebuilt only when its value flips.
class DynamicChildren final : public Piece {
public:
    DynamicChildren(std::function<bool()> condition, std::function<BoxedPiece()> then_content,
        std::function<BoxedPiece()> otherwise_content = nullptr,
        std::source_location site = std::source_location::current());
    // What is shown while the condition does not hold; replaces an earlier alternative.
    DynamicChildren&& otherwise(std::function<BoxedPiece()> content) &&
    {
        m_otherwise = std::move(content);
        return std::move(*this);
    }
    NodeId build(NodeId parent) override;

private:
    std::function<bool()> m_condition;
    std::function<BoxedPiece()> m_then;
    std::function<BoxedPiece()> m_otherwise;
    std::source_location m_site;
    bool m_built { false };
};

inline DynamicChildren show_if(std::function<bool()> condition, std::function<BoxedPiece()> then_content,
    std::function<BoxedPiece()> otherwise_content = nullptr,
    std::source_location site = std::source_location::current())
{
    return DynamicChildren(std::move(condition), std::move(then_content), std::move(otherwise_content), site);
}

}
