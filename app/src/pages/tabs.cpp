#include <vitrello/pages/tabs.hpp>

#include <memory>

#include <vitrello/messages.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/pieces/sidebar_navigation.hpp>
#include <zub/pieces/text.hpp>

namespace vitrello::pages::tabs {

namespace {

    using zub::pieces::BoxedPiece;
    using zub::pieces::ElementKey;

    const zub::core::ElementDeclarationRegistration demo_tabs_id { { "demo_tabs", "zub-vitrello", "0.6.1" } };
    const zub::core::ElementDeclarationRegistration dyn_tabs_id { { "dyn_tabs", "zub-vitrello", "0.6.1" } };
    const zub::core::ElementDeclarationRegistration dyn_content_id { { "dyn_tab_content", "zub-vitrello",
        "0.6.1" } };

    zub::pieces::SidebarPageBuilder page_of(std::function<BoxedPiece()> build)
    {
        return std::make_shared<const std::function<BoxedPiece()>>(std::move(build));
    }

}

BoxedPiece dynamic_tab_content(const std::string& name)
{
    return zub::pieces::Decorated(zub::pieces::boxed(zub::pieces::Label(name)))
        .element_id(ElementKey::declared(dyn_content_id.declaration()))
        .into_piece();
}

BoxedPiece dynamic_tabs(
    zub::reactive::Signal<std::vector<std::string>> names, zub::reactive::Signal<std::string> selection)
{
    auto rows
        = std::make_shared<const std::function<std::vector<zub::pieces::SidebarRow<std::string>>()>>([names] {
              std::vector<zub::pieces::SidebarRow<std::string>> out;
              for (const std::string& name : names.get())
                  out.push_back(zub::pieces::SidebarRow<std::string> { zub::pieces::TextSource(name), name });
              return out;
          });
    auto fallback = std::make_shared<const std::function<BoxedPiece(const std::string&)>>(
        [](const std::string& name) { return dynamic_tab_content(name); });
    std::vector<zub::pieces::SidebarSource<std::string>> sources { zub::pieces::SidebarGroup<std::string>(
        rows) };
    // Only the page's own tabs take part in routing, not the ones inside a tab.
    auto view = zub::pieces::SidebarNavigation<std::string>(selection, std::move(sources))
                    .fallback(fallback)
                    .register_navigation(false);
    return zub::pieces::Decorated(zub::pieces::boxed(std::move(view)))
        .element_id(ElementKey::declared(dyn_tabs_id.declaration()))
        .into_piece();
}

BoxedPiece demo_tabs(zub::reactive::Signal<DemoTab> selection)
{
    std::vector<zub::pieces::SidebarSource<DemoTab>> rows;
    zub::pieces::SidebarRow<DemoTab> one { zub::pieces::localized(msg::tab_one()), DemoTab::One };
    one.page = page_of([] { return std::make_unique<zub::pieces::EmptyView>(); });
    zub::pieces::SidebarRow<DemoTab> two { zub::pieces::localized(msg::tab_two()), DemoTab::Two };
    two.page = page_of([] {
        return dynamic_tabs(zub::reactive::Signal<std::vector<std::string>>::create({ "alpha", "beta" }),
            zub::reactive::Signal<std::string>::create("alpha"));
    });
    zub::pieces::SidebarRow<DemoTab> three { zub::pieces::localized(msg::tab_three()), DemoTab::Three };
    three.page = page_of([] { return std::make_unique<zub::pieces::EmptyView>(); });
    rows.push_back(std::move(one));
    rows.push_back(std::move(two));
    rows.push_back(std::move(three));
    return zub::pieces::Decorated(
        zub::pieces::boxed(zub::pieces::SidebarNavigation<DemoTab>(selection, std::move(rows))))
        .element_id(ElementKey::declared(demo_tabs_id.declaration()))
        .into_piece();
}

BoxedPiece page() { return demo_tabs(zub::reactive::Signal<DemoTab>::create(DemoTab::One)); }

}
