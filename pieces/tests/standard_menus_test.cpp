// The standard menus of the windows: the application's menus arranged with the standard ones as
// one menu bar, kept up to date by the effect of the thread's slot.

#include <string>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/standard_menus.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::standard_menus_tests {
namespace {

    using zub::pieces::MenuItem;
    using zub::pieces::testing::PieceTest;
    using zub::reactive::Signal;

    // The top-level titles of a menu list.
    std::vector<std::string> titles(const std::vector<zub::core::MenuItem>& items)
    {
        std::vector<std::string> out;
        for (const zub::core::MenuItem& item : items)
            out.push_back(item.sub() ? item.sub()->title : item.entry() ? item.entry()->title : "—");
        return out;
    }

    // The roles of a submenu's entries (255 for a plain entry, "|" for a separator).
    std::string roles_of(const zub::core::MenuItem& menu)
    {
        std::string out;
        for (const zub::core::MenuItem& item : menu.sub()->children)
            out += item.is_separator() ? "|" : std::to_string(item.entry()->role) + " ";
        return out;
    }

    class StandardMenus : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            locale_before = zub::localization::locale_signal().get_untracked();
            zub::localization::set_locale("en");
            // The installed menu bar is the thread's: start from none.
            zub::core::install_menu_bar({});
            baseline = toolkit->menu_bars.size();
        }
        void TearDown() override
        {
            if (standard_menus_slot().scope())
                zub::reactive::Scope::dispose(*standard_menus_slot().scope());
            // The installed menu bar is the thread's: the next test starts without one.
            zub::core::install_menu_bar({});
            zub::localization::set_locale(locale_before);
            zub::reactive::drain_effects();
            PieceTest::TearDown();
        }
        // The menu bars the tree received during the test.
        size_t tree_installs() const { return toolkit->menu_bars.size() - baseline; }
        std::string locale_before;
        size_t baseline { 0 };
    };

    TEST_F(StandardMenus, TheApplicationsMenusJoinTheStandardOnesAndFollowWhatTheyRead)
    {
        Signal<std::string> title = Signal<std::string>::create("Tools");
        int ran = 0;
        install_standard_menus(std::make_shared<const std::function<std::vector<MenuItem>()>>([title, &ran] {
            MenuItem tools(title.get());
            tools.children = std::vector<MenuItem> { MenuItem("Run").with_action([&ran] { ++ran; }) };
            return std::vector<MenuItem> { std::move(tools) };
        }));
        std::vector<zub::core::MenuItem> bar = zub::core::current_menu_bar();
        EXPECT_EQ(titles(bar), (std::vector<std::string> { "Edit", "View", "Tools", "Help" }));
        ASSERT_EQ(bar.size(), 4u);
        using namespace zub::core::menu_role;
        EXPECT_EQ(roles_of(bar[0]),
            std::to_string(Undo) + " " + std::to_string(Redo) + " |" + std::to_string(Cut) + " "
                + std::to_string(Copy) + " " + std::to_string(Paste) + " " + std::to_string(Delete) + " "
                + std::to_string(SelectAll) + " ");
        EXPECT_EQ(roles_of(bar[1]), std::to_string(Fullscreen) + " ");
        EXPECT_EQ(roles_of(bar[3]), std::to_string(About) + " ");
        EXPECT_EQ(tree_installs(), 1u);

        // The application's item runs its action through the installed bar.
        zub::core::dispatch_menu_action(bar[2].sub()->children[0].entry()->action);
        EXPECT_EQ(ran, 1);

        title.set("Extras");
        zub::reactive::drain_effects();
        EXPECT_EQ(titles(zub::core::current_menu_bar()),
            (std::vector<std::string> { "Edit", "View", "Extras", "Help" }));
        EXPECT_EQ(tree_installs(), 2u);

        zub::localization::set_locale("de");
        zub::reactive::drain_effects();
        EXPECT_EQ(titles(zub::core::current_menu_bar()),
            (std::vector<std::string> { "Bearbeiten", "Darstellung", "Extras", "Hilfe" }));
        EXPECT_EQ(tree_installs(), 3u);

        // A run that changes nothing shown reaches nothing, and the item still runs.
        zub::localization::set_locale("de");
        title.set("Extras");
        zub::reactive::drain_effects();
        EXPECT_EQ(tree_installs(), 3u);
        zub::core::dispatch_menu_action(zub::core::current_menu_bar()[2].sub()->children[0].entry()->action);
        EXPECT_EQ(ran, 2);
    }

    TEST_F(StandardMenus, ANewInstallReplacesTheEffectAndAnApplicationWithoutMenusShowsTheStandardOnes)
    {
        Signal<std::string> title = Signal<std::string>::create("Tools");
        install_standard_menus(std::make_shared<const std::function<std::vector<MenuItem>()>>(
            [title] { return std::vector<MenuItem> { MenuItem(title.get()).with_action([] {}) }; }));
        ASSERT_TRUE(standard_menus_slot().scope());
        zub::reactive::ScopeKey first = *standard_menus_slot().scope();
        EXPECT_EQ(titles(zub::core::current_menu_bar()),
            (std::vector<std::string> { "Edit", "View", "Tools", "Help" }));

        install_standard_menus();
        EXPECT_FALSE(zub::reactive::Scope::is_alive(first)) << "the effect held before is disposed";
        EXPECT_EQ(
            titles(zub::core::current_menu_bar()), (std::vector<std::string> { "Edit", "View", "Help" }));
        size_t installs = tree_installs();
        title.set("Other");
        zub::reactive::drain_effects();
        EXPECT_EQ(tree_installs(), installs) << "the replaced effect follows its menus no more";
        EXPECT_EQ(
            titles(zub::core::current_menu_bar()), (std::vector<std::string> { "Edit", "View", "Help" }));

        // The standard titles still follow the locale although no text of the application changed.
        zub::localization::set_locale("de");
        zub::reactive::drain_effects();
        EXPECT_EQ(titles(zub::core::current_menu_bar()),
            (std::vector<std::string> { "Bearbeiten", "Darstellung", "Hilfe" }));
    }

}
}
