#include <string>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/command.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/menu_items.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/testing/fresh_thread.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::MenuEntry;
    using zub::localization::LocalizedString;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    // Switches the locale for one test and back.
    struct LocaleSwitch {
        std::string before = zub::localization::locale_signal().get_untracked();
        explicit LocaleSwitch(std::string_view tag) { zub::localization::set_locale(tag); }
        ~LocaleSwitch() { zub::localization::set_locale(before); }
    };

    const MenuEntry& entry_of(const zub::core::MenuItem& item)
    {
        static const MenuEntry none;
        const MenuEntry* entry = item.entry();
        EXPECT_TRUE(entry) << "not a command entry";
        return entry ? *entry : none;
    }

    class Commands : public PieceTest {
    protected:
        // A command of its own scope (a child of the test's), counting its performances.
        Command command(std::string title, bool checkable)
        {
            owner = Scope::new_child();
            return zub::reactive::with_scope(owner, [&] {
                Command made(ElementKey::owned("cmd.star"), title, [this] { ++performed; });
                if (!checkable)
                    return made;
                return Command(std::move(made).checked([] { return true; }));
            });
        }
        void run_entry(const zub::core::MenuItem& item)
        {
            if (uint64_t id = entry_of(item).action)
                zub::core::dispatch_menu_action(id);
        }

        ScopeKey owner;
        int performed { 0 };
    };

    TEST_F(Commands, AreInertOnceTheirOwnerIsGone)
    {
        struct Case {
            const char* name;
            bool checkable;
            bool dispose;
            const char* title;
            uint8_t checked_state;
            bool performs;
        };
        const Case cases[] = {
            { "live, not checkable", false, false, "Star", 2, true },
            { "live, checkable", true, false, "Star", 1, true },
            { "disposed, not checkable", false, true, "", 2, false },
            { "disposed, checkable", true, true, "", 0, false },
        };
        for (const Case& c : cases) {
            performed = 0;
            Command cmd = command("Star", c.checkable);
            zub::core::MenuItem entry = to_native(MenuItem::from_command(cmd), MenuRegistrar::scoped());
            if (c.dispose)
                Scope::dispose(owner);
            EXPECT_EQ(cmd.title_text(), c.title) << c.name;
            EXPECT_EQ(cmd.checked_state(), c.checked_state) << c.name;
            EXPECT_EQ(cmd.perform(), c.performs) << c.name;
            EXPECT_EQ(performed, c.performs ? 1 : 0) << c.name;
            EXPECT_EQ(cmd.checkable(), c.checkable) << c.name << ": not checkable differs from off";
            EXPECT_EQ(cmd.enabled_now(), !c.dispose) << c.name << ": enabled without a closure while live";
            EXPECT_FALSE(cmd.checked_now() && c.dispose) << c.name;

            // The menu entry converted now (after the disposal) reads the same way, and the one
            // converted before does nothing when chosen.
            zub::core::MenuItem later = to_native(MenuItem::from_command(cmd), MenuRegistrar::scoped());
            EXPECT_EQ(entry_of(later).title, c.title) << c.name;
            EXPECT_EQ(entry_of(later).enabled, !c.dispose) << c.name;
            EXPECT_EQ(entry_of(later).check, c.checkable ? (c.dispose ? 0 : 1) : 2) << c.name;
            performed = 0;
            run_entry(entry);
            EXPECT_EQ(performed, c.performs ? 1 : 0) << c.name;
        }
    }

    TEST_F(Commands, ADisabledCommandPerformsNothingAndPerformingSubscribesNothing)
    {
        Signal<bool> allowed = Signal<bool>::create(false);
        int reads = 0;
        Command cmd = Command(ElementKey::fixed("cmd.save"), "Save", [this] {
            ++performed;
        }).enabled([allowed, &reads] {
            ++reads;
            return allowed.get();
        });
        EXPECT_FALSE(cmd.perform());
        EXPECT_EQ(performed, 0);
        EXPECT_EQ(reads, 1) << "the enabled closure decides";

        int runs = 0;
        zub::reactive::Effect::create_in_phase(
            [&] {
                ++runs;
                cmd.perform();
            },
            1);
        ASSERT_EQ(runs, 1);
        allowed.set(true);
        zub::reactive::drain_effects();
        EXPECT_EQ(runs, 1) << "an effect performing the command does not follow its enabled flag";
        EXPECT_TRUE(cmd.perform());
        EXPECT_EQ(performed, 1);
    }

    TEST_F(Commands, BuildersReplaceWhatTheySetBefore)
    {
        Command cmd = Command(ElementKey::fixed("cmd.print"), "Print", [] {})
                          .with_shortcut(Shortcut { "p", true, true, false, false })
                          .with_shortcut(Shortcut { "s", true, false, true, false })
                          .with_symbol(3)
                          .with_symbol(7);
        EXPECT_EQ(cmd.shortcut(), (Shortcut { "s", true, false, true, false }));
        EXPECT_EQ(cmd.symbol(), zub::core::Symbol::builtin(7));
        EXPECT_EQ(cmd.id_text(), "cmd.print");
        EXPECT_EQ(Command(cmd).with_symbol_name("star").symbol(), zub::core::Symbol::named("star"))
            << "a named symbol replaces the built-in one";
        EXPECT_EQ(
            Command(cmd).with_symbol_name("star").with_symbol(2).symbol(), zub::core::Symbol::builtin(2))
            << "and the other way round";
        EXPECT_EQ(Command(cmd).with_symbol_name("").symbol(), zub::core::Symbol::named(""))
            << "an empty name is a named symbol";

        MenuItem item = MenuItem("Print")
                            .with_shortcut(Shortcut { "p", true, false, false, false })
                            .with_shortcut(Shortcut { "d", true, false, false, false });
        EXPECT_EQ(item.shortcut, (Shortcut { "d", true, false, false, false }));

        MenuItem copied = MenuItem::from_command(cmd);
        EXPECT_EQ(copied.id, std::optional<std::string>("cmd.print")) << "the entry carries the command's id";
        EXPECT_EQ(copied.shortcut, cmd.shortcut());
        EXPECT_EQ(copied.symbol, cmd.symbol());
        EXPECT_FALSE(copied.check.checkable()) << "a command that is not checkable gives a plain entry";
    }

    TEST_F(Commands, ADynamicTitleFollowsItsSourcesAndTheLocale)
    {
        LocaleSwitch english("en");
        Signal<std::string> name = Signal<std::string>::create("one");
        Command by_closure(
            ElementKey::fixed("cmd.name"), [name] { return "Name " + name.get(); }, [] {});
        Command by_message(ElementKey::fixed("cmd.cut"), LocalizedString("zub_cut"), [] {});
        std::vector<std::string> seen;
        zub::reactive::Effect::create_in_phase(
            [&] { seen.push_back(by_closure.title_text() + " / " + by_message.title_text()); }, 1);
        name.set("two");
        zub::reactive::drain_effects();
        zub::localization::set_locale("de");
        zub::reactive::drain_effects();
        EXPECT_EQ(seen,
            (std::vector<std::string> { "Name one / Cut", "Name two / Cut", "Name two / Ausschneiden" }));
    }

    TEST_F(Commands, AButtonFromACommandFollowsItAndCarriesItsId)
    {
        Signal<bool> allowed = Signal<bool>::create(true);
        owner = Scope::new_child();
        Command cmd = zub::reactive::with_scope(owner, [&] {
            return Command(ElementKey::owned("cmd.star"), "Star", [this] { ++performed; }).enabled([allowed] {
                return allowed.get();
            });
        });
        NodeId button = build_piece(boxed(Button::from_command(cmd)), root());
        EXPECT_EQ(tree->element_id(button), std::optional<std::string>("cmd.star"));
        take_updates();
        allowed.set(false);
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "enabled off" }));
        allowed.set(true);
        zub::reactive::drain_effects();
        take_updates();
        post(button, zub::core::NativeEvent::tap());
        EXPECT_EQ(performed, 1);

        Scope::dispose(owner);
        zub::reactive::drain_effects();
        // A signal of the button's own was not read after the disposal: the title turned empty and
        // the button reads disabled.
        std::vector<std::string> after = take_updates();
        EXPECT_NE(std::find(after.begin(), after.end(), "title "), after.end())
            << ::testing::PrintToString(after);
        post(button, zub::core::NativeEvent::tap());
        EXPECT_EQ(performed, 1) << "a tap after the disposal performs nothing";
    }

    TEST_F(Commands, ConvertingKeepsTheOrderAndNestsSubmenus)
    {
        MenuItem sub("More");
        sub.children = std::vector<MenuItem> { MenuItem("Inner one"), MenuItem("Inner two") };
        MenuItem line("");
        line.separator = true;
        sub.submenu_kind = 5;
        std::vector<MenuItem> menu;
        menu.push_back(std::move(line));
        menu.push_back(std::move(sub));
        menu.push_back(MenuItem("Leaf").with_action([] {}));
        std::vector<zub::core::MenuItem> native = to_native(std::move(menu), MenuRegistrar::scoped());
        ASSERT_EQ(native.size(), 3u);
        EXPECT_TRUE(native[0].is_separator());
        ASSERT_TRUE(native[1].sub());
        EXPECT_EQ(native[1].sub()->title, "More");
        EXPECT_EQ(native[1].sub()->standard, 5);
        ASSERT_EQ(native[1].sub()->children.size(), 2u);
        EXPECT_EQ(entry_of(native[1].sub()->children[0]).title, "Inner one");
        EXPECT_EQ(entry_of(native[1].sub()->children[1]).title, "Inner two");
        EXPECT_EQ(entry_of(native[1].sub()->children[1]).action, 0u) << "no action, no role: no handler";
        EXPECT_NE(entry_of(native[2]).action, 0u);
        EXPECT_TRUE(zub::core::menu_action(entry_of(native[2]).action));
    }

    TEST_F(Commands, AContextMenuOfItemsRegistersItsActionsForOneOpening)
    {
        NodeId label;
        int chosen = 0;
        Command copy = Command(ElementKey::fixed("cmd.copy"), LocalizedString("zub_copy"), [&] { ++chosen; });
        build_piece(boxed(Decorated(leaf_piece("zub.label", &label))
                              .context_menu(context_menu_items([copy](double x, double) {
                                  std::vector<MenuItem> items;
                                  items.push_back(MenuItem::from_command(copy));
                                  MenuItem cut("");
                                  cut.role = zub::core::menu_role::Cut;
                                  if (x > 10)
                                      items.push_back(std::move(cut));
                                  return items;
                              }))),
            root());
        std::optional<zub::core::MenuBuilder> builder = tree->context_menu_of(label);
        ASSERT_TRUE(builder && *builder);
        std::vector<zub::core::MenuItem> near = (**builder)(1, 1);
        ASSERT_EQ(near.size(), 1u);
        EXPECT_EQ(entry_of(near[0]).title, "Copy");
        EXPECT_EQ(entry_of(near[0]).id, std::optional<std::string>("cmd.copy"));
        uint64_t first = entry_of(near[0]).action;
        zub::core::dispatch_menu_action(first);
        EXPECT_EQ(chosen, 1);

        std::vector<zub::core::MenuItem> far = (**builder)(20, 1);
        ASSERT_EQ(far.size(), 2u) << "the items are computed at the position asked for";
        EXPECT_EQ(entry_of(far[1]).action, zub::core::edit_action_id(0));
        EXPECT_FALSE(zub::core::menu_action(first)) << "the earlier opening's actions went with it";
        EXPECT_TRUE(zub::core::menu_action(entry_of(far[1]).action)) << "the standard command stays";
    }

    TEST_F(Commands, TheScopedRegistrarEndsWithTheScopeAndTheProcessOneDoesNot)
    {
        ScopeKey page = Scope::new_child();
        auto [scoped, kept] = zub::reactive::with_scope(page, [] {
            return std::make_pair(
                entry_of(to_native(MenuItem("A").with_action([] {}), MenuRegistrar::scoped())).action,
                entry_of(to_native(MenuItem("B").with_action([] {}), MenuRegistrar::process())).action);
        });
        EXPECT_TRUE(zub::core::menu_action(scoped));
        Scope::dispose(page);
        EXPECT_FALSE(zub::core::menu_action(scoped));
        EXPECT_TRUE(zub::core::menu_action(kept));
        zub::core::remove_menu_action(kept);
    }

    // The fifteen standard roles: what an item with only its role becomes.
    TEST_F(Commands, RolesFillInTheirTitleShortcutAndCommand)
    {
        LocaleSwitch english("en");
        namespace r = zub::core::menu_role;
        struct Case {
            uint8_t role;
            const char* title;
            std::optional<Shortcut> shortcut;
            uint64_t command;
            bool needs_command;
        };
        auto primary = [](const char* key, bool shift = false) {
            return std::optional<Shortcut>(Shortcut { key, true, shift, false, false });
        };
        const Case cases[] = {
            { r::Cut, "Cut", primary("x"), zub::core::edit_action_id(0), false },
            { r::Copy, "Copy", primary("c"), zub::core::edit_action_id(1), false },
            { r::Paste, "Paste", primary("v"), zub::core::edit_action_id(2), false },
            { r::SelectAll, "Select All", primary("a"), zub::core::edit_action_id(3), false },
            { r::Undo, "Undo", primary("z"), zub::core::undo_action_id(0), false },
            { r::Redo, "Redo", primary("z", true), zub::core::undo_action_id(1), false },
            { r::Delete, "Delete", std::nullopt, 0, false },
            { r::About, "About", std::nullopt, zub::core::about_action_id(), false },
            { r::Quit, "Quit", std::nullopt, 0, false },
            { r::Preferences, "Preferences", primary(","), zub::core::preferences_action_id(), false },
            { r::Minimize, "Minimize", std::nullopt, 0, false },
            { r::Close, "Close", std::nullopt, 0, false },
            { r::Fullscreen, "Enter Full Screen", std::nullopt, 0, false },
            { r::NewWindow, "New Window", primary("n"), zub::core::new_window_action_id(), true },
            { r::CheckForUpdates, "Check for Updates…", std::nullopt,
                zub::core::check_for_updates_action_id(), true },
        };
        ASSERT_EQ(std::size(cases), 15u);
        for (const Case& c : cases) {
            std::string name = "role " + std::to_string(c.role);
            std::optional<StandardRoleDefaults> defaults = standard_role_defaults(c.role);
            ASSERT_TRUE(defaults) << name;
            EXPECT_EQ(zub::localization::localize(defaults->title_key), c.title) << name;
            EXPECT_EQ(defaults->shortcut, c.shortcut) << name;
            EXPECT_EQ(defaults->command, c.command) << name;
            EXPECT_EQ(defaults->needs_command, c.needs_command) << name;

            MenuItem item("");
            item.role = c.role;
            const MenuEntry converted = entry_of(to_native(std::move(item), MenuRegistrar::scoped()));
            EXPECT_EQ(converted.title, c.title) << name;
            EXPECT_EQ(converted.shortcut, c.shortcut) << name;
            EXPECT_EQ(converted.action, c.command) << name;
            EXPECT_EQ(converted.enabled, !c.needs_command || c.command != 0) << name;
            EXPECT_EQ(converted.role, c.role) << name;
        }
        for (uint8_t role : { uint8_t(15), uint8_t(200), uint8_t(255) }) {
            EXPECT_FALSE(standard_role_defaults(role)) << int(role);
            MenuItem item("");
            item.role = role;
            const MenuEntry converted = entry_of(to_native(std::move(item), MenuRegistrar::scoped()));
            EXPECT_EQ(converted.title, "") << int(role);
            EXPECT_FALSE(converted.shortcut) << int(role);
            EXPECT_EQ(converted.action, 0u) << int(role);
        }
    }

    TEST_F(Commands, WhatTheApplicationGivesARoleItemWins)
    {
        LocaleSwitch english("en");
        namespace r = zub::core::menu_role;
        auto role_item = [](uint8_t role, std::string title) {
            MenuItem item(std::move(title));
            item.role = role;
            return item;
        };
        const MenuEntry cut = entry_of(to_native(role_item(r::Cut, ""), MenuRegistrar::scoped()));
        const MenuEntry cut_again = entry_of(to_native(role_item(r::Cut, ""), MenuRegistrar::scoped()));
        EXPECT_EQ(cut.action, cut_again.action) << "every menu shares the one cut command";
        EXPECT_NE(cut.action, 0u);

        const MenuEntry own_key = entry_of(
            to_native(role_item(r::Cut, "").with_shortcut(Shortcut { "k", true, false, true, false }),
                MenuRegistrar::scoped()));
        EXPECT_EQ(own_key.shortcut, (Shortcut { "k", true, false, true, false }));

        int undone = 0;
        const MenuEntry undo = entry_of(
            to_native(role_item(r::Undo, "").with_action([&] { ++undone; }), MenuRegistrar::scoped()));
        EXPECT_NE(undo.action, zub::core::undo_action_id(0)) << "its own action keeps its own handler";
        EXPECT_FALSE(undo.shortcut) << "and takes no default shortcut";
        EXPECT_EQ(undo.title, "Undo") << "but still the role's title";
        zub::core::dispatch_menu_action(undo.action);
        EXPECT_EQ(undone, 1);

        const MenuEntry settings
            = entry_of(to_native(role_item(r::Preferences, "Settings…"), MenuRegistrar::scoped()));
        EXPECT_EQ(settings.title, "Settings…");
    }

    TEST(CommandRoles, NewWindowIsDisabledUntilTheApplicationRegistersIt)
    {
        zub::testing::on_fresh_thread([] {
            auto new_window = [] {
                MenuItem item("");
                item.role = zub::core::menu_role::NewWindow;
                return entry_of(to_native(std::move(item), MenuRegistrar::process()));
            };
            MenuEntry before = new_window();
            EXPECT_FALSE(before.enabled);
            EXPECT_EQ(before.action, 0u);
            zub::core::register_new_window([] { return zub::core::WindowContent {}; });
            MenuEntry after = new_window();
            EXPECT_TRUE(after.enabled);
            EXPECT_EQ(after.action, zub::core::new_window_action_id());
            EXPECT_NE(after.action, 0u);
            MenuItem off("");
            off.role = zub::core::menu_role::NewWindow;
            off.enabled = false;
            EXPECT_FALSE(entry_of(to_native(std::move(off), MenuRegistrar::process())).enabled)
                << "an item the application disabled stays disabled";
        });
    }

    TEST_F(Commands, TheInstallerSlotHandsOnOnlyChangedEntries)
    {
        LocaleSwitch english("en");
        Signal<bool> bold = Signal<bool>::create(false);
        std::vector<std::vector<zub::core::MenuItem>> installed;
        auto items = std::make_shared<const std::function<std::vector<MenuItem>()>>([bold] {
            MenuItem cut("");
            cut.role = zub::core::menu_role::Cut;
            std::vector<MenuItem> out;
            out.push_back(std::move(cut));
            out.push_back(MenuItem("Bold").checked([bold] { return bold.get(); }).with_action([] {}));
            return out;
        });
        EffectSlot slot;
        slot.replace(items, [&](std::vector<zub::core::MenuItem> entries) { installed.push_back(entries); });
        ASSERT_EQ(installed.size(), 1u) << "the first run hands the entries on";
        ASSERT_TRUE(slot.scope());
        ScopeKey first = *slot.scope();

        uint64_t bold_action = entry_of(installed[0][1]).action;
        zub::localization::set_locale("en");
        zub::reactive::drain_effects();
        EXPECT_EQ(installed.size(), 1u) << "a locale run with the same texts hands nothing on";
        EXPECT_TRUE(zub::core::menu_action(bold_action)) << "the entries handed on keep their actions";

        zub::localization::set_locale("de");
        zub::reactive::drain_effects();
        ASSERT_EQ(installed.size(), 2u);
        EXPECT_EQ(entry_of(installed[1][0]).title, "Ausschneiden");

        bold.set(true);
        zub::reactive::drain_effects();
        ASSERT_EQ(installed.size(), 3u) << "a check flag that changed re-delivers";
        EXPECT_EQ(entry_of(installed[2][1]).check, 1);

        std::vector<std::string> order;
        slot.replace(std::vector<MenuItem> {}, [&](std::vector<zub::core::MenuItem> entries) {
            order.push_back(Scope::is_alive(first) ? "old binding alive" : "old binding gone");
            EXPECT_TRUE(entries.empty());
        });
        EXPECT_EQ(order, (std::vector<std::string> { "old binding gone" }));
        bold.set(false);
        zub::reactive::drain_effects();
        EXPECT_EQ(installed.size(), 3u) << "the replaced binding runs no more";
        Scope::dispose(*slot.scope());
    }

}
}
