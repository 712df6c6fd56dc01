#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <zub/core/tree/node_id.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/trigger.hpp>

// The piece contract: a one-shot builder whose single operation creates its nodes under a parent
// and answers its top node. Building consumes the piece.
namespace zub::pieces {

using zub::core::NodeId;

class Piece {
public:
    virtual ~Piece() = default;
    virtual NodeId build(NodeId parent) = 0;
};
using BoxedPiece = std::unique_ptr<Piece>;

// Builds the piece under the parent and releases it.
NodeId build_piece(BoxedPiece piece, NodeId parent);

// Builds the piece with `scope` as the current owner scope (so the effects and handlers it
// creates belong to that scope) and restores the previous current scope, also on a panic.
NodeId build_in_scope(zub::reactive::ScopeKey scope, BoxedPiece piece, NodeId parent);

// Stops with "{what} built once": a piece's description is taken by its first build.
[[noreturn]] void panic_built_twice(std::string_view what);

// A piece whose build is a closure taking the parent. The closure (and all it captured) is
// released as the build starts; a second build panics.
template <class F> class FnPiece final : public Piece {
public:
    explicit FnPiece(F build)
        : m_build(std::move(build))
    {
    }
    NodeId build(NodeId parent) override
    {
        if (!m_build)
            panic_built_twice("Piece");
        F body = std::move(*m_build);
        m_build.reset();
        return body(parent);
    }

private:
    std::optional<F> m_build;
};
template <class F> BoxedPiece make_piece(F build) { return std::make_unique<FnPiece<F>>(std::move(build)); }

// A concrete piece value or an already boxed one, turned into a boxed piece.
template <class P> BoxedPiece boxed(P&& piece)
{
    using T = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<T, BoxedPiece>)
        return std::move(piece);
    else if constexpr (requires { std::move(piece).into_piece(); })
        return std::move(piece).into_piece();
    else {
        static_assert(std::derived_from<T, Piece>, "not a piece");
        static_assert(!std::is_lvalue_reference_v<P>, "a piece is consumed: pass it with std::move");
        return std::make_unique<T>(std::move(piece));
    }
}

// A list of children in declaration order.
template <class... P> std::vector<BoxedPiece> children(P&&... pieces)
{
    std::vector<BoxedPiece> out;
    out.reserve(sizeof...(P));
    (out.push_back(boxed(std::forward<P>(pieces))), ...);
    return out;
}

// A wrapper takes the piece built so far and answers the piece that wraps it. A hook receives a
// built node id. Both are called once.
using Wrapper = std::function<BoxedPiece(BoxedPiece)>;
using Hook = std::function<void(NodeId)>;
// Shared cell into which the innermost piece writes its node id once built.
using NodeCell = std::shared_ptr<std::optional<NodeId>>;

// A piece with pending decorations. Wrappers apply in push order (the last pushed is built under
// the parent), hooks run with the innermost node right after it exists, on-built callbacks run
// with the outermost node once everything is built.
class Decorated {
public:
    explicit Decorated(BoxedPiece inner)
        : m_inner(std::move(inner))
    {
    }
    Decorated&& wrap(Wrapper wrapper) &&
    {
        m_wrappers.push_back(std::move(wrapper));
        return std::move(*this);
    }
    Decorated&& hook(Hook hook) &&
    {
        m_hooks.push_back(std::move(hook));
        return std::move(*this);
    }
    Decorated&& on_built(Hook callback) &&
    {
        m_on_built.push_back(std::move(callback));
        return std::move(*this);
    }
    // The node the innermost piece was built as, once built.
    const NodeCell& inner_cell() const { return m_cell; }

    NodeId build(NodeId parent) &&;
    BoxedPiece into_piece() &&;

private:
    BoxedPiece m_inner;
    std::vector<Wrapper> m_wrappers;
    std::vector<Hook> m_hooks;
    std::vector<Hook> m_on_built;
    NodeCell m_cell { std::make_shared<std::optional<NodeId>>() };
};

// A handle through which a piece publishes the node it was built as. Reading it through get()
// tracks the slot, so a binding that reads it runs again when a new node is published.
class NodeSlot {
public:
    // Creates the slot's trigger under the current scope.
    static NodeSlot create();
    void set(NodeId node) const;
    // The published node while the tree still knows it; none before set() and after removal.
    std::optional<NodeId> get() const;

private:
    std::shared_ptr<std::optional<NodeId>> m_cell;
    zub::reactive::Trigger m_trigger;
};

}
