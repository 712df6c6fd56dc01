#include <vitrello/window_root.hpp>

#include <memory>

#include <vitrello/app_config.hpp>
#include <vitrello/toolbar_state.hpp>
#include <zub/core/accessors.hpp>
#include <zub/core/node_layouts.hpp>
#include <zub/core/stack_layout.hpp>
#include <zub/pieces/leaf_bindings.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/node_props.hpp>

namespace vitrello {

namespace {

    template <class P>
    zub::pieces::NodeId append(
        zub::pieces::NodeId parent, std::string_view kind, P props, zub::core::LayoutRef layout = {})
    {
        zub::core::PropsValue boxed = zub::core::PropsValue::make(std::move(props));
        zub::core::NewNode node;
        node.kind = kind;
        node.props = &boxed;
        node.layout = std::move(layout);
        node.create_native = true;
        return zub::core::append_new_node(parent, std::move(node));
    }

}

zub::pieces::BoxedPiece shell_view(uint8_t)
{
    return zub::pieces::make_piece([](zub::pieces::NodeId parent) {
        zub::pieces::NodeId column = append(parent, "zub.container", zub::spec::ContainerProps {},
            std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 16.0 }));
        std::string title = localized_app_title();
        zub::pieces::NodeId label = append(column, "zub.label", zub::spec::LabelProps { title },
            std::make_shared<zub::core::NativeSizeLayout>());
        zub::pieces::bind_label_text(
            label, zub::pieces::TextSource::dynamic([] { return localized_app_title(); }), title);
        return column;
    });
}

zub::pieces::NodeId WindowRoot::build(zub::pieces::NodeId parent)
{
    zub::reactive::ScopeKey owner = zub::reactive::current_scope();
    zub::reactive::Scope::provide(owner, ToolbarState::create());
    return zub::pieces::Decorated(shell_view(m_window_flag)).build(parent);
}

}
