#include <vitrello/pages/grid.hpp>

#include <array>
#include <memory>

#include <vitrello/messages.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/pieces/scroll.hpp>
#include <zub/pieces/sidebar_navigation.hpp>
#include <zub/pieces/text.hpp>

namespace vitrello::pages::grid {

namespace {

    using zub::pieces::BoxedPiece;
    using zub::pieces::ElementKey;

    const zub::core::ElementDeclarationRegistration tabs_id { { "grid_tabs", "zub-vitrello", "0.6.1" } };
    const zub::core::ElementDeclarationRegistration stack_id { { "grid_stack", "zub-vitrello", "0.6.1" } };
    const zub::core::ElementDeclarationRegistration title_id { { "grid_title", "zub-vitrello", "0.6.1" } };
    const zub::core::ElementDeclarationRegistration open_basics { { "grid_open_basics", "zub-vitrello",
        "0.6.1" } };
    const zub::core::ElementDeclarationRegistration open_sizing { { "grid_open_sizing", "zub-vitrello",
        "0.6.1" } };
    const zub::core::ElementDeclarationRegistration open_spanning { { "grid_open_spanning", "zub-vitrello",
        "0.6.1" } };
    const zub::core::ElementDeclarationRegistration open_composite { { "grid_open_composite", "zub-vitrello",
        "0.6.1" } };
    const zub::core::ElementDeclarationRegistration open_stress { { "grid_open_stress", "zub-vitrello",
        "0.6.1" } };

    constexpr std::array<GridTab, GRID_TAB_COUNT> TABS { GridTab::Basics, GridTab::Sizing, GridTab::Spanning,
        GridTab::Composite, GridTab::Stress };
    const std::array<const zub::core::ElementDeclarationRegistration*, GRID_TAB_COUNT> OPEN_IDS {
        &open_basics, &open_sizing, &open_spanning, &open_composite, &open_stress
    };

    bool split_is_native()
    {
        return zub::core::with_tree([](zub::core::NativeTree& tree) {
            return tree.native_support(zub::core::Cap::NavSplit);
        }) == zub::core::Support::Native;
    }

}

BoxedPiece demo(GridTab) { return std::make_unique<zub::pieces::EmptyView>(); }

BoxedPiece tab_shape(zub::reactive::Signal<GridTab> selection)
{
    std::vector<zub::pieces::SidebarSource<GridTab>> rows;
    for (GridTab tab : TABS) {
        zub::pieces::SidebarRow<GridTab> row { grid_tab_title(tab), tab };
        row.page = std::make_shared<const std::function<BoxedPiece()>>([tab] { return demo(tab); });
        rows.push_back(std::move(row));
    }
    return zub::pieces::Decorated(
        zub::pieces::boxed(zub::pieces::SidebarNavigation<GridTab>(selection, std::move(rows))))
        .element_id(ElementKey::declared(tabs_id.declaration()))
        .into_piece();
}

BoxedPiece stack_shape(zub::reactive::Signal<std::vector<GridTab>> routes)
{
    std::vector<BoxedPiece> buttons;
    buttons.push_back(zub::pieces::Decorated(zub::pieces::boxed(zub::pieces::Label(msg::nav_grid())))
                          .element_id(ElementKey::declared(title_id.declaration()))
                          .into_piece());
    for (size_t i = 0; i < TABS.size(); ++i) {
        GridTab tab = TABS[i];
        auto open = zub::pieces::Button(grid_tab_title(tab)).action([routes, tab] {
            std::vector<GridTab> list = routes.get_untracked();
            list.push_back(tab);
            routes.set(std::move(list));
        });
        buttons.push_back(zub::pieces::Decorated(zub::pieces::boxed(std::move(open)))
                              .element_id(ElementKey::declared(OPEN_IDS[i]->declaration()))
                              .into_piece());
    }
    BoxedPiece root = zub::pieces::boxed(
        zub::pieces::Scroll(zub::pieces::boxed(zub::pieces::column_of(std::move(buttons)).spacing(12.0))));
    auto container = zub::pieces::NavContainer<GridTab>(routes, std::move(root)).page([](const GridTab& tab) {
        return demo(tab);
    });
    return zub::pieces::Decorated(zub::pieces::boxed(std::move(container)))
        .element_id(ElementKey::declared(stack_id.declaration()))
        .into_piece();
}

BoxedPiece page()
{
    if (split_is_native())
        return tab_shape(zub::reactive::Signal<GridTab>::create(GridTab::Basics));
    return stack_shape(zub::reactive::Signal<std::vector<GridTab>>::create({}));
}

}
