#include "panel_fixture.hpp"

#include <algorithm>

#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/gtk/windows/preferences_dialogs.hpp>
#include <zub/piece_settings/slot_host.hpp>
#include <zub/preferences/settings_shell.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::piece_settings {
namespace {

    using namespace zub::piece_settings::test;
    namespace upd = shell_update;

    GtkWidget* stack_of(SettingsPanelState& state)
    {
        GtkWidget* shell = state.shell();
        g_object_unref(shell);
        return shell;
    }

    GtkWidget* row_widget(SettingsPanelState& state, uint64_t key)
    {
        auto it = state.action_rows.find(key);
        return it == state.action_rows.end() ? nullptr : it->second.get();
    }

    std::vector<GtkWidget*> groups_of(GtkWidget* page)
    {
        return descendants_of_type(page, ADW_TYPE_PREFERENCES_GROUP);
    }

    using Settings = PanelFixture;

    TEST_F(Settings, TheRenderersAreInTheBackendsTable)
    {
        zub::gtk::RendererMap map = zub::gtk::build_renderer_registry(zub::gtk::renderer_table());
        ASSERT_TRUE(map.count(PANEL_KIND));
        ASSERT_TRUE(map.count(SLOT_KIND));
        EXPECT_EQ(map.at(PANEL_KIND).create, settings_panel_renderer().create);
        EXPECT_EQ(map.at(SLOT_KIND).create, settings_slot_renderer().create);
    }

    TEST_F(Settings, ActivatingARowReachesThePanelNodeAsItsKey)
    {
        ShellProps props;
        props.pages.push_back(page("general",
            { group(next_settings_id(),
                { action_row(42, "Appearance"), action_row(43, "Read only", false),
                    action_row(UINT64_MAX, "Last") }) }));
        build_panel(std::move(props));
        auto shell = state();
        ASSERT_TRUE(shell);
        EXPECT_TRUE(shell->embedded());

        // Through the list box, as a click or the keyboard does it.
        gtk_widget_activate(row_widget(*shell, 42));
        gtk_widget_activate(row_widget(*shell, 43));
        g_signal_emit_by_name(row_widget(*shell, 43), "activated");
        g_signal_emit_by_name(row_widget(*shell, UINT64_MAX), "activated");
        run_pending();
        EXPECT_EQ(handler->seen,
            (std::vector<std::string> {
                "zub-piece-settings:row=42", "zub-piece-settings:row=18446744073709551615" }))
            << "a row that is not activatable sends nothing";
        EXPECT_EQ(zub::preferences::parse_settings_row_payload(handler->seen.back().substr(23)), UINT64_MAX);
    }

    TEST_F(Settings, TheStackShowsASwitcherOnlyForTwoPagesOrMore)
    {
        struct Case {
            const char* name;
            std::vector<std::string> pages;
            std::string visible;
            bool switcher;
            const char* shown;
        };
        const Case cases[] = {
            { "no pages", {}, "", false, nullptr },
            { "one page", { "general" }, "general", false, "general" },
            { "two pages, the second asked for", { "general", "about" }, "about", true, "about" },
            { "a visible name that names no page", { "general", "about" }, "missing", true, "general" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ShellProps props;
            for (const std::string& name : c.pages)
                props.pages.push_back(page(name));
            props.visible_page = c.visible;
            build_panel(std::move(props));
            GtkWidget* panel_widget = widget_for(panel);
            ASSERT_TRUE(GTK_IS_FIXED(panel_widget));
            EXPECT_EQ(gtk_widget_get_overflow(panel_widget), GTK_OVERFLOW_HIDDEN);
            EXPECT_EQ(descendants_of_type(panel_widget, ADW_TYPE_VIEW_SWITCHER).size(), c.switcher ? 1u : 0u);
            EXPECT_EQ(
                state()->visible_page_name(), c.shown ? std::optional<std::string>(c.shown) : std::nullopt);
            if (c.pages.empty()) {
                zub::gtk::RendererEntry entry = settings_panel_renderer();
                EXPECT_EQ(
                    entry.measure(panel_widget, { 321.0, std::nullopt }), (zub::core::Size { 321.0, 0.0 }));
                EXPECT_EQ(entry.measure(panel_widget, {}), (zub::core::Size { 0.0, 0.0 }));
            }
            zub::core::with_tree_remove_and_relayout(panel);
            run_pending();
        }
    }

    TEST_F(Settings, PageSwitchesAreReportedOnlyWhenTheUserMakesThem)
    {
        ShellProps props;
        props.pages = { page("general"), page("about") };
        build_panel(std::move(props));
        GtkWidget* stack = stack_of(*state());
        ASSERT_TRUE(ADW_IS_VIEW_STACK(stack));

        update(upd::SelectPage { "general" }); // already visible
        update(upd::SelectPage { "about" });
        update(upd::SelectPage { "missing" });
        EXPECT_TRUE(handler->seen.empty());
        EXPECT_STREQ(adw_view_stack_get_visible_child_name(ADW_VIEW_STACK(stack)), "about");

        adw_view_stack_set_visible_child_name(ADW_VIEW_STACK(stack), "general");
        run_pending();
        EXPECT_EQ(handler->seen, std::vector<std::string> { "zub-piece-settings:select=general" });
    }

    TEST_F(Settings, TheDialogOfThePresentingWindowTakesThePages)
    {
        constexpr uint64_t WINDOW = 77;
        GtkWidget* dialog = adw_preferences_window_new();
        zub::gtk::set_preferences_dialog(WINDOW, dialog);
        ShellProps props;
        props.pages = { page("general", { group(next_settings_id(), { action_row(5, "Language") }) }),
            page("about") };
        props.visible_page = "about";
        props.window_id = WINDOW;
        build_panel(std::move(props));
        auto shell = state();
        EXPECT_FALSE(shell->embedded());
        EXPECT_EQ(descendants_of_type(widget_for(panel), GTK_TYPE_WIDGET).size(), 0u)
            << "the node's widget stays empty";
        EXPECT_TRUE(adw_preferences_window_get_search_enabled(ADW_PREFERENCES_WINDOW(dialog)));
        EXPECT_STREQ(adw_preferences_window_get_visible_page_name(ADW_PREFERENCES_WINDOW(dialog)), "about");
        EXPECT_EQ(gtk_widget_get_ancestor(row_widget(*shell, 5), ADW_TYPE_PREFERENCES_WINDOW), dialog);

        update(upd::SelectPage { "general" });
        EXPECT_TRUE(handler->seen.empty());
        adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(dialog), "about");
        g_signal_emit_by_name(row_widget(*shell, 5), "activated");
        run_pending();
        EXPECT_EQ(handler->seen,
            (std::vector<std::string> { "zub-piece-settings:select=about", "zub-piece-settings:row=5" }));

        zub::core::with_tree_remove_and_relayout(panel);
        gtk_window_destroy(GTK_WINDOW(dialog));
        run_pending();
        EXPECT_EQ(zub::gtk::preferences_dialog_for_window(WINDOW), nullptr)
            << "a destroyed dialog is no longer handed out";
    }

    TEST_F(Settings, ADialogWithOnePageHasNoSearch)
    {
        GtkWidget* dialog = adw_preferences_window_new();
        adw_preferences_window_set_search_enabled(ADW_PREFERENCES_WINDOW(dialog), TRUE);
        zub::gtk::set_preferences_dialog(78, dialog);
        ShellProps props;
        props.pages = { page("general") };
        props.window_id = 78;
        build_panel(std::move(props));
        EXPECT_FALSE(adw_preferences_window_get_search_enabled(ADW_PREFERENCES_WINDOW(dialog)));
        zub::core::with_tree_remove_and_relayout(panel);
        gtk_window_destroy(GTK_WINDOW(dialog));
        run_pending();
    }

    TEST_F(Settings, UpdatesChangeTheRecordedWidgetsAndIgnoreUnknownKeys)
    {
        const uint64_t group_key = next_settings_id();
        ShellRow subtitled = action_row(2, "Row");
        subtitled.subtitle = "Subtitle";
        ShellRow icon_row = action_row(3, "Licenses");
        icon_row.suffix_icon = "go-next-symbolic";
        icon_row.error = true;
        ShellProps props;
        props.pages = { page("general",
            { group(group_key,
                { subtitled, icon_row, row_of_kind(ShellRowKind::Caption, 4, 0, "A caption"),
                    row_of_kind(ShellRowKind::Slot, 5, next_settings_id()) },
                "Group", "Described") }) };
        build_panel(std::move(props));
        auto shell = state();
        GtkWidget* box = shell->groups.at(group_key).get();
        GtkWidget* caption = shell->captions.at(4).get();
        GtkWidget* slot_row = shell->slot_rows.at(5).get();
        GtkWidget* licenses = row_widget(*shell, 3);
        EXPECT_TRUE(gtk_widget_has_css_class(licenses, "error"));
        std::vector<GtkWidget*> icons = descendants_of_type(licenses, GTK_TYPE_IMAGE);
        EXPECT_EQ(std::count_if(icons.begin(), icons.end(),
                      [](GtkWidget* icon) {
                          const char* name = gtk_image_get_icon_name(GTK_IMAGE(icon));
                          return name && std::string(name) == "go-next-symbolic"
                              && gtk_widget_has_css_class(icon, "dim-label");
                      }),
            1);
        EXPECT_TRUE(gtk_widget_has_css_class(caption, "caption"));
        EXPECT_FALSE(gtk_list_box_row_get_activatable(GTK_LIST_BOX_ROW(slot_row)));

        update(upd::SetGroupTitle { group_key, "" });
        EXPECT_STREQ(adw_preferences_group_get_title(ADW_PREFERENCES_GROUP(box)), "");
        EXPECT_STREQ(adw_preferences_group_get_description(ADW_PREFERENCES_GROUP(box)), "Described");
        update(upd::SetGroupDescription { group_key, "" });
        const char* description = adw_preferences_group_get_description(ADW_PREFERENCES_GROUP(box));
        EXPECT_STREQ(description ? description : "", "");
        update(upd::SetRowTitle { 2, "Renamed" });
        update(upd::SetRowSubtitle { 2, "Changed" });
        EXPECT_STREQ(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row_widget(*shell, 2))), "Renamed");
        EXPECT_STREQ(adw_action_row_get_subtitle(ADW_ACTION_ROW(row_widget(*shell, 2))), "Changed");
        update(upd::SetCaption { 4, "Another caption" });
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(caption)), "Another caption");
        update(upd::SetRowSensitive { 5, false });
        update(upd::SetRowSensitive { 4, false });
        EXPECT_FALSE(gtk_widget_get_sensitive(slot_row));
        EXPECT_TRUE(gtk_widget_get_sensitive(caption)) << "a caption has no sensitivity of its own";
        update(upd::SetPageTitle { "general", "Général" });
        EXPECT_STREQ(adw_preferences_page_get_title(ADW_PREFERENCES_PAGE(shell->pages.at("general").get())),
            "Général");
        AdwViewStackPage* stack_page
            = adw_view_stack_get_page(ADW_VIEW_STACK(stack_of(*shell)), shell->pages.at("general").get());
        EXPECT_STREQ(adw_view_stack_page_get_title(stack_page), "Général");

        update(upd::SetRowTitle { 999, "nobody" });
        update(upd::SetPageTitle { "missing", "nobody" });
        update(upd::ReplacePageGroups { "missing", {} });
        zub::core::with_tree_update_node(panel, std::string("not a shell update"));
        EXPECT_STREQ(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row_widget(*shell, 2))), "Renamed");
    }

    TEST_F(Settings, AReplacementSwapsOnlyWhatThePreviousOneInstalled)
    {
        const uint64_t built_with_panel = next_settings_id();
        const uint64_t page_slot = next_settings_id();
        ShellPage general = page("general", { group(built_with_panel, { action_row(1, "Stays") }) });
        general.page_slot = page_slot;
        ShellProps props;
        props.pages = { general };
        build_panel(std::move(props));
        auto shell = state();
        GtkWidget* general_page = shell->pages.at("general").get();
        GtkWidget* slot_group = shell->page_slot_groups.at("general").get();

        const uint64_t first_a = next_settings_id(), first_b = next_settings_id();
        update(upd::ReplacePageGroups { "general",
            { group(first_a, { action_row(10, "First A") }),
                group(first_b, { action_row(11, "First B") }) } });
        std::vector<GtkWidget*> after_first = groups_of(general_page);
        ASSERT_EQ(after_first.size(), 4u);
        EXPECT_EQ(after_first.front(), shell->groups.at(built_with_panel).get());
        EXPECT_EQ(after_first.back(), slot_group) << "the page slot's group stays last";

        const uint64_t second = next_settings_id();
        update(upd::ReplacePageGroups { "general", { group(second, { action_row(12, "Second") }) } });
        std::vector<GtkWidget*> after_second = groups_of(general_page);
        ASSERT_EQ(after_second.size(), 3u);
        EXPECT_EQ(after_second[0], shell->groups.at(built_with_panel).get());
        EXPECT_EQ(after_second[1], shell->groups.at(second).get());
        EXPECT_EQ(after_second[2], slot_group);
        EXPECT_FALSE(shell->groups.count(first_a) || shell->groups.count(first_b));
        EXPECT_FALSE(shell->action_rows.count(10) || shell->action_rows.count(11));
        EXPECT_TRUE(shell->action_rows.count(1) && shell->action_rows.count(12));
    }

    TEST_F(Settings, SlotWidgetsMoveToTheirPlacesOnceTheirNodesExist)
    {
        const uint64_t control_slot = next_settings_id();
        const uint64_t row_slot = next_settings_id();
        ShellProps props;
        props.pages = { page("general",
            { group(next_settings_id(),
                { row_of_kind(ShellRowKind::Control, 1, control_slot, "Dark mode"),
                    row_of_kind(ShellRowKind::Slot, 2, row_slot) }) }) };
        build_panel(std::move(props));
        auto shell = state();
        EXPECT_EQ(shell->pending.size(), 2u);

        // The slot nodes come after the panel, as children of the panel node.
        zub::core::NodeId control = append(panel, SLOT_KIND, SlotProps { control_slot, SlotMode::Natural });
        zub::core::NodeId slot = append(panel, SLOT_KIND, SlotProps { row_slot, SlotMode::Fill });
        GtkWidget* control_widget = widget_for(control);
        GtkWidget* slot_widget_ = widget_for(slot);
        EXPECT_EQ(gtk_widget_get_parent(control_widget), widget_for(panel));
        EXPECT_EQ(slot_widget(control_slot), control_widget);

        update(upd::SetRowTitle { 1, "Dark mode" });
        EXPECT_TRUE(shell->pending.empty());
        EXPECT_EQ(gtk_widget_get_ancestor(control_widget, ADW_TYPE_ACTION_ROW), row_widget(*shell, 1));
        EXPECT_EQ(gtk_widget_get_valign(control_widget), GTK_ALIGN_CENTER);
        GtkWidget* host = gtk_widget_get_parent(slot_widget_);
        EXPECT_TRUE(ZUB_IS_SETTINGS_SLOT_HOST(host));
        EXPECT_EQ(gtk_widget_get_ancestor(host, ADW_TYPE_PREFERENCES_ROW), shell->slot_rows.at(2).get());

        zub::core::with_tree_remove_and_relayout(slot);
        EXPECT_EQ(slot_widget(row_slot), nullptr) << "a released slot leaves the registry";
    }

    TEST_F(Settings, ReplacedSlotsGoBackUnderThePanelAndLoseTheirPendingPlacements)
    {
        ShellProps props;
        props.pages = { page("general") };
        build_panel(std::move(props));
        auto shell = state();
        const uint64_t placed = next_settings_id(), waiting = next_settings_id();
        update(upd::ReplacePageGroups { "general",
            { group(next_settings_id(),
                { row_of_kind(ShellRowKind::Control, 1, placed, "Placed"),
                    row_of_kind(ShellRowKind::Control, 2, waiting, "Waiting") }) } });
        zub::core::NodeId node = append(panel, SLOT_KIND, SlotProps { placed, SlotMode::Natural });
        update(upd::SetRowTitle { 1, "Placed" });
        ASSERT_EQ(shell->pending.size(), 1u);
        EXPECT_NE(gtk_widget_get_parent(widget_for(node)), widget_for(panel));

        update(upd::ReplacePageGroups { "general", {} });
        EXPECT_TRUE(shell->pending.empty());
        EXPECT_EQ(gtk_widget_get_parent(widget_for(node)), widget_for(panel));
        zub::core::with_tree_remove_and_relayout(node);
        run_pending();
    }

    TEST_F(Settings, ReleasingThePanelForgetsItsState)
    {
        ShellProps props;
        props.pages = { page("general") };
        build_panel(std::move(props));
        GtkWidget* panel_widget = widget_for(panel);
        std::weak_ptr<SettingsPanelState> watch = state();
        EXPECT_EQ(shell_state_for_widget(panel_widget), watch.lock());
        zub::core::with_tree_remove_and_relayout(panel);
        run_pending();
        EXPECT_EQ(shell_state_for_node(panel.key()), nullptr);
        EXPECT_TRUE(watch.expired()) << "nothing else keeps the state once the stack is gone";
    }

    TEST(SettingsRenderers, APanelFinalisedWithoutAReleaseTakesItsStateWithIt)
    {
        ASSERT_TRUE(gtk_init_check());
        adw_init();
        zub::gtk::RendererEntry entry = settings_panel_renderer();
        ShellProps props;
        props.pages = { page("general"), page("about") };
        GtkWidget* panel
            = g_object_ref_sink(entry.create(zub::core::PropsValue::make(std::move(props)), 4242));
        std::weak_ptr<SettingsPanelState> watch = shell_state_for_node(4242);
        ASSERT_FALSE(watch.expired());
        g_object_unref(panel);
        EXPECT_EQ(shell_state_for_node(4242), nullptr);
        EXPECT_TRUE(watch.expired()) << "a later widget at the same address must not find it";

        // A released panel is forgotten once, and finalising it afterwards is harmless.
        panel = g_object_ref_sink(entry.create(zub::core::PropsValue::make(ShellProps {}), 4243));
        entry.release(panel);
        EXPECT_EQ(shell_state_for_node(4243), nullptr);
        g_object_unref(panel);
    }

    TEST(SettingsRenderers, OtherPropsAreProgrammingErrors)
    {
        ASSERT_TRUE(gtk_init_check());
        adw_init();
        struct Case {
            zub::gtk::RendererEntry entry;
            const char* message;
        };
        for (const Case& c : { Case { settings_panel_renderer(), "zub renderer: props are not ShellProps" },
                 Case { settings_slot_renderer(), "zub renderer: props are not SlotProps" } }) {
            try {
                c.entry.create(zub::core::PropsValue::make(std::string("other")), 1);
                ADD_FAILURE() << c.message;
            } catch (const zub::Panic& panic) {
                EXPECT_STREQ(panic.what(), c.message);
            }
        }
        zub::gtk::RendererEntry panel = settings_panel_renderer();
        GtkWidget* stranger = g_object_ref_sink(gtk_fixed_new());
        EXPECT_EQ(panel.measure(stranger, { 10.0, 20.0 }), (zub::core::Size { 10.0, 20.0 }));
        panel.update(stranger, zub::core::PropsValue::make(ShellUpdate { shell_update::SelectPage { "x" } }));
        panel.release(stranger);
        g_object_unref(stranger);
    }

}
}
