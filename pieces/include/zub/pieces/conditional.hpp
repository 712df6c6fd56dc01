#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <source_location>
#include <utility>

#include <zub/pieces/piece.hpp>

// Conditional content: pieces that create and destroy nodes as reactive state changes, rather
// than hiding them. The content lives in a child scope of its own; when the choice changes that
// scope is disposed (its effects stop, its cleanups run) before its nodes are removed, and the new
// content is built in a fresh scope.
//
// The top node is a transparent "zub.layout" holder: inside a stack or wrap container its content
// is laid out as the container's own children, in the holder's place.
namespace zub::pieces {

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

// The multi-way form: the content for the current key (none when `content` answers an empty
// piece), rebuilt whenever the key changes.
class Switch final : public Piece {
public:
    Switch(std::function<int64_t()> key, std::function<BoxedPiece(int64_t)> content,
        std::source_location site = std::source_location::current());
    NodeId build(NodeId parent) override;

private:
    std::function<int64_t()> m_key;
    std::function<BoxedPiece(int64_t)> m_content;
    std::source_location m_site;
    bool m_built { false };
};

}
