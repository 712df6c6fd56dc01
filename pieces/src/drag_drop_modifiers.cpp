#include <memory>
#include <typeinfo>
#include <utility>

#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/node_attachments.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/drag_source.hpp>
#include <zub/spec/transfer.hpp>

// Drag sources and drop targets: each puts the piece into a container of its own, whose widget
// carries the native source or target, and answers the container. What the application gave runs
// with the building scope current, and only while that scope lives.
namespace zub::pieces {

using zub::core::NativeTree;

namespace {

    template <class T> zub::core::PieceValue held(T value)
    {
        return zub::core::PieceValue { std::make_shared<const T>(std::move(value)), &typeid(T) };
    }

    // A guard for the current scope: alive until the scope's cleanup clears it.
    std::shared_ptr<zub::spec::DropScopeGuard> scope_guard()
    {
        auto guard = std::make_shared<zub::spec::DropScopeGuard>();
        guard->scope = zub::reactive::current_scope();
        if (zub::reactive::Scope::is_alive(guard->scope))
            zub::reactive::Scope::on_cleanup(guard->scope, [guard] { guard->alive = false; });
        else
            guard->alive = false;
        return guard;
    }

    class DragSourceModifier final : public Modifier {
    public:
        explicit DragSourceModifier(zub::spec::DragPayloadProvider provider)
            : m_provider(std::move(provider))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId container = decoration_container(parent);
            build_piece(std::move(inner), container);
            auto provider = std::make_shared<const zub::spec::DragPayloadProvider>(std::move(m_provider));
            zub::spec::DragPayloadProvider scoped
                = [guard = scope_guard(), provider](
                      double x, double y) -> std::optional<zub::spec::TransferPayload> {
                if (!guard->alive)
                    return std::nullopt;
                return zub::reactive::with_scope(guard->scope, [&] { return (*provider)(x, y); });
            };
            zub::core::with_tree_call(&NativeTree::set_drag_source, container, held(std::move(scoped)));
            return container;
        }

    private:
        zub::spec::DragPayloadProvider m_provider;
    };

    class DropTargetModifier final : public Modifier {
    public:
        explicit DropTargetModifier(zub::spec::DropTarget target)
            : m_target(std::move(target))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId container = decoration_container(parent);
            build_piece(std::move(inner), container);
            zub::spec::DropTarget scoped = zub::spec::bind_drop_target(std::move(m_target), scope_guard());
            std::vector<std::string> types = scoped.accepted_types;
            zub::core::with_tree_call(&NativeTree::set_drop_target, container,
                zub::core::DropTargetRecord { std::move(types), held(std::move(scoped)) });
            return container;
        }

    private:
        zub::spec::DropTarget m_target;
    };

}

Decorated&& Decorated::drag_source(zub::spec::DragPayloadProvider provider) &&
{
    return std::move(*this).push_wrapper(std::make_unique<DragSourceModifier>(std::move(provider)));
}

Decorated&& Decorated::drop_target(zub::spec::DropTarget target) &&
{
    return std::move(*this).push_wrapper(std::make_unique<DropTargetModifier>(std::move(target)));
}

}
