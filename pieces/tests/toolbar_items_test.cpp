#include <string>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/command.hpp>
#include <zub/pieces/toolbar.hpp>
#include <zub/reactive/drain.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::BarItem;
    using zub::core::BarItemUpdate;
    using zub::core::ToolbarEvent;
    using zub::localization::LocalizedString;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    struct LocaleSwitch {
        std::string before = zub::localization::locale_signal().get_untracked();
        explicit LocaleSwitch(std::string_view tag) { zub::localization::set_locale(tag); }
        ~LocaleSwitch() { zub::localization::set_locale(before); }
    };

    class ToolbarMount : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            english.emplace("en");
        }
        void TearDown() override
        {
            PieceTest::TearDown();
            english.reset();
        }

        uint64_t mount(ToolbarItems items)
        {
            return Toolbar::mount(zub::core::current_toolbar_owner(), std::move(items));
        }
        uint64_t mount_in(ScopeKey scope, std::vector<ToolbarItem> items)
        {
            return zub::reactive::with_scope(scope, [&] { return mount(std::move(items)); });
        }
        // The window's bar as the core last computed it.
        std::vector<BarItem> bar()
        {
            for (const zub::core::WindowBar& b : zub::core::window_bars())
                if (!b.page && b.node == root())
                    return b.items;
            return {};
        }
        std::optional<BarItem> item(const std::string& id)
        {
            for (const BarItem& i : bar())
                if (i.id == id)
                    return i;
            return std::nullopt;
        }
        std::string ids()
        {
            std::string out;
            for (const BarItem& i : bar())
                out += out.empty() ? i.id : " " + i.id;
            return out;
        }
        // As the native bar reports a use of the item.
        void use(const std::string& id, ToolbarEvent event)
        {
            std::optional<BarItem> found = item(id);
            ASSERT_TRUE(found) << id;
            zub::core::deliver_toolbar_event(found->action, std::move(event));
            zub::reactive::drain_effects();
        }
        void press(const std::string& id)
        {
            std::optional<BarItem> found = item(id);
            ASSERT_TRUE(found) << id;
            zub::core::dispatch_menu_action(found->action);
            zub::reactive::drain_effects();
        }
        std::vector<BarItemUpdate> take_bar_updates()
        {
            std::vector<BarItemUpdate> out;
            for (auto& [key, update] : toolkit->bar_updates)
                out.push_back(update);
            toolkit->bar_updates.clear();
            return out;
        }

        std::optional<LocaleSwitch> english;
    };

    TEST_F(ToolbarMount, AFixedListRetitlesItsDynamicTextsWithTheLocale)
    {
        int pressed = 0;
        std::vector<ToolbarItem> items;
        items.push_back(ToolbarItem::button("cut", LocalizedString("zub_cut")).on_action([&] { ++pressed; }));
        items.push_back(ToolbarItem::button("fixed", "Fixed").with_tooltip(LocalizedString("zub_copy")));
        items.push_back(ToolbarItem("line", toolbar_kind::Separator {}));
        mount(std::move(items));
        EXPECT_EQ(ids(), "cut fixed line");
        EXPECT_EQ(item("cut")->title, "Cut");
        EXPECT_EQ(item("fixed")->tooltip, std::optional<std::string>("Copy"));
        EXPECT_EQ(item("line")->kind(), zub::core::BarItemKind::Separator);
        press("cut");
        EXPECT_EQ(pressed, 1);
        uint64_t native = item("cut")->action;

        zub::localization::set_locale("de");
        zub::reactive::drain_effects();
        EXPECT_EQ(item("cut")->title, "Ausschneiden");
        EXPECT_EQ(item("fixed")->title, "Fixed");
        EXPECT_EQ(item("fixed")->tooltip, std::optional<std::string>("Kopieren"));
        EXPECT_EQ(item("cut")->action, native) << "a retitled item keeps its native id";
        press("cut");
        EXPECT_EQ(pressed, 2) << "and its action";
    }

    TEST_F(ToolbarMount, AClosureListIsBuiltAgainOnItsSourcesAndTheLocale)
    {
        Signal<int> count = Signal<int>::create(1);
        int builds = 0, disposed = 0;
        std::vector<std::string> pressed;
        auto closure = std::make_shared<const std::function<std::vector<ToolbarItem>()>>([&, count] {
            ++builds;
            Scope::on_cleanup(zub::reactive::current_scope(), [&] { ++disposed; });
            std::vector<ToolbarItem> out;
            for (int i = 0; i < count.get(); ++i) {
                std::string id = "n" + std::to_string(i);
                out.push_back(
                    ToolbarItem::button(id, LocalizedString("zub_paste")).on_action([&, id, builds] {
                        pressed.push_back(id + "@" + std::to_string(builds));
                    }));
            }
            return out;
        });
        mount(ToolbarItemsClosure(closure));
        EXPECT_EQ(builds, 1);
        EXPECT_EQ(ids(), "n0");
        uint64_t first_handler = zub::core::native_to_handler(item("n0")->action);

        count.set(2);
        zub::reactive::drain_effects();
        EXPECT_EQ(builds, 2);
        EXPECT_EQ(disposed, 1) << "the scope of the earlier list is disposed";
        EXPECT_EQ(ids(), "n0 n1");
        EXPECT_FALSE(zub::core::menu_action(first_handler)) << "the earlier list's handlers are gone";

        zub::localization::set_locale("de");
        zub::reactive::drain_effects();
        EXPECT_EQ(builds, 3) << "a locale change builds the list again even when it is the same";
        EXPECT_EQ(item("n1")->title, "Einfügen");
        press("n1");
        EXPECT_EQ(pressed, (std::vector<std::string> { "n1@3" })) << "only the newest list's actions run";
    }

    TEST_F(ToolbarMount, AChoiceShowsItsBindingClampedAndSetsItOnASelection)
    {
        Signal<uint64_t> chosen = Signal<uint64_t>::create(7);
        Signal<SelectionRef> selection = Signal<SelectionRef>::create(
            std::make_shared<const Binding<uint64_t>>(Binding<uint64_t>::from_signal(chosen)));
        int actions = 0;
        std::vector<ToolbarOption> options { { "Light", {} }, { "System", {} }, { "Dark", {} } };
        std::vector<ToolbarItem> items;
        items.push_back(
            ToolbarItem::choice("look", std::move(options), selection).on_action([&] { ++actions; }));
        items.push_back(ToolbarItem::choice("empty", {}, selection));
        mount(std::move(items));
        auto selected
            = [&](const char* id) { return std::get<zub::core::BarSegmented>(item(id)->state).selected; };
        EXPECT_EQ(selected("look"), 2u) << "7 of 3 options shows the last";
        EXPECT_EQ(selected("empty"), 0u) << "no options show 0";
        EXPECT_EQ(std::get<zub::core::BarSegmented>(item("look")->state).options[1].label, "System");

        take_bar_updates();
        use("look", ToolbarEvent::select(0));
        EXPECT_EQ(chosen.get_untracked(), 0u);
        EXPECT_EQ(actions, 1);
        EXPECT_EQ(selected("look"), 0u);
        EXPECT_TRUE(take_bar_updates().empty()) << "the user's selection is not pushed back";

        chosen.set(1);
        zub::reactive::drain_effects();
        EXPECT_EQ(selected("look"), 1u);
        std::vector<BarItemUpdate> pushed = take_bar_updates();
        EXPECT_NE(
            std::find(pushed.begin(), pushed.end(), BarItemUpdate::set_selected("look", 1)), pushed.end());
    }

    TEST_F(ToolbarMount, TogglesFollowTheirStateBothWays)
    {
        Signal<bool> shown = Signal<bool>::create(false);
        Signal<bool> starred = Signal<bool>::create(false);
        bool refuse = false;
        int toggled = 0;
        std::vector<ToolbarItem> items;
        items.push_back(
            ToolbarItem("shown", toolbar_kind::SignalToggle { shown }).on_action([&] { ++toggled; }));
        items.push_back(ToolbarItem("star", toolbar_kind::FlagToggle { FlagSource::dynamic([starred] {
            return starred.get();
        }) }).on_action([&] {
            if (!refuse)
                starred.set(!starred.get_untracked());
        }));
        mount(std::move(items));
        auto on = [&](const char* id) { return std::get<zub::core::BarToggle>(item(id)->state).on; };
        take_bar_updates();

        use("shown", ToolbarEvent::toggle(true));
        EXPECT_TRUE(shown.get_untracked());
        EXPECT_EQ(toggled, 1);
        EXPECT_TRUE(take_bar_updates().empty()) << "the state the user set is not echoed";

        shown.set(false);
        zub::reactive::drain_effects();
        EXPECT_FALSE(on("shown"));
        EXPECT_EQ(take_bar_updates(), (std::vector<BarItemUpdate> { BarItemUpdate::set_on("shown", false) }));

        use("star", ToolbarEvent::toggle(true));
        EXPECT_TRUE(starred.get_untracked());
        EXPECT_TRUE(on("star"));
        refuse = true;
        use("star", ToolbarEvent::toggle(false));
        EXPECT_TRUE(starred.get_untracked());
        EXPECT_TRUE(on("star")) << "an action that refuses leaves the bar showing the real state";
        std::vector<BarItemUpdate> pushed = take_bar_updates();
        ASSERT_FALSE(pushed.empty());
        EXPECT_EQ(pushed.back(), BarItemUpdate::set_on("star", true));
    }

    TEST_F(ToolbarMount, EnabledFlagsAreFollowedAndFixedOnesSent)
    {
        Signal<bool> can = Signal<bool>::create(false);
        std::vector<ToolbarItem> items;
        items.push_back(ToolbarItem::button("save", "Save").enabled_when([can] { return can.get(); }));
        ToolbarItem off = ToolbarItem::button("off", "Off");
        off.enabled = false;
        items.push_back(std::move(off));
        mount(std::move(items));
        EXPECT_FALSE(item("save")->enabled);
        EXPECT_FALSE(item("off")->enabled);
        take_bar_updates();
        can.set(true);
        zub::reactive::drain_effects();
        EXPECT_TRUE(item("save")->enabled);
        EXPECT_EQ(
            take_bar_updates(), (std::vector<BarItemUpdate> { BarItemUpdate::set_enabled("save", true) }));
    }

    TEST_F(ToolbarMount, DisposingTheMountScopeRemovesOnlyItsItems)
    {
        ScopeKey page = Scope::new_child();
        std::vector<ToolbarItem> first, second;
        first.push_back(ToolbarItem::button("a", "A").on_action([] {}));
        second.push_back(ToolbarItem::button("b", "B").on_action([] {}));
        uint64_t kept = mount(std::move(first));
        mount_in(page, std::move(second));
        EXPECT_EQ(ids(), "a b");
        uint64_t handler = zub::core::native_to_handler(item("b")->action);
        Scope::dispose(page);
        EXPECT_EQ(ids(), "a");
        EXPECT_FALSE(zub::core::menu_action(handler));
        EXPECT_TRUE(zub::core::toolbar_items_of(kept));
    }

    TEST_F(ToolbarMount, CommandsBecomeItemsThatReadThemThroughTheirOwner)
    {
        ScopeKey owner = Scope::new_child();
        int performed = 0;
        Signal<bool> checked = Signal<bool>::create(true);
        auto [plain, check] = zub::reactive::with_scope(owner, [&] {
            return std::make_pair(
                Command(ElementKey::fixed("cmd.cut"), LocalizedString("zub_cut"), [&] { ++performed; })
                    .with_symbol(4),
                Command(ElementKey::fixed("cmd.mark"), "Mark", [&] { ++performed; }).checked([checked] {
                    return checked.get();
                }));
        });
        std::vector<ToolbarItem> items;
        items.push_back(ToolbarItem::from_command(plain));
        items.push_back(ToolbarItem::from_command(check));
        mount(std::move(items));
        EXPECT_EQ(item("cmd.cut")->kind(), zub::core::BarItemKind::Button);
        EXPECT_EQ(item("cmd.cut")->symbol, zub::core::Symbol::builtin(4));
        EXPECT_EQ(item("cmd.mark")->kind(), zub::core::BarItemKind::Toggle);
        EXPECT_TRUE(std::get<zub::core::BarToggle>(item("cmd.mark")->state).on);

        zub::localization::set_locale("de");
        zub::reactive::drain_effects();
        EXPECT_EQ(item("cmd.cut")->title, "Cut") << "the title read at conversion stays";

        press("cmd.cut");
        EXPECT_EQ(performed, 1);
        Scope::dispose(owner);
        zub::reactive::drain_effects();
        EXPECT_FALSE(item("cmd.cut")->enabled) << "the owner gone: disabled";
        EXPECT_FALSE(item("cmd.mark")->enabled);
        EXPECT_FALSE(std::get<zub::core::BarToggle>(item("cmd.mark")->state).on) << "and unchecked";
        press("cmd.cut");
        use("cmd.mark", ToolbarEvent::toggle(true));
        EXPECT_EQ(performed, 1) << "and performing does nothing";

        std::vector<ToolbarItem> late;
        late.push_back(ToolbarItem::from_command(plain).with_id("late"));
        mount(std::move(late));
        EXPECT_EQ(item("late")->title, "");
        EXPECT_FALSE(item("late")->enabled);
    }

    TEST_F(ToolbarMount, TheSidebarToggleShowsAndHidesTheSidebar)
    {
        NodeId navigation = leaf(root(), "zub.nav");
        ToolbarItem toggle = toolbar::sidebar_toggle_item(navigation);
        EXPECT_EQ(toggle.id, "zub::sidebar_toggle");
        EXPECT_EQ(toggle.symbol, zub::core::Symbol::builtin(20));
        EXPECT_EQ(toggle.placement, 1);
        {
            LocaleSwitch french("fr");
            ToolbarItem in_french = toolbar::sidebar_toggle_item(navigation);
            EXPECT_EQ(
                in_french.title->evaluate_untracked(), zub::localization::localize("zub_toggle_sidebar"));
            EXPECT_NE(in_french.title->evaluate_untracked(), "Toggle Sidebar");
        }
        EXPECT_EQ(toggle.title->evaluate_untracked(), "Toggle Sidebar");
        std::vector<ToolbarItem> items;
        items.push_back(std::move(toggle));
        mount(std::move(items));
        EXPECT_EQ(item("zub::sidebar_toggle")->placement, 1);
        HeadlessWidget& widget = zub::core::HeadlessToolkit::widget(tree->node(navigation)->native_view);
        widget.split_view = true;
        ASSERT_TRUE(widget.sidebar_shown);
        press("zub::sidebar_toggle");
        EXPECT_FALSE(widget.sidebar_shown);
        press("zub::sidebar_toggle");
        EXPECT_TRUE(widget.sidebar_shown);
    }

}
}
