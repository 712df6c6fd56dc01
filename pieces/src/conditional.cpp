#include <optional>

#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/conditional.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

using zub::reactive::Scope;
using zub::reactive::ScopeKey;

namespace {
    // What a conditional piece keeps while its content lives: the holder, the scope that owns the
    // current content, the scope the piece was built in and the choice last seen by the effect.
    struct KeyedContent {
        NodeId holder;
        std::optional<ScopeKey> content_scope;
        bool rebuilding { false };
        ScopeKey parent_scope;
        std::optional<int64_t> last; // none until the effect's first run
        std::function<int64_t()> key;
        std::function<BoxedPiece(int64_t)> content;
        std::source_location site;

        void rebuild(int64_t choice)
        {
            if (!zub::core::with_tree_call(&zub::core::NativeTree::contains_node, holder))
                return;
            if (rebuilding)
                zub::panic("already borrowed: conditional content at {}:{}", site.file_name(), site.line());
            rebuilding = true;
            struct Release {
                bool& flag;
                ~Release() { flag = false; }
            } release { rebuilding };
            // The old content's effects stop before the nodes they update disappear.
            if (std::optional<ScopeKey> old = std::exchange(content_scope, std::nullopt))
                Scope::dispose(*old);
            while (std::optional<NodeId> child
                = zub::core::with_tree_call(&zub::core::NativeTree::first_child, holder))
                zub::core::with_tree_call(&zub::core::NativeTree::remove_node, *child);
            ScopeKey scope = zub::reactive::with_scope(parent_scope, [] { return Scope::new_child(); });
            zub::reactive::with_scope(scope, [&] {
                if (BoxedPiece piece = content(choice))
                    build_piece(std::move(piece), holder);
            });
            content_scope = scope;
        }
    };

    NodeId build_keyed(std::shared_ptr<KeyedContent> state, NodeId parent)
    {
        zub::core::LayoutTraits traits;
        traits.is_transparent = true;
        state->holder = zub::core::append_new_layout_node(
            parent, std::make_shared<zub::core::PlainContainerLayout>(), traits);
        state->parent_scope = zub::reactive::current_scope();
        state->rebuild(zub::reactive::untrack([&] { return state->key(); }));
        zub::reactive::Effect::create_in_phase(
            [state] {
                int64_t choice = state->key();
                if (!state->last) {
                    state->last = choice; // the build already made this content
                    return;
                }
                zub::reactive::untrack([&] {
                    if (choice != *state->last)
                        state->rebuild(choice);
                    state->last = choice;
                });
            },
            1, state->site);
        return state->holder;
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
    auto state = std::make_shared<KeyedContent>();
    state->key = [condition = std::move(m_condition)]() -> int64_t { return condition() ? 1 : 0; };
    state->content = [then_content = std::move(m_then), otherwise = std::move(m_otherwise)](int64_t choice) {
        if (choice)
            return then_content();
        return otherwise ? otherwise() : BoxedPiece {};
    };
    state->site = m_site;
    return build_keyed(std::move(state), parent);
}

Switch::Switch(
    std::function<int64_t()> key, std::function<BoxedPiece(int64_t)> content, std::source_location site)
    : m_key(std::move(key))
    , m_content(std::move(content))
    , m_site(site)
{
}

NodeId Switch::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Switch");
    auto state = std::make_shared<KeyedContent>();
    state->key = std::move(m_key);
    state->content = std::move(m_content);
    state->site = m_site;
    return build_keyed(std::move(state), parent);
}

}
