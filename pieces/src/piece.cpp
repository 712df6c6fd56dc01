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
void panic_inner_piece_type() { zub::panic("the decorated piece holds no piece of that type"); }

NodeId Modifier::build(NodeId parent)
{
    if (!m_inner)
        panic_built_twice("Modifier");
    return build_around(std::move(m_inner), parent);
}

namespace {
    class FunctionModifier final : public Modifier {
    public:
        explicit FunctionModifier(Wrapper wrapper)
            : m_wrapper(std::move(wrapper))
        {
        }
        void wrap(BoxedPiece inner) override
        {
            Modifier::wrap(std::exchange(m_wrapper, nullptr)(std::move(inner)));
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            return build_piece(std::move(inner), parent);
        }

    private:
        Wrapper m_wrapper;
    };

    // The innermost box: builds the inner piece, runs the hooks in push order (each released right
    // after its call; the rest released unrun when one fails), then publishes the node in the
    // cell. While the hooks run the cell is still empty. Dropped unbuilt, it releases the piece,
    // then the hooks unrun, then its holder of the cell.
    class Hooked final : public Piece {
    public:
        Hooked(BoxedPiece inner, std::vector<Hook> hooks, NodeCell cell)
            : m_inner(std::move(inner))
            , m_hooks(std::move(hooks))
            , m_cell(std::move(cell))
        {
        }
        ~Hooked() override
        {
            m_inner.reset();
            m_hooks.clear();
        }
        NodeId build(NodeId parent) override
        {
            if (!m_inner)
                panic_built_twice("Hooked");
            NodeCell cell = std::move(m_cell);
            std::vector<Hook> hooks = std::move(m_hooks);
            NodeId id = build_piece(std::move(m_inner), parent);
            for (Hook& hook : hooks)
                std::exchange(hook, nullptr)(id);
            hooks.clear();
            *cell = id;
            return id;
        }

    private:
        BoxedPiece m_inner;
        std::vector<Hook> m_hooks;
        NodeCell m_cell;
    };
}

ModifierBox modifier_from(Wrapper wrapper) { return std::make_unique<FunctionModifier>(std::move(wrapper)); }

Wrapper as_wrapper(ModifierBox modifier)
{
    auto held = std::make_shared<ModifierBox>(std::move(modifier));
    return [held](BoxedPiece inner) -> BoxedPiece {
        ModifierBox taken = std::move(*held);
        if (!taken)
            panic_built_twice("Wrapper");
        taken->wrap(std::move(inner));
        return taken;
    };
}

Decorated::~Decorated()
{
    m_inner.reset();
    m_wrappers.clear();
    m_hooks.clear();
    m_on_built.clear();
}

NodeId Decorated::build(NodeId parent)
{
    if (!m_inner)
        panic_built_twice("Decorated");
    // Declared so that a failure releases the wrappers not yet called first, then this holder of
    // the cell, then the on-built callbacks unrun.
    std::vector<Hook> on_built = std::move(m_on_built);
    NodeCell cell = std::make_shared<std::optional<NodeId>>();
    std::vector<ModifierBox> wrappers = std::move(m_wrappers);
    size_t wrapper_count = wrappers.size();
    BoxedPiece piece = std::make_unique<Hooked>(std::move(m_inner), std::move(m_hooks), cell);
    for (ModifierBox& wrapper : wrappers) {
        ModifierBox entry = std::move(wrapper);
        entry->wrap(std::move(piece));
        piece = std::move(entry);
    }
    std::vector<ModifierBox>().swap(wrappers);
    NodeId outer = build_piece(std::move(piece), parent);
    // Input at the inner node that it does not take itself goes to the outermost node.
    if (wrapper_count > 0 && *cell) {
        NodeId inner = **cell;
        zub::core::with_tree_call(&zub::core::NativeTree::forward_events, inner, outer);
    }
    for (Hook& callback : on_built)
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

void NodeSlot::clear_if(NodeId node) const
{
    if (*m_cell != node)
        return;
    m_cell->reset();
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
