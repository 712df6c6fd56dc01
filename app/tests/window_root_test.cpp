#include "app_fixture.hpp"

#include <vitrello/app.hpp>
#include <vitrello/pages/list_row_tint.hpp>
#include <vitrello/toolbar_state.hpp>
#include <vitrello/window_root.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/pieces/standard_menus.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/panic.hpp>

namespace vitrello {
namespace {

    using test::AppTest;
    using zub::core::NodeId;

    TEST_F(AppTest, TheWindowRootProvidesTheToolbarStateToEveryScopeBelowTheWindowsScope)
    {
        zub::reactive::ScopeKey window_scope = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(window_scope, [&] { zub::pieces::build_piece(app_root(), tree->root()); });

        zub::reactive::ScopeKey page
            = zub::reactive::Scope::new_child_of(zub::reactive::Scope::new_child_of(window_scope));
        std::optional<ToolbarState> found = zub::reactive::Scope::lookup<ToolbarState>(page);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->query.get_untracked(), "");
        EXPECT_FALSE(found->starred.get_untracked());
        EXPECT_EQ(found->presses.get_untracked(), 0);
        EXPECT_FALSE(found->show_extra.get_untracked());
        EXPECT_TRUE(found->source_enabled.get_untracked());
        EXPECT_EQ(found->last_action.get_untracked(), "");
        EXPECT_EQ(found->appearance.get_untracked(), zub::core::ColorScheme::System);
        // It lives on the window's scope, not above it.
        EXPECT_FALSE(zub::reactive::Scope::lookup<ToolbarState>(scope));

        // A second window gets a state of its own.
        zub::reactive::ScopeKey second = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(second, [&] { zub::pieces::build_piece(app_root(), tree->root()); });
        found->presses.set(3);
        EXPECT_EQ(zub::reactive::Scope::lookup<ToolbarState>(second)->presses.get_untracked(), 0);
    }

    TEST_F(AppTest, TheFirstWindowRootInstallsTheStandardMenusOnceForTheProcess)
    {
        auto top_titles = [] {
            std::vector<std::string> out;
            for (const zub::core::MenuItem& item : zub::core::current_menu_bar())
                out.push_back(item.sub() ? item.sub()->title : "");
            return out;
        };
        zub::reactive::with_scope(
            zub::reactive::Scope::new_child(), [&] { zub::pieces::build_piece(app_root(), tree->root()); });
        std::optional<zub::reactive::ScopeKey> installed = zub::pieces::standard_menus_slot().scope();
        ASSERT_TRUE(installed);
        EXPECT_TRUE(zub::reactive::Scope::is_alive(*installed));
        // The application's View and Script menus among the standard ones, in the current locale.
        for (const auto& [locale, titles] : { std::pair<std::string, std::vector<std::string>> {
                                                  "fr", { "Édition", "Présentation", "Script", "Aide" } },
                 std::pair<std::string, std::vector<std::string>> {
                     "en", { "Edit", "View", "Script", "Help" } } }) {
            zub::localization::set_locale(locale);
            zub::reactive::drain_effects();
            EXPECT_EQ(top_titles(), titles) << locale;
        }

        // Another window's root finds the slot filled and installs nothing again.
        zub::reactive::with_scope(
            zub::reactive::Scope::new_child(), [&] { zub::pieces::build_piece(app_root(), tree->root()); });
        EXPECT_EQ(zub::pieces::standard_menus_slot().scope(), installed);
        EXPECT_TRUE(zub::reactive::Scope::is_alive(*installed));
    }

    TEST_F(AppTest, TheRootBuildsTheShellsNavigation)
    {
        NodeId built = zub::reactive::with_scope(zub::reactive::Scope::new_child(),
            [&] { return zub::pieces::build_piece(app_root(), tree->root()); });
        EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::kind, built),
            std::optional<std::string_view>("zub.nav"));
        EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::element_id, built),
            std::optional<std::string>("nav"));
        zub::core::reset_navigation();
    }

    TEST_F(AppTest, TheRowTintIsOrangeExactlyAtOneHundredAndFollowsTheValue)
    {
        const zub::spec::Color orange = zub::spec::Color::rgba(232 / 255.0, 106 / 255.0, 60 / 255.0, 1.0);
        const zub::spec::Color slate = zub::spec::Color::rgba(100 / 255.0, 116 / 255.0, 139 / 255.0, 1.0);
        struct Case {
            int64_t value;
            bool orange;
        } cases[] = { { 100, true }, { 99, false }, { 101, false }, { 0, false }, { -100, false } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value);
            auto value = zub::reactive::Signal<int64_t>::create(c.value);
            EXPECT_EQ((*pages::list::row_tint(value))(), c.orange ? orange : slate);
        }

        auto value = zub::reactive::Signal<int64_t>::create(99);
        pages::list::RowTint tint = pages::list::row_tint(value);
        auto seen = std::make_shared<std::vector<zub::spec::Color>>();
        zub::reactive::Effect::create_plain([tint, seen] { seen->push_back((*tint)()); });
        zub::reactive::drain_effects();
        value.set(100);
        zub::reactive::drain_effects();
        EXPECT_EQ(*seen, (std::vector<zub::spec::Color> { slate, orange }));
    }

    TEST_F(AppTest, TheRowTintOfADisposedValueStopsWithTheDisposedReadMessage)
    {
        zub::reactive::ScopeKey row = zub::reactive::Scope::new_child();
        auto value
            = zub::reactive::with_scope(row, [] { return zub::reactive::Signal<int64_t>::create(100); });
        pages::list::RowTint tint = pages::list::row_tint(value);
        zub::reactive::Scope::dispose(row);
        try {
            (*tint)();
            ADD_FAILURE() << "a disposed value gave a colour";
        } catch (const zub::Panic& panic) {
            EXPECT_TRUE(std::string_view(panic.what())
                            .starts_with("zub-reactive: read of disposed Signal created at "))
                << panic.what();
            EXPECT_TRUE(std::string_view(panic.what())
                            .ends_with("(use try_with in closures that can outlive their scope)"))
                << panic.what();
        }
        zub::reactive::reset_after_panic();
    }

}
}
