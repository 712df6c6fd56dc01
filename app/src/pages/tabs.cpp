#include <vitrello/pages/tabs.hpp>

#include <memory>

#include <vitrello/messages.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/pieces/containers.hpp>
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
    const zub::core::ElementDeclarationRegistration dyn_title_id { { "dyn_tabs_title", "zub-vitrello",
        "0.6.1" } };
    const zub::core::ElementDeclarationRegistration dyn_add_id { { "dyn_tab_add", "zub-vitrello", "0.6.1" } };
    const zub::core::ElementDeclarationRegistration dyn_remove_id { { "dyn_tab_remove", "zub-vitrello",
        "0.6.1" } };

    BoxedPiece with_id(BoxedPiece piece, const zub::core::ElementDeclarationRegistration& id)
    {
        return zub::pieces::Decorated(std::move(piece))
            .element_id(ElementKey::declared(id.declaration()))
            .into_piece();
    }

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

void add_dynamic_tab(zub::reactive::Signal<std::vector<std::string>> names)
{
    names.update(
        [](std::vector<std::string>& list) { list.push_back("tab-" + std::to_string(list.size() + 1)); });
}

void remove_dynamic_tab(zub::reactive::Signal<std::vector<std::string>> names)
{
    names.update([](std::vector<std::string>& list) {
        if (!list.empty())
            list.pop_back();
    });
}

BoxedPiece dynamic_tabs_section()
{
    auto names = zub::reactive::Signal<std::vector<std::string>>::create({ "alpha", "beta" });
    auto selection = zub::reactive::Signal<std::string>::create("alpha");
    std::vector<BoxedPiece> buttons;
    buttons.push_back(with_id(
        zub::pieces::boxed(
            zub::pieces::Button(msg::tab_dynamic_add()).style().action([names] { add_dynamic_tab(names); })),
        dyn_add_id));
    buttons.push_back(with_id(
        zub::pieces::boxed(
            zub::pieces::Button(msg::tab_dynamic_remove()).action([names] { remove_dynamic_tab(names); })),
        dyn_remove_id));
    std::vector<BoxedPiece> parts;
    parts.push_back(with_id(zub::pieces::boxed(zub::pieces::Label(msg::tab_dynamic_title())
                                                   .font(zub::spec::Font::style(zub::spec::Font::Headline))),
        dyn_title_id));
    parts.push_back(zub::pieces::boxed(
        zub::pieces::row_of(std::move(buttons)).spacing(8.0).alignment(zub::pieces::CrossAlignment::Centre)));
    parts.push_back(zub::pieces::Decorated(dynamic_tabs(names, selection)).flex().into_piece());
    return zub::pieces::Decorated(zub::pieces::boxed(zub::pieces::column_of(std::move(parts)).spacing(8.0)))
        .padding(16.0)
        .max_width(560.0)
        .height(220.0)
        .into_piece();
}

BoxedPiece demo_tabs(zub::reactive::Signal<DemoTab> selection)
{
    std::vector<zub::pieces::SidebarSource<DemoTab>> rows;
    zub::pieces::SidebarRow<DemoTab> one { zub::pieces::localized(msg::tab_one()), DemoTab::One };
    one.page = page_of([] { return std::make_unique<zub::pieces::EmptyView>(); });
    zub::pieces::SidebarRow<DemoTab> two { zub::pieces::localized(msg::tab_two()), DemoTab::Two };
    two.page = page_of([] { return dynamic_tabs_section(); });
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
