#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/conditional.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::pieces {

using zub::reactive::Scope;
using zub::reactive::ScopeKey;

namespace detail {

    SwitchContent::SwitchContent(NodeId parent, std::source_location site)
        : m_owner(zub::reactive::current_scope())
        , m_site(site)
    {
        zub::core::LayoutTraits traits;
        traits.is_transparent = true;
        m_holder = zub::core::append_new_layout_node(
            parent, std::make_shared<zub::core::PlainContainerLayout>(), traits);
    }

    bool SwitchContent::holder_alive() const
    {
        return zub::core::with_tree_call(&zub::core::NativeTree::contains_node, m_holder);
    }

    void SwitchContent::clear()
    {
        if (m_clearing)
            zub::panic("already borrowed: conditional content at {}:{}", m_site.file_name(), m_site.line());
        std::optional<ScopeKey> old = std::exchange(m_scope, std::nullopt);
        if (!old)
            return;
        m_clearing = true;
        struct Release {
            bool& flag;
            ~Release() { flag = false; }
        } release { m_clearing };
        // The old content's effects stop before the nodes they update disappear.
        Scope::dispose(*old);
        while (zub::core::with_tree_call(&zub::core::NativeTree::child_count, m_holder) != 0) {
            std::optional<NodeId> child
                = zub::core::with_tree_call(&zub::core::NativeTree::first_child, m_holder);
            if (!child)
                break;
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, *child);
        }
    }

    void SwitchContent::show(const std::function<BoxedPiece()>& content)
    {
        ScopeKey scope = Scope::new_child_of(m_owner);
        zub::reactive::with_scope(scope, [&] {
            if (BoxedPiece piece = content())
                build_piece(std::move(piece), m_holder);
        });
        m_scope = scope;
    }

}

DynamicChildren::DynamicChildren(std::function<bool()> condition, std::function<BoxedPiece()> then_content,
    std::function<BoxedPiece()> otherwise_content, std::source_location site)
    : m_condition(std::move(condition))
    , m_then(std::move(then_content))
    , m_otherwise(std::move(otherwise_content))
    , m_site(site)
{
}

NodeId DynamicChildren::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("DynamicChildren");
    Switch<bool> choice(
        std::move(m_condition),
        [then_content = std::move(m_then), otherwise = std::move(m_otherwise)](bool holds) -> BoxedPiece {
            if (holds)
                return then_content();
            return otherwise ? otherwise() : BoxedPiece {};
        },
        m_site);
    return choice.build(parent);
}

}
