#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <zub/core/node_id.hpp>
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

// A piece whose build is a closure taking the parent.
template <class F> class FnPiece final : public Piece {
public:
    explicit FnPiece(F build)
        : m_build(std::move(build))
    {
    }
    NodeId build(NodeId parent) override { return m_build(parent); }

private:
    F m_build;
};
template <class F> BoxedPiece make_piece(F build) { return std::make_unique<FnPiece<F>>(std::move(build)); }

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
