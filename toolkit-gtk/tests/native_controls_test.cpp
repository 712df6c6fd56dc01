#include <cmath>
#include <ctime>
#include <functional>
#include <limits>

#include "gtk_tree_fixture.hpp"

#include <zub/core/layout/node_layouts.hpp>

#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/spec/native_controls.hpp>
#include <zub/testing/panics.hpp>

#include "controls/native_controls.hpp"
#include "event_log.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::spec::CalendarDate;
    using zub::spec::TimeOfDay;
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double VIEWPORT_WIDTH = 400.0; // the width of the fixture's tree

    // The value texts of the events, without a display.

    TEST(NativeControlValues, TimesAreTheFieldsSummedIntoOneDay)
    {
        // An hour field beyond the 64-bit range counts as the largest (smallest) 64-bit hour; the
        // seconds of that many hours within a day.
        auto hours_in_day = [](int64_t hours) {
            int64_t rest = hours % 86400;
            return TimeOfDay::from_seconds((rest < 0 ? rest + 86400 : rest) * 3600);
        };
        struct Case {
            const char* name;
            double hour, minute, second;
            std::string text;
        } cases[] = {
            { "noon as seconds", 0, 0, 43200, "12:00" },
            { "noon as fields", 12, 0, 0, "12:00" },
            { "with seconds", 12, 34, 56, "12:34:56" },
            { "a minute before midnight", 0, 0, -60, "23:59" },
            { "a minute back in the minute field", 0, -1, 0, "23:59" },
            { "a second before midnight", 0, 0, -1, "23:59:59" },
            { "a whole day", 24, 0, 0, "00:00" },
            { "truncated toward zero", 10.9, 59.99, 0.5, "10:59" },
            { "a negative fraction is zero", -0.5, 7, 0, "00:07" },
            { "NaN counts as zero", NaN, 5, NaN, "00:05" },
            { "saturates instead of overflowing", 1e300, 0, 0, hours_in_day(INT64_MAX).text() },
            { "saturates below as well", -1e300, 0, 0, hours_in_day(INT64_MIN).text() },
        };
        for (const Case& c : cases)
            EXPECT_EQ(time_value_text(c.hour, c.minute, c.second), c.text) << c.name;
    }

    TEST(NativeControlValues, OnlyDatesOfTheCalendarAreSent)
    {
        struct Case {
            int year, month, day;
            std::optional<std::string> text;
        } cases[] = {
            { 2024, 2, 29, "2024-02-29" },
            { 2023, 2, 29, std::nullopt },
            { 2024, 3, 9, "2024-03-09" },
            { 2000, 2, 29, "2000-02-29" },
            { 1900, 2, 29, std::nullopt },
            { 2024, 4, 31, std::nullopt },
            { 2024, 12, 31, "2024-12-31" },
            { 2024, 0, 1, std::nullopt },
            { 2024, 13, 1, std::nullopt },
            { 2024, 1, 0, std::nullopt },
            { 2024, -1, 5, std::nullopt },
            { 5, 1, 1, "0005-01-01" },
        };
        for (const Case& c : cases) {
            std::optional<CalendarDate> date = calendar_date(c.year, c.month, c.day);
            EXPECT_EQ(date ? std::optional<std::string>(date->text()) : std::nullopt, c.text)
                << c.year << "-" << c.month << "-" << c.day;
        }
    }

    TEST(NativeControlValues, ColoursAreSentAsGtkHoldsThem)
    {
        struct Case {
            zub::core::Color color;
            std::string text;
        } cases[] = {
            { { 0, 1, 0, 1 }, "0 1 0 1" },
            { { 1, 1, 1, 1 }, "1 1 1 1" },
            { { 1, 0, 0, 0.5 }, "1 0 0 0.5" },
            // Narrowed to single precision and widened again, not the double that was given.
            { { 0.2, 0, 0, 1 }, "0.20000000298023224 0 0 1" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(color_value_text(gdk_color_of(c.color)), c.text) << c.text;
    }

    TEST(NativeControlValues, AStepperRecordIsMadeSafeForTheSpinButton)
    {
        constexpr double LOWEST = std::numeric_limits<double>::lowest();
        constexpr double HIGHEST = std::numeric_limits<double>::max();
        struct Case {
            const char* name;
            zub::spec::StepperProps props;
            StepperRange range;
        } cases[] = {
            { "a sound record", { 5, 0, 10, 0.5, 1 }, { 5, 0, 10, 0.5, 1 } },
            { "no lower bound", { 5, NaN, 10, 1, 0 }, { 5, LOWEST, 10, 1, 0 } },
            { "no upper bound", { 5, 0, NaN, 1, 0 }, { 5, 0, HIGHEST, 1, 0 } },
            { "no bounds, no value", { NaN, NaN, NaN, 1, 0 }, { LOWEST, LOWEST, HIGHEST, 1, 0 } },
            { "inverted: the lower bound wins", { 3, 10, 0, 1, 0 }, { 10, 10, 10, 1, 0 } },
            { "a value above the range", { 12, 0, 10, 1, 0 }, { 10, 0, 10, 1, 0 } },
            { "a value below the range", { -3, 0, 10, 1, 0 }, { 0, 0, 10, 1, 0 } },
            { "a value that is no number", { NaN, 2, 10, 1, 0 }, { 2, 2, 10, 1, 0 } },
            { "a zero step", { 1, 0, 10, 0, 0 }, { 1, 0, 10, 1, 0 } },
            { "a negative step", { 1, 0, 10, -2, 0 }, { 1, 0, 10, 1, 0 } },
            { "a step that is no number", { 1, 0, 10, NaN, 0 }, { 1, 0, 10, 1, 0 } },
            { "an infinite step", { 1, 0, 10, INFINITY, 0 }, { 1, 0, 10, 1, 0 } },
            { "too many decimals", { 1, 0, 10, 1, 4000000000u }, { 1, 0, 10, 1, MAX_STEPPER_DIGITS } },
        };
        for (const Case& c : cases) {
            StepperRange range = stepper_range(c.props);
            EXPECT_EQ(range.value, c.range.value) << c.name;
            EXPECT_EQ(range.min, c.range.min) << c.name;
            EXPECT_EQ(range.max, c.range.max) << c.name;
            EXPECT_EQ(range.step, c.range.step) << c.name;
            EXPECT_EQ(range.digits, c.range.digits) << c.name;
        }
    }

    // The renderers, driven through GTK.

    class NativeControlTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            log = record_events();
            column = append(root(), "zub.container", zub::spec::ContainerProps {},
                std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 8.0 }));
        }

        // A control node in a column, sized by its renderer's measure as a piece's leaf is.
        template <class P> std::pair<NodeId, GtkWidget*> make(std::string_view kind, P props)
        {
            NodeId node
                = append(column, kind, std::move(props), std::make_shared<zub::core::NativeSizeLayout>());
            return { node, widget_for(node) };
        }

        static void lay_out()
        {
            zub::core::with_tree([](zub::core::NativeTree& tree) {
                tree.request_layout();
                tree.flush_layout();
            });
            run_pending();
        }
        // The frame the tree gave the widget (its size request), once it has one.
        static std::pair<int, int> frame_of(GtkWidget* widget)
        {
            int width = -1, height = -1;
            EXPECT_TRUE(run_until([&] {
                gtk_widget_get_size_request(widget, &width, &height);
                return width != -1;
            })) << "laid out";
            return { width, height };
        }

        // The texts of the text changes, and the texts of the named events called `name`.
        std::vector<std::string> texts() const
        {
            std::vector<std::string> out;
            for (const auto& [key, event] : log->of_kind(EventKind::TextChanged))
                out.push_back(event.as<zub::core::payload::Text>()->text);
            return out;
        }
        std::vector<std::string> values(std::string_view name) const
        {
            std::vector<std::string> out;
            for (const auto& [key, event] : log->of_kind(EventKind::Named)) {
                const auto* named = event.as<zub::core::payload::Named>();
                EXPECT_EQ(named->value, 0.0);
                if (named->name == name)
                    out.push_back(named->detail);
            }
            return out;
        }
        // Every event went to `node`.
        void expect_all_for(NodeId node) const
        {
            for (const auto& [key, event] : log->events)
                EXPECT_EQ(key, node.key());
        }

        // Lets GTK run for three of a search entry's typing delays, long enough for any report
        // it still owes.
        static void wait_out_search_delay(GtkWidget* entry)
        {
            guint delay = gtk_search_entry_get_search_delay(GTK_SEARCH_ENTRY(entry));
            run_until([] { return false; }, std::chrono::milliseconds(3 * delay));
        }

        static void type(GtkWidget* editable, const char* text)
        {
            int position = -1;
            gtk_editable_insert_text(GTK_EDITABLE(editable), text, -1, &position);
        }

        // The user types `text` into a spin button and presses Enter in it.
        static void commit_typed(GtkWidget* spin, const char* text)
        {
            gtk_editable_set_text(GTK_EDITABLE(spin), text);
            GtkEditable* typed_into = gtk_editable_get_delegate(GTK_EDITABLE(spin));
            ASSERT_TRUE(typed_into && GTK_IS_TEXT(typed_into));
            g_signal_emit_by_name(typed_into, "activate"); // what Enter does
        }

        std::shared_ptr<EventLog> log;
    };

    // -- Search field

    TEST_F(NativeControlTest, ASearchFieldShowsItsRecordAndSendsNothingForIt)
    {
        struct Case {
            const char* name;
            zub::spec::SearchProps props;
            const char* placeholder; // null: GTK's own
        } cases[] = {
            { "empty", {}, nullptr },
            { "text and placeholder", { "query", "Find pages" }, "Find pages" },
            { "placeholder only", { "", "Find" }, "Find" },
        };
        GtkWidget* plain = gtk_search_entry_new();
        g_object_ref_sink(plain);
        gchar* own = nullptr;
        g_object_get(plain, "placeholder-text", &own, nullptr);
        for (const Case& c : cases) {
            auto [node, entry] = make(zub::spec::SEARCH_FIELD_KIND, c.props);
            ASSERT_TRUE(GTK_IS_SEARCH_ENTRY(entry)) << c.name;
            EXPECT_EQ(std::string(gtk_editable_get_text(GTK_EDITABLE(entry))), c.props.text) << c.name;
            gchar* shown = nullptr;
            g_object_get(entry, "placeholder-text", &shown, nullptr);
            EXPECT_EQ(std::string(shown ? shown : "-"),
                std::string(c.placeholder ? c.placeholder
                        : own             ? own
                                          : "-"))
                << c.name;
            g_free(shown);
            wait_out_search_delay(entry);
        }
        g_free(own);
        g_object_unref(plain);
        EXPECT_TRUE(log->events.empty()) << "the record's text is the core's own";
    }

    TEST_F(NativeControlTest, TypingInASearchFieldIsSentOnceAChangeAndTheCoresTextNever)
    {
        auto [node, entry] = make(zub::spec::SEARCH_FIELD_KIND, zub::spec::SearchProps { "", "Search" });
        type(entry, "a");
        ASSERT_TRUE(run_until([&] { return texts().size() == 1; }));
        EXPECT_EQ(texts(), (std::vector<std::string> { "a" }));

        // Two characters typed quickly: reported at GTK's delay points, the last with both.
        type(entry, "b");
        type(entry, "c");
        ASSERT_TRUE(run_until([&] { return !texts().empty() && texts().back() == "abc"; }));
        wait_out_search_delay(entry);
        EXPECT_LE(texts().size(), 3u);
        for (size_t i = 1; i < texts().size(); ++i)
            EXPECT_NE(texts()[i], texts()[i - 1]) << "one event a change";

        // The core's own text arrives without an echo, now or after the typing delay.
        size_t sent = texts().size();
        zub::core::with_tree_update_node(node, std::string("xyz"));
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "xyz");
        wait_out_search_delay(entry);
        EXPECT_EQ(texts().size(), sent);
        zub::core::with_tree_update_node(node, std::string());
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "");
        wait_out_search_delay(entry);
        EXPECT_EQ(texts().size(), sent) << "an empty text is reported at once by GTK, under the guard";

        // The text the entry already shows leaves the caret where the user put it.
        zub::core::with_tree_update_node(node, std::string("hello"));
        gtk_editable_set_position(GTK_EDITABLE(entry), 2);
        zub::core::with_tree_update_node(node, std::string("hello"));
        EXPECT_EQ(gtk_editable_get_position(GTK_EDITABLE(entry)), 2);

        // The user goes on typing after the core's text.
        gtk_editable_set_position(GTK_EDITABLE(entry), -1);
        type(entry, "!");
        ASSERT_TRUE(run_until([&] { return texts().size() == sent + 1; }));
        EXPECT_EQ(texts().back(), "hello!");
        // A value of another type is not a text.
        zub::core::with_tree_update_node(node, 3.0);
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "hello!");
        expect_all_for(node);
    }

    TEST_F(NativeControlTest, TheTextControlsTakeTheProposedWidthAndAtLeast120By24)
    {
        RendererMap renderers = build_renderer_registry(renderer_table());
        for (std::string_view kind : { zub::spec::SEARCH_FIELD_KIND, zub::spec::COMBO_BOX_KIND }) {
            auto [node, widget] = kind == zub::spec::SEARCH_FIELD_KIND
                ? make(kind, zub::spec::SearchProps {})
                : make(kind, zub::spec::ComboProps { { "one", "two" } });
            const auto measure = renderers.at(kind).measure;
            ASSERT_NE(measure, nullptr) << kind;
            // The tree lays the control out at the width of the viewport it offers.
            lay_out();
            auto [frame_width, frame_height] = frame_of(widget);
            zub::core::Size offered
                = measure(widget, zub::core::SizeProposal { VIEWPORT_WIDTH, std::nullopt });
            EXPECT_EQ(offered.width, VIEWPORT_WIDTH) << kind;
            EXPECT_EQ(frame_width, int(offered.width)) << kind;
            EXPECT_EQ(frame_height, int(offered.height)) << kind;
            int width = 0, height = 0;
            gtk_widget_set_size_request(widget, -1, -1);
            gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &width, nullptr, nullptr);
            gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, -1, nullptr, &height, nullptr, nullptr);
            const double tall = std::max(double(height), 24.0);
            // The frame layout gave the widget does not count as its own size.
            gtk_widget_set_size_request(widget, 700, 90);
            struct Case {
                const char* name;
                std::optional<double> proposal;
                zub::core::Size size;
            } cases[] = {
                { "no proposal", std::nullopt, { std::max(double(width), 120.0), tall } },
                { "a wide proposal", 300.0, { 300.0, tall } },
                { "a narrow proposal", 10.0, { 120.0, tall } },
                { "a proposal that is no number", NaN, { 120.0, tall } },
            };
            for (const Case& c : cases) {
                zub::core::Size size = measure(widget, zub::core::SizeProposal { c.proposal, 55.0 });
                EXPECT_EQ(size.width, c.size.width) << kind << ": " << c.name;
                EXPECT_EQ(size.height, c.size.height) << kind << ": " << c.name;
            }
            int request_width = 0, request_height = 0;
            gtk_widget_get_size_request(widget, &request_width, &request_height);
            EXPECT_EQ(request_width, 700) << "the frame is given back";
            EXPECT_EQ(request_height, 90);
        }
    }

    // -- Combo box

    std::vector<std::string> combo_items(GtkWidget* combo)
    {
        std::vector<std::string> out;
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
        GtkTreeIter iter;
        for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
             more = gtk_tree_model_iter_next(model, &iter)) {
            gchar* text = nullptr;
            gtk_tree_model_get(model, &iter, 0, &text, -1);
            out.emplace_back(text ? text : "");
            g_free(text);
        }
        return out;
    }
    GtkEditable* combo_entry(GtkWidget* combo)
    {
        return GTK_EDITABLE(gtk_combo_box_get_child(GTK_COMBO_BOX(combo)));
    }

    TEST_F(NativeControlTest, AComboBoxSendsTheTextTypedOrPickedAndKeepsTypedTextThroughNewItems)
    {
        auto [node, combo]
            = make(zub::spec::COMBO_BOX_KIND, zub::spec::ComboProps { { "alpha", "beta" }, "", "Pick one" });
        ASSERT_TRUE(GTK_IS_COMBO_BOX_TEXT(combo));
        EXPECT_EQ(combo_items(combo), (std::vector<std::string> { "alpha", "beta" }));
        EXPECT_STREQ(gtk_editable_get_text(combo_entry(combo)), "");
        EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(combo_entry(combo))), "Pick one");
        run_pending();
        EXPECT_TRUE(log->events.empty());

        // Picking the second row: the pick replaces the entry's text.
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 1);
        EXPECT_EQ(texts(), (std::vector<std::string> { "beta" }));
        type(GTK_WIDGET(combo_entry(combo)), "!");
        EXPECT_EQ(texts(), (std::vector<std::string> { "beta", "beta!" }));

        log->events.clear();
        zub::core::with_tree_update_node(node, zub::spec::ComboUpdate::items({ "x", "y", "z" }));
        EXPECT_EQ(combo_items(combo), (std::vector<std::string> { "x", "y", "z" }));
        EXPECT_STREQ(gtk_editable_get_text(combo_entry(combo)), "beta!") << "what the user typed stays";
        zub::core::with_tree_update_node(node, zub::spec::ComboUpdate::items({}));
        EXPECT_TRUE(combo_items(combo).empty());
        EXPECT_STREQ(gtk_editable_get_text(combo_entry(combo)), "beta!");

        // The core's text: the one shown changes nothing (the caret stays), another replaces it.
        gtk_editable_set_position(combo_entry(combo), 1);
        zub::core::with_tree_update_node(node, zub::spec::ComboUpdate::text("beta!"));
        EXPECT_EQ(gtk_editable_get_position(combo_entry(combo)), 1);
        zub::core::with_tree_update_node(node, zub::spec::ComboUpdate::text("gamma"));
        EXPECT_STREQ(gtk_editable_get_text(combo_entry(combo)), "gamma");
        zub::core::with_tree_update_node(node, std::string("not an update"));
        EXPECT_STREQ(gtk_editable_get_text(combo_entry(combo)), "gamma");
        EXPECT_TRUE(log->events.empty()) << "the program's changes are not the user's";

        // Rows given by the core are picked like the first ones. GTK replaces a text in two
        // changes, emptying the entry first, and each reaches the node.
        zub::core::with_tree_update_node(node, zub::spec::ComboUpdate::items({ "north", "south" }));
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 0);
        ASSERT_FALSE(texts().empty());
        EXPECT_EQ(texts().back(), "north");
        EXPECT_LE(texts().size(), 2u);
        EXPECT_EQ(texts().front(), texts().size() == 2 ? "" : "north");
        expect_all_for(node);
    }

    TEST_F(NativeControlTest, AComboBoxStartsWithTheRecordsText)
    {
        auto [node, combo] = make(zub::spec::COMBO_BOX_KIND, zub::spec::ComboProps { { "a" }, "typed", "" });
        EXPECT_STREQ(gtk_editable_get_text(combo_entry(combo)), "typed");
        EXPECT_EQ(gtk_entry_get_placeholder_text(GTK_ENTRY(combo_entry(combo))), nullptr);
        run_pending();
        EXPECT_TRUE(log->events.empty());
    }

    // -- Colour picker

    GdkRGBA shown_color(GtkWidget* button)
    {
        GdkRGBA rgba {};
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(button), &rgba);
        return rgba;
    }

    // The chooser dialog a colour button opened, or null.
    GtkWidget* open_chooser()
    {
        GListModel* toplevels = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
            auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
            g_object_unref(window);
            if (GTK_IS_COLOR_CHOOSER_DIALOG(window) && gtk_widget_get_visible(window))
                return window;
        }
        return nullptr;
    }

    // The user opens the chooser from the button, chooses `rgba` and confirms.
    void choose_color(GtkWidget* button, const GdkRGBA& rgba)
    {
        ASSERT_TRUE(gtk_widget_activate(button));
        GtkWidget* chooser = nullptr;
        ASSERT_TRUE(run_until([&] { return (chooser = open_chooser()) != nullptr; }));
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(chooser), &rgba);
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_OK);
        run_pending();
    }

    // GTK's colour chooser keeps the custom colours the user chose in GSettings: in memory here.
    class ColorChooserTest : public NativeControlTest {
    protected:
        static void SetUpTestSuite()
        {
            g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
            NativeControlTest::SetUpTestSuite();
        }
    };

    TEST_F(ColorChooserTest, AColourPickerSendsTheUsersChoiceAndNotTheCores)
    {
        auto [node, button] = make(zub::spec::COLOR_PICKER_KIND,
            zub::spec::ColorProps { "Accent", zub::core::Color { 0.2, 0.4, 0.6, 0.8 }, true });
        ASSERT_TRUE(GTK_IS_COLOR_BUTTON(button));
        GdkRGBA start = shown_color(button);
        EXPECT_EQ(start.red, 0.2f);
        EXPECT_EQ(start.blue, 0.6f);
        EXPECT_EQ(start.alpha, 0.8f);
        EXPECT_TRUE(gtk_color_chooser_get_use_alpha(GTK_COLOR_CHOOSER(button)));
        EXPECT_STREQ(gtk_color_button_get_title(GTK_COLOR_BUTTON(button)), "Accent");
        run_pending();
        EXPECT_TRUE(log->events.empty()) << "the colour was set after the button existed";

        zub::core::with_tree_update_node(node, zub::core::Color { 1, 0.5, 0, 1 });
        EXPECT_EQ(shown_color(button).green, 0.5f);
        zub::core::with_tree_update_node(
            node, zub::spec::ColorProps { "Other", zub::core::Color { 0, 0.25, 1, 1 } });
        EXPECT_EQ(shown_color(button).green, 0.25f) << "a whole record gives its colour";
        EXPECT_STREQ(gtk_color_button_get_title(GTK_COLOR_BUTTON(button)), "Accent");
        // A colour that is no colour is GTK's to show; it reaches the button without an event.
        zub::core::with_tree_update_node(node, zub::core::Color { NaN, 0, 0, NaN });
        run_until([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_TRUE(std::isnan(shown_color(button).red));
        zub::core::with_tree_update_node(
            node, zub::spec::ColorProps { "Other", zub::core::Color { 0, 0.25, 1, 1 } });
        zub::core::with_tree_update_node(node, std::string("#00ff00"));
        EXPECT_EQ(shown_color(button).green, 0.25f) << "a text is not a colour";
        EXPECT_TRUE(log->events.empty());

        choose_color(button, GdkRGBA { 0, 1, 0, 1 });
        EXPECT_EQ(values(zub::spec::COLOR_PICKER_VALUE_EVENT), (std::vector<std::string> { "0 1 0 1" }));
        choose_color(button, GdkRGBA { 0.2f, 0, 0, 0.5f });
        EXPECT_EQ(values(zub::spec::COLOR_PICKER_VALUE_EVENT),
            (std::vector<std::string> { "0 1 0 1", "0.20000000298023224 0 0 0.5" }));
        expect_all_for(node);
    }

    TEST_F(NativeControlTest, AColourPickerWithoutTitleKeepsTheChoosersOwn)
    {
        auto [node, button] = make(zub::spec::COLOR_PICKER_KIND, zub::spec::ColorProps { "", {}, false });
        GtkWidget* plain = gtk_color_button_new();
        g_object_ref_sink(plain);
        EXPECT_STREQ(gtk_color_button_get_title(GTK_COLOR_BUTTON(button)),
            gtk_color_button_get_title(GTK_COLOR_BUTTON(plain)));
        g_object_unref(plain);
        EXPECT_FALSE(gtk_color_chooser_get_use_alpha(GTK_COLOR_CHOOSER(button)));
    }

    // -- Stepper

    TEST_F(NativeControlTest, AStepperSendsTheUsersValuesWithinItsBoundsAndStep)
    {
        auto [node, spin] = make(zub::spec::STEPPER_KIND, zub::spec::StepperProps { 5, 0, 10, 0.5, 1 });
        ASSERT_TRUE(GTK_IS_SPIN_BUTTON(spin));
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(spin)), "5.0");
        GtkAdjustment* adjustment = gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(spin));
        EXPECT_EQ(gtk_adjustment_get_lower(adjustment), 0.0);
        EXPECT_EQ(gtk_adjustment_get_upper(adjustment), 10.0);
        EXPECT_EQ(gtk_adjustment_get_step_increment(adjustment), 0.5);
        run_pending();
        EXPECT_TRUE(log->events.empty()) << "the value was set after the spin button existed";

        // The core's values: shown, held in the range, never sent back.
        zub::core::with_tree_update_node(node, 7.5);
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(spin)), "7.5");
        zub::core::with_tree_update_node(node, 12.0);
        EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)), 10.0);
        zub::core::with_tree_update_node(node, NaN);
        EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)), 10.0)
            << "a value that is no number changes nothing";
        zub::core::with_tree_update_node(node, std::string("2"));
        EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)), 10.0);
        zub::core::with_tree_update_node(node, 2.0);
        EXPECT_TRUE(log->events.empty());

        // The user: one step up (the Up key's signal), one past the top, then a typed value.
        g_signal_emit_by_name(spin, "change-value", GTK_SCROLL_STEP_UP);
        EXPECT_EQ(values(zub::spec::STEPPER_VALUE_EVENT), (std::vector<std::string> { "2.5" }));
        zub::core::with_tree_update_node(node, 10.0);
        g_signal_emit_by_name(spin, "change-value", GTK_SCROLL_STEP_UP);
        EXPECT_EQ(values(zub::spec::STEPPER_VALUE_EVENT).size(), 1u) << "the top holds: nothing changed";
        commit_typed(spin, "3.5");
        EXPECT_EQ(values(zub::spec::STEPPER_VALUE_EVENT), (std::vector<std::string> { "2.5", "3.5" }));
        expect_all_for(node);
    }

    TEST_F(NativeControlTest, AStepperSendsItsValueInTheShortestDecimalForm)
    {
        struct Case {
            zub::spec::StepperProps props;
            std::string sent;
        } cases[] = {
            { { 2, 0, 10, 1, 0 }, "3" },
            { { 2, 0, 10, 0.5, 1 }, "2.5" },
            { { 0, 0, 1, 0.1, 1 }, "0.1" },
            { { -0.25, -1, 1, 0.125, 3 }, "-0.125" },
        };
        for (const Case& c : cases) {
            log->events.clear();
            auto [node, spin] = make(zub::spec::STEPPER_KIND, c.props);
            g_signal_emit_by_name(spin, "change-value", GTK_SCROLL_STEP_UP);
            EXPECT_EQ(values(zub::spec::STEPPER_VALUE_EVENT), (std::vector<std::string> { c.sent }))
                << c.sent;
        }
    }

    TEST_F(NativeControlTest, AMalformedStepperRecordGivesAWorkingSpinButton)
    {
        struct Case {
            const char* name;
            zub::spec::StepperProps props;
            double lower, upper, first;
        } cases[] = {
            { "NaN lower bound", { 5, NaN, 10, 1, 0 }, std::numeric_limits<double>::lowest(), 10, 5 },
            { "NaN upper bound", { 5, 0, NaN, 1, 0 }, 0, std::numeric_limits<double>::max(), 5 },
            { "min above max", { 3, 10, 0, 1, 0 }, 10, 10, 10 },
            { "zero step", { 1, 0, 10, 0, 0 }, 0, 10, 1 },
            { "NaN step and value", { NaN, 0, 10, NaN, 2 }, 0, 10, 0 },
            { "a billion decimals", { 1, 0, 10, 1, 1000000000u }, 0, 10, 1 },
        };
        for (const Case& c : cases) {
            log->events.clear();
            auto [node, spin] = make(zub::spec::STEPPER_KIND, c.props);
            ASSERT_TRUE(GTK_IS_SPIN_BUTTON(spin)) << c.name;
            GtkAdjustment* adjustment = gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(spin));
            EXPECT_EQ(gtk_adjustment_get_lower(adjustment), c.lower) << c.name;
            EXPECT_EQ(gtk_adjustment_get_upper(adjustment), c.upper) << c.name;
            EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)), c.first) << c.name;
            EXPECT_LE(gtk_spin_button_get_digits(GTK_SPIN_BUTTON(spin)), MAX_STEPPER_DIGITS) << c.name;
            g_signal_emit_by_name(spin, "change-value", GTK_SCROLL_STEP_DOWN);
            for (const std::string& sent : values(zub::spec::STEPPER_VALUE_EVENT)) {
                double value = std::stod(sent);
                EXPECT_TRUE(value >= c.lower && value <= c.upper) << c.name << ": " << sent;
            }
        }
    }

    // -- Date picker

    std::optional<CalendarDate> calendar_selection(GtkWidget* calendar)
    {
        GDateTime* date = gtk_calendar_get_date(GTK_CALENDAR(calendar));
        int year = 0, month = 0, day = 0;
        g_date_time_get_ymd(date, &year, &month, &day);
        g_date_time_unref(date);
        return CalendarDate::make(year, unsigned(month), unsigned(day));
    }

    GtkWidget* popover_calendar(GtkWidget* button)
    {
        GtkPopover* popover = gtk_menu_button_get_popover(GTK_MENU_BUTTON(button));
        return popover ? gtk_popover_get_child(popover) : nullptr;
    }

    // The date in the C library's own preferred form of the locale (strftime's "%x").
    std::string c_library_date(const CalendarDate& date)
    {
        std::tm when {};
        when.tm_year = date.year - 1900;
        when.tm_mon = date.month - 1;
        when.tm_mday = date.mday;
        when.tm_hour = 12;
        when.tm_isdst = -1;
        std::mktime(&when);
        char text[128];
        size_t length = std::strftime(text, sizeof text, "%x", &when);
        return std::string(text, length);
    }

    // The day label of the month shown on the calendar that reads `day`.
    GtkWidget* day_label(GtkWidget* calendar, int day)
    {
        std::string wanted = std::to_string(day);
        std::function<GtkWidget*(GtkWidget*)> find = [&](GtkWidget* at) -> GtkWidget* {
            for (GtkWidget* child = gtk_widget_get_first_child(at); child;
                 child = gtk_widget_get_next_sibling(child)) {
                if (GTK_IS_LABEL(child) && gtk_widget_has_css_class(child, "day-number")
                    && !gtk_widget_has_css_class(child, "other-month")
                    && gtk_label_get_text(GTK_LABEL(child)) == wanted)
                    return child;
                if (GtkWidget* found = find(child))
                    return found;
            }
            return nullptr;
        };
        return find(calendar);
    }

    // The user clicks the day on the calendar, as its click gesture sees a press and a release.
    void click_day(GtkWidget* calendar, int day)
    {
        GtkWidget* label = nullptr;
        ASSERT_TRUE(run_until([&] {
            label = day_label(calendar, day);
            return label && gtk_widget_get_width(label) > 0;
        })) << "the calendar shows day "
            << day;
        double x = 0, y = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(
            label, calendar, gtk_widget_get_width(label) / 2.0, gtk_widget_get_height(label) / 2.0, &x, &y));
        GtkEventController* click = last_controller_on(calendar, GTK_TYPE_GESTURE_CLICK);
        ASSERT_NE(click, nullptr);
        g_signal_emit_by_name(click, "pressed", 1, x, y);
        g_signal_emit_by_name(click, "released", 1, x, y);
    }

    TEST_F(NativeControlTest, AnInlineDatePickerSendsTheDayTheUserClicksAndNotTheCores)
    {
        auto [node, calendar] = make(zub::spec::DATE_PICKER_KIND,
            zub::spec::DateProps {
                std::nullopt, std::nullopt, CalendarDate { 2024, 2, 1 }, zub::spec::DATE_STYLE_INLINE });
        ASSERT_TRUE(GTK_IS_CALENDAR(calendar)) << "style 2 is the calendar itself";
        EXPECT_EQ(calendar_selection(calendar), (CalendarDate { 2024, 2, 1 }));
        lay_out();
        run_pending();
        EXPECT_TRUE(log->events.empty());

        click_day(calendar, 29);
        EXPECT_EQ(calendar_selection(calendar), (CalendarDate { 2024, 2, 29 }));
        EXPECT_EQ(values(zub::spec::DATE_PICKER_VALUE_EVENT), (std::vector<std::string> { "2024-02-29" }));

        log->events.clear();
        zub::core::with_tree_update_node(node, CalendarDate { 2024, 3, 9 });
        EXPECT_EQ(calendar_selection(calendar), (CalendarDate { 2024, 3, 9 }));
        // A date GLib refuses leaves the selection as it was.
        zub::core::with_tree_update_node(node, CalendarDate { 2023, 2, 29 });
        EXPECT_EQ(calendar_selection(calendar), (CalendarDate { 2024, 3, 9 }));
        zub::core::with_tree_update_node(node, std::string("2024-05-05"));
        EXPECT_EQ(calendar_selection(calendar), (CalendarDate { 2024, 3, 9 })) << "a text is not a date";
        run_pending();
        EXPECT_TRUE(log->events.empty());

        click_day(calendar, 9 + 1);
        EXPECT_EQ(values(zub::spec::DATE_PICKER_VALUE_EVENT), (std::vector<std::string> { "2024-03-10" }));
        expect_all_for(node);
    }

    TEST_F(NativeControlTest, APopoverDatePickersButtonFollowsEverySelection)
    {
        for (uint8_t style : { uint8_t(0), uint8_t(1), uint8_t(7) }) {
            log->events.clear();
            auto [node, button] = make(zub::spec::DATE_PICKER_KIND,
                zub::spec::DateProps { std::nullopt, std::nullopt, CalendarDate { 2024, 3, 9 }, style });
            ASSERT_TRUE(GTK_IS_MENU_BUTTON(button)) << int(style);
            GtkWidget* calendar = popover_calendar(button);
            ASSERT_TRUE(calendar && GTK_IS_CALENDAR(calendar));
            EXPECT_EQ(calendar_selection(calendar), (CalendarDate { 2024, 3, 9 }));
            EXPECT_EQ(std::string(gtk_menu_button_get_label(GTK_MENU_BUTTON(button))),
                c_library_date(CalendarDate { 2024, 3, 9 }));

            zub::core::with_tree_update_node(node, CalendarDate { 2025, 12, 24 });
            EXPECT_EQ(calendar_selection(calendar), (CalendarDate { 2025, 12, 24 }));
            EXPECT_EQ(std::string(gtk_menu_button_get_label(GTK_MENU_BUTTON(button))),
                c_library_date(CalendarDate { 2025, 12, 24 }));

            // The date already selected is not selected again, but the button is labelled again.
            int selections = 0;
            gulong counting = g_signal_connect_swapped(
                calendar, "day-selected", G_CALLBACK(+[](int* n) { ++*n; }), &selections);
            gtk_menu_button_set_label(GTK_MENU_BUTTON(button), "stale");
            zub::core::with_tree_update_node(node, CalendarDate { 2025, 12, 24 });
            EXPECT_EQ(selections, 0);
            EXPECT_EQ(std::string(gtk_menu_button_get_label(GTK_MENU_BUTTON(button))),
                c_library_date(CalendarDate { 2025, 12, 24 }));
            g_signal_handler_disconnect(calendar, counting);
            EXPECT_TRUE(log->events.empty());
        }
    }

    TEST_F(NativeControlTest, APopoverDatePickerSendsTheDayPickedInItsPopover)
    {
        auto [node, button] = make(zub::spec::DATE_PICKER_KIND,
            zub::spec::DateProps { std::nullopt, std::nullopt, CalendarDate { 2024, 2, 10 }, 0 });
        lay_out();
        run_pending();
        GtkWidget* calendar = popover_calendar(button);
        gtk_menu_button_popup(GTK_MENU_BUTTON(button));
        click_day(calendar, 29);
        EXPECT_EQ(values(zub::spec::DATE_PICKER_VALUE_EVENT), (std::vector<std::string> { "2024-02-29" }));
        EXPECT_EQ(std::string(gtk_menu_button_get_label(GTK_MENU_BUTTON(button))),
            c_library_date(CalendarDate { 2024, 2, 29 }));
        GtkWidget* popover = GTK_WIDGET(gtk_menu_button_get_popover(GTK_MENU_BUTTON(button)));
        gtk_menu_button_popdown(GTK_MENU_BUTTON(button));
        EXPECT_TRUE(run_until([&] { return !gtk_widget_get_mapped(popover); }));
        run_pending();
        expect_all_for(node);
    }

    TEST_F(NativeControlTest, ADateThatIsNoDateIsNeverSelectedAndLabelsTheButtonInItsTextForm)
    {
        struct Case {
            const char* name;
            CalendarDate date;
            const char* label;
        } cases[] = {
            { "29 February of a common year", { 2023, 2, 29 }, "2023-02-29" },
            { "the thirteenth month", { 2024, 13, 1 }, "2024-13-01" },
            { "day zero", { 2024, 1, 0 }, "2024-01-00" },
            { "year zero, before GLib's calendar", { 0, 6, 1 }, "0000-06-01" },
            { "after GLib's calendar", { 10000, 1, 1 }, "10000-01-01" },
        };
        for (const Case& c : cases) {
            log->events.clear();
            auto [inline_node, calendar] = make(zub::spec::DATE_PICKER_KIND,
                zub::spec::DateProps { std::nullopt, std::nullopt, c.date, zub::spec::DATE_STYLE_INLINE });
            ASSERT_TRUE(GTK_IS_CALENDAR(calendar)) << c.name;
            GtkWidget* today = gtk_calendar_new();
            g_object_ref_sink(today);
            EXPECT_EQ(calendar_selection(calendar), calendar_selection(today))
                << c.name << ": left at GTK's own day";
            g_object_unref(today);
            auto [node, button] = make(
                zub::spec::DATE_PICKER_KIND, zub::spec::DateProps { std::nullopt, std::nullopt, c.date, 0 });
            ASSERT_TRUE(GTK_IS_MENU_BUTTON(button)) << c.name;
            EXPECT_STREQ(gtk_menu_button_get_label(GTK_MENU_BUTTON(button)), c.label) << c.name;
            zub::core::with_tree_update_node(node, CalendarDate { 2024, 1, 2 });
            zub::core::with_tree_update_node(node, c.date);
            EXPECT_STREQ(gtk_menu_button_get_label(GTK_MENU_BUTTON(button)), c.label) << c.name;
            EXPECT_EQ(calendar_selection(popover_calendar(button)), (CalendarDate { 2024, 1, 2 })) << c.name;
            run_pending();
            EXPECT_TRUE(log->events.empty()) << c.name;
        }
    }

    // -- Time picker

    std::vector<GtkWidget*> children(GtkWidget* box)
    {
        std::vector<GtkWidget*> out;
        for (GtkWidget* child = gtk_widget_get_first_child(box); child;
             child = gtk_widget_get_next_sibling(child))
            out.push_back(child);
        return out;
    }

    TEST_F(NativeControlTest, ATimePickerHasAWrappingFieldForEachPartOfTheTime)
    {
        struct Case {
            const char* name;
            zub::spec::TimeProps props;
            std::vector<double> values;
        } cases[] = {
            { "without seconds", { 0, 0, 9, 5, 30 }, { 9, 5 } },
            { "with seconds", { 1, 0, 9, 5, 30 }, { 9, 5, 30 } },
            { "out of range, held by GTK", { 1, 1, 30, 75, 200 }, { 23, 59, 59 } },
        };
        for (const Case& c : cases) {
            auto [node, box] = make(zub::spec::TIME_PICKER_KIND, c.props);
            ASSERT_TRUE(GTK_IS_BOX(box)) << c.name;
            EXPECT_TRUE(gtk_widget_has_css_class(box, "linked")) << c.name;
            EXPECT_EQ(gtk_widget_get_halign(box), GTK_ALIGN_START) << c.name;
            EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(box)), GTK_ORIENTATION_HORIZONTAL);
            std::vector<GtkWidget*> parts = children(box);
            ASSERT_EQ(parts.size(), c.values.size() * 2 - 1) << c.name;
            for (size_t i = 0; i < parts.size(); ++i) {
                if (i % 2 == 1) {
                    ASSERT_TRUE(GTK_IS_LABEL(parts[i])) << c.name;
                    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(parts[i])), ":");
                    continue;
                }
                ASSERT_TRUE(GTK_IS_SPIN_BUTTON(parts[i])) << c.name;
                GtkSpinButton* field = GTK_SPIN_BUTTON(parts[i]);
                EXPECT_EQ(gtk_spin_button_get_value(field), c.values[i / 2]) << c.name << " field " << i / 2;
                EXPECT_TRUE(gtk_spin_button_get_wrap(field));
                EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(field)), GTK_ORIENTATION_VERTICAL);
                GtkAdjustment* range = gtk_spin_button_get_adjustment(field);
                EXPECT_EQ(gtk_adjustment_get_lower(range), 0.0);
                EXPECT_EQ(gtk_adjustment_get_upper(range), i == 0 ? 23.0 : 59.0);
                EXPECT_EQ(gtk_adjustment_get_step_increment(range), 1.0);
            }
        }
        run_pending();
        EXPECT_TRUE(log->events.empty());
    }

    TEST_F(NativeControlTest, ATimePickerSendsTheTimeOfAllItsFieldsWhenTheUserStepsOne)
    {
        auto [node, box] = make(zub::spec::TIME_PICKER_KIND, zub::spec::TimeProps { 0, 0, 10, 59, 0 });
        std::vector<GtkWidget*> parts = children(box);
        GtkWidget* hours = parts[0];
        GtkWidget* minutes = parts[2];
        g_signal_emit_by_name(minutes, "change-value", GTK_SCROLL_STEP_UP);
        EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(minutes)), 0.0) << "wrapped";
        EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(hours)), 10.0) << "the hour stays";
        EXPECT_EQ(values(zub::spec::TIME_PICKER_VALUE_EVENT), (std::vector<std::string> { "10:00" }));

        zub::core::with_tree_update_node(node, TimeOfDay { 23, 30, 15 });
        EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(hours)), 23.0);
        EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(minutes)), 30.0);
        zub::core::with_tree_update_node(node, 5.0);
        EXPECT_EQ(values(zub::spec::TIME_PICKER_VALUE_EVENT).size(), 1u)
            << "the core's time is not sent back";
        g_signal_emit_by_name(hours, "change-value", GTK_SCROLL_STEP_UP);
        EXPECT_EQ(
            values(zub::spec::TIME_PICKER_VALUE_EVENT), (std::vector<std::string> { "10:00", "00:30" }));
        expect_all_for(node);
    }

    TEST_F(NativeControlTest, ATimePickerWithSecondsSendsThemWhenTheyAreNotZero)
    {
        auto [node, box] = make(zub::spec::TIME_PICKER_KIND, zub::spec::TimeProps { 1, 0, 10, 14, 0 });
        std::vector<GtkWidget*> parts = children(box);
        g_signal_emit_by_name(parts[2], "change-value", GTK_SCROLL_STEP_UP);
        zub::core::with_tree_update_node(node, TimeOfDay { 10, 15, 4 });
        EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(parts[4])), 4.0);
        g_signal_emit_by_name(parts[4], "change-value", GTK_SCROLL_STEP_UP);
        commit_typed(parts[0], "7");
        EXPECT_EQ(values(zub::spec::TIME_PICKER_VALUE_EVENT),
            (std::vector<std::string> { "10:15", "10:15:05", "07:15:05" }));
    }

    TEST_F(NativeControlTest, ThePickersMeasureTheirOwnNaturalSizeAndAtLeastTheirMinimum)
    {
        RendererMap renderers = build_renderer_registry(renderer_table());
        struct Case {
            std::string_view kind;
            GtkWidget* widget;
            double min_width, min_height;
        } cases[] = {
            { zub::spec::COLOR_PICKER_KIND,
                make(zub::spec::COLOR_PICKER_KIND, zub::spec::ColorProps {}).second, 44, 24 },
            { zub::spec::STEPPER_KIND,
                make(zub::spec::STEPPER_KIND, zub::spec::StepperProps { 1, 0, 10, 1, 0 }).second, 96, 24 },
            { zub::spec::DATE_PICKER_KIND,
                make(zub::spec::DATE_PICKER_KIND,
                    zub::spec::DateProps { {}, {}, CalendarDate { 2024, 1, 1 }, 2 })
                    .second,
                60, 22 },
            { zub::spec::TIME_PICKER_KIND,
                make(zub::spec::TIME_PICKER_KIND, zub::spec::TimeProps { 0, 0, 1, 2, 3 }).second, 60, 22 },
        };
        lay_out();
        for (const Case& c : cases) {
            auto [frame_width, frame_height] = frame_of(c.widget);
            gtk_widget_set_size_request(c.widget, -1, -1);
            int width = 0, height = 0;
            gtk_widget_measure(c.widget, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &width, nullptr, nullptr);
            gtk_widget_measure(c.widget, GTK_ORIENTATION_VERTICAL, -1, nullptr, &height, nullptr, nullptr);
            // Neither the proposal nor the frame layout gave the widget counts.
            gtk_widget_set_size_request(c.widget, 640, 480);
            zub::core::Size size = renderers.at(c.kind).measure(c.widget, { 1.0, 900.0 });
            EXPECT_EQ(size.width, std::max(double(width), c.min_width)) << c.kind;
            EXPECT_EQ(size.height, std::max(double(height), c.min_height)) << c.kind;
            EXPECT_GE(size.width, c.min_width) << c.kind;
            EXPECT_GE(size.height, c.min_height) << c.kind;
            EXPECT_EQ(frame_width, int(size.width)) << c.kind << ": the tree lays it out at its measure";
            EXPECT_EQ(frame_height, int(size.height)) << c.kind;
        }
    }

    // -- What every control shares

    struct ControlCase {
        std::string_view kind;
        const char* props_name;
        std::function<PropsValue()> props;
        std::function<PropsValue()> update; // a value the control would show
        std::function<std::string(GtkWidget*)> shown; // what it shows
    };

    std::vector<ControlCase> control_cases()
    {
        auto spin_text
            = [](GtkWidget* spin) { return std::string(gtk_editable_get_text(GTK_EDITABLE(spin))); };
        return {
            { zub::spec::SEARCH_FIELD_KIND, "SearchProps",
                [] { return PropsValue::make(zub::spec::SearchProps { "a" }); },
                [] { return PropsValue::make(std::string("b")); },
                [](GtkWidget* entry) { return std::string(gtk_editable_get_text(GTK_EDITABLE(entry))); } },
            { zub::spec::COMBO_BOX_KIND, "ComboProps",
                [] {
                    return PropsValue::make(zub::spec::ComboProps { {}, "a" });
                },
                [] { return PropsValue::make(zub::spec::ComboUpdate::text("b")); },
                [](GtkWidget* combo) { return std::string(gtk_editable_get_text(combo_entry(combo))); } },
            { zub::spec::COLOR_PICKER_KIND, "ColorProps",
                [] {
                    return PropsValue::make(zub::spec::ColorProps { "", { 1, 0, 0, 1 } });
                },
                [] {
                    return PropsValue::make(zub::core::Color { 0, 0, 1, 1 });
                },
                [](GtkWidget* button) { return color_value_text(shown_color(button)); } },
            { zub::spec::STEPPER_KIND, "StepperProps",
                [] {
                    return PropsValue::make(zub::spec::StepperProps { 1, 0, 9, 1, 0 });
                },
                [] { return PropsValue::make(4.0); }, spin_text },
            { zub::spec::DATE_PICKER_KIND, "DateProps",
                [] {
                    return PropsValue::make(zub::spec::DateProps { {}, {}, CalendarDate { 2024, 1, 1 }, 0 });
                },
                [] {
                    return PropsValue::make(CalendarDate { 2024, 6, 6 });
                },
                [](GtkWidget* button) {
                    return std::string(gtk_menu_button_get_label(GTK_MENU_BUTTON(button)));
                } },
            { zub::spec::TIME_PICKER_KIND, "TimeProps",
                [] {
                    return PropsValue::make(zub::spec::TimeProps { 0, 0, 1, 2, 0 });
                },
                [] {
                    return PropsValue::make(TimeOfDay { 5, 6, 0 });
                },
                [=](GtkWidget* box) { return spin_text(gtk_widget_get_first_child(box)); } },
        };
    }

    TEST_F(NativeControlTest, EveryControlIsARegisteredRendererThatRefusesAnotherRecord)
    {
        RendererMap renderers = build_renderer_registry(renderer_table());
        for (const ControlCase& c : control_cases()) {
            auto found = renderers.find(c.kind);
            ASSERT_NE(found, renderers.end()) << c.kind;
            const RendererEntry& entry = found->second;
            EXPECT_TRUE(entry.create && entry.update && entry.measure && entry.release) << c.kind;
            PropsValue stranger = PropsValue::make(zub::spec::LabelProps { "x" });
            std::string message = zub::testing::panic_text([&] { entry.create(stranger, 1); });
            EXPECT_EQ(message, std::string("zub renderer: props are not ") + c.props_name) << c.kind;
        }
    }

    TEST_F(NativeControlTest, AReleasedControlAndAStrangeWidgetIgnoreUpdates)
    {
        RendererMap renderers = build_renderer_registry(renderer_table());
        for (const ControlCase& c : control_cases()) {
            const RendererEntry& entry = renderers.at(c.kind);
            GtkWidget* widget = entry.create(c.props(), 4);
            g_object_ref_sink(widget);
            std::string before = c.shown(widget);
            entry.update(widget, c.update());
            std::string after = c.shown(widget);
            EXPECT_NE(after, before) << c.kind << ": an update reaches a live control";
            entry.release(widget);
            entry.update(widget, c.props());
            entry.update(widget, c.update());
            EXPECT_EQ(c.shown(widget), after) << c.kind << ": nothing after release";
            entry.release(widget);
            g_object_unref(widget);

            GtkWidget* label = gtk_label_new("stranger");
            g_object_ref_sink(label);
            entry.update(label, c.update());
            entry.release(label);
            EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "stranger") << c.kind;
            g_object_unref(label);
        }
        run_pending();
        EXPECT_TRUE(log->events.empty());
    }

}
}
