#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::pieces {

NodeId build_piece(BoxedPiece piece, NodeId parent) { return piece->build(parent); }

NodeId build_in_scope(zub::reactive::ScopeKey scope, BoxedPiece piece, NodeId parent)
{
    zub::reactive::OwnerGuard current(scope);
    return build_piece(std::move(piece), parent);
}

void panic_built_twice(std::string_view what) { zub::panic("{} built once", what); }

namespace {
    // The innermost box: builds the leaf, runs the hooks in push order (each released after its
    // call, the rest released even when one fails), then publishes the node in the cell.
    class Hooked final : public Piece {
    public:
        Hooked(BoxedPiece leaf, std::vector<Hook> hooks, NodeCell cell)
            : m_leaf(std::move(leaf))
            , m_hooks(std::move(hooks))
            , m_cell(std::move(cell))
        {
        }
        NodeId build(NodeId parent) override
        {
            NodeId id = build_piece(std::move(m_leaf), parent);
            std::vector<Hook> hooks = std::move(m_hooks);
            for (Hook& hook : hooks)
                std::exchange(hook, nullptr)(id);
            *m_cell = id;
            m_cell.reset();
            return id;
        }

    private:
        BoxedPiece m_leaf;
        std::vector<Hook> m_hooks;
        NodeCell m_cell;
    };
}

BoxedPiece Decorated::into_piece() &&
{
    auto shared = std::make_shared<Decorated>(std::move(*this));
    return make_piece([shared](NodeId parent) { return std::move(*shared).build(parent); });
}

NodeId Decorated::build(NodeId parent) &&
{
    if (!m_inner)
        panic_built_twice("Decorated");
    BoxedPiece piece = std::make_unique<Hooked>(std::move(m_inner), std::move(m_hooks), m_cell);
    std::vector<Wrapper> wrappers = std::move(m_wrappers);
    for (Wrapper& wrapper : wrappers)
        piece = std::exchange(wrapper, nullptr)(std::move(piece));
    NodeId outer = build_piece(std::move(piece), parent);
    // Input at the inner node that it does not take itself goes to the wrapping node.
    if (!wrappers.empty() && *m_cell && **m_cell != outer) {
        NodeId inner = **m_cell;
        zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.forward_events(inner, outer); });
    }
    std::vector<Hook> callbacks = std::move(m_on_built);
    for (Hook& callback : callbacks)
        std::exchange(callback, nullptr)(outer);
    return outer;
}

NodeSlot NodeSlot::create()
{
    NodeSlot slot;
    slot.m_cell = std::make_shared<std::optional<NodeId>>();
    slot.m_trigger = zub::reactive::Trigger::create();
    return slot;
}

void NodeSlot::set(NodeId node) const
{
    *m_cell = node;
    m_trigger.notify();
}

std::optional<NodeId> NodeSlot::get() const
{
    m_trigger.track();
    if (!*m_cell)
        return std::nullopt;
    if (!zub::core::with_tree_call(&zub::core::NativeTree::kind, **m_cell).has_value())
        return std::nullopt;
    return *m_cell;
}

}
