// The dialogs of the piece library, awaited by UI tasks and answered through the real libadwaita
// message dialogs and the native file chooser under the test display.

#include "gtk_tree_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <adwaita.h>

#include <zub/core/dialogs/present.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/gtk/windows/native_dialogs.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/dialogs.hpp>
#include <zub/testing/support.hpp>

namespace zub::core {
// Answers as the failure messages show them.
inline void PrintTo(const Answer& answer, std::ostream* out)
{
    static const char* const TAGS[] = { "button", "text", "files", "dismissed" };
    *out << TAGS[answer.tag & 3];
    if (answer.tag == Answer::Button)
        *out << " " << answer.button;
    else if (answer.tag == Answer::Text)
        *out << " \"" << answer.text << "\"";
    for (const std::string& file : answer.files)
        *out << " " << file;
}
}

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::Answer;
    using zub::core::EventKind;
    using zub::core::NativeEvent;
    using zub::core::PresentSpec;
    namespace fs = std::filesystem;

    // Counts the presentation answers the backend emits, then hands every event on to the core.
    struct AnswerCounter final : CoreEventSink {
        std::shared_ptr<CoreEventSink> next { core_event_sink() };
        std::vector<Answer> answers;
        bool panic_on_answer { false };
        void deliver(uint64_t key, NativeEvent event) override
        {
            if (const auto* answer = event.as<zub::core::payload::PresentationAnswer>()) {
                answers.push_back(zub::core::answer_from_event(*answer));
                if (panic_on_answer)
                    zub::panic("the answer's receiver failed");
            }
            next->deliver(key, std::move(event));
        }
    };

    void collect(
        GtkWidget* widget, const std::function<bool(GtkWidget*)>& wanted, std::vector<GtkWidget*>& out)
    {
        if (wanted(widget))
            out.push_back(widget);
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            collect(child, wanted, out);
    }

    // The text a button shows: its label, or the text of the label inside it.
    std::string button_text(GtkWidget* button)
    {
        if (const char* label = gtk_button_get_label(GTK_BUTTON(button)))
            return label;
        std::vector<GtkWidget*> labels;
        collect(
            button, [](GtkWidget* w) { return GTK_IS_LABEL(w); }, labels);
        return labels.size() == 1 ? gtk_label_get_text(GTK_LABEL(labels.front())) : "";
    }

    // The response button of the dialog that shows `label`. The dialog lays its buttons out in a
    // row and in a column and shows one of them: the shown one when the dialog is on screen.
    GtkWidget* button_labelled(GtkWidget* dialog, const std::string& label)
    {
        std::vector<GtkWidget*> found;
        collect(
            dialog, [&](GtkWidget* w) { return GTK_IS_BUTTON(w) && button_text(w) == label; }, found);
        for (GtkWidget* button : found)
            if (gtk_widget_get_mapped(button))
                return button;
        return found.empty() ? nullptr : found.front();
    }

    // Whether the button has the style of a response appearance ("destructive", "suggested"), by
    // the class this libadwaita gives it ("destructive", later "destructive-action").
    bool shows_as(GtkWidget* button, const std::string& appearance)
    {
        return gtk_widget_has_css_class(button, appearance.c_str())
            || gtk_widget_has_css_class(button, (appearance + "-action").c_str());
    }

    GtkWidget* entry_in(GtkWidget* dialog)
    {
        std::vector<GtkWidget*> found;
        collect(
            dialog, [](GtkWidget* w) { return GTK_IS_ENTRY(w); }, found);
        return found.size() == 1 ? found.front() : nullptr;
    }

    // Presses a key the way the widget's own key bindings take it: the shortcut its class binds to
    // the key (without modifiers) is activated on it. False when nothing on it is bound to the key.
    bool press_key(GtkWidget* widget, guint keyval)
    {
        for (GtkEventController* controller : controllers_on(widget, GTK_TYPE_SHORTCUT_CONTROLLER)) {
            GListModel* shortcuts = G_LIST_MODEL(controller);
            for (guint i = 0; i < g_list_model_get_n_items(shortcuts); ++i) {
                auto* shortcut = static_cast<GtkShortcut*>(g_list_model_get_item(shortcuts, i));
                GtkShortcutTrigger* trigger = gtk_shortcut_get_trigger(shortcut);
                bool bound = GTK_IS_KEYVAL_TRIGGER(trigger)
                    && gtk_keyval_trigger_get_keyval(GTK_KEYVAL_TRIGGER(trigger)) == keyval
                    && gtk_keyval_trigger_get_modifiers(GTK_KEYVAL_TRIGGER(trigger)) == 0;
                bool done = bound
                    && gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut),
                        GTK_SHORTCUT_ACTION_EXCLUSIVE, widget, gtk_shortcut_get_arguments(shortcut));
                g_object_unref(shortcut);
                if (done)
                    return true;
            }
        }
        return false;
    }

    // The message dialogs that are open now.
    std::vector<GtkWidget*> open_message_dialogs()
    {
        std::vector<GtkWidget*> found;
        GListModel* toplevels = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
            auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
            if (ADW_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(window))
                found.push_back(window);
            g_object_unref(window);
        }
        return found;
    }

    std::string file_text(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // A list of files as the chooser gives it.
    GListModel* file_list(const std::vector<GFile*>& files)
    {
        GListStore* store = g_list_store_new(G_TYPE_FILE);
        for (GFile* file : files) {
            g_list_store_append(store, file);
            g_object_unref(file);
        }
        return G_LIST_MODEL(store);
    }

    // A chooser that the test answers in place of the user, as the seam hands it over.
    struct ShownChooser {
        GtkFileChooserNative* chooser { nullptr };
        FileChooserAnswer answer;
    };

    class NativeDialogs : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            adw_init();
            ASSERT_TRUE(zub::core::set_dialog_mode(zub::core::DialogMode::Native));
            counter = std::make_shared<AnswerCounter>();
            install_event_sink(counter);
            set_file_chooser_show([this](GtkFileChooserNative* chooser, FileChooserAnswer answer) {
                g_object_ref(chooser);
                shown.push_back(ShownChooser { chooser, std::move(answer) });
            });
        }
        void TearDown() override
        {
            set_file_chooser_show(nullptr);
            for (ShownChooser& s : shown)
                g_object_unref(s.chooser);
            for (GtkWidget* dialog : open_message_dialogs())
                gtk_window_destroy(GTK_WINDOW(dialog));
            GtkTreeFixture::TearDown();
        }

        // Spawns a UI task that awaits the request and stores its result.
        template <class T> std::shared_ptr<std::optional<T>> await_in_task(pieces::DialogRequest<T> request)
        {
            auto result = std::make_shared<std::optional<T>>();
            auto task = [](pieces::DialogRequest<T> request,
                            std::shared_ptr<std::optional<T>> out) -> zub::LocalTask {
                T value = co_await request;
                *out = std::move(value);
            };
            zub::core::spawn_task(task(std::move(request), result));
            return result;
        }

        // The presentation shown last and the message dialog that shows it.
        std::pair<uint64_t, GtkWidget*> shown_alert()
        {
            auto current = zub::core::current_presentation();
            GtkWidget* dialog = current ? alert_dialog_of(current->first) : nullptr;
            if (!dialog)
                return { 0, nullptr };
            // On screen, so that what the user would see (the buttons it lays out) is there.
            run_until([&] { return gtk_widget_get_mapped(dialog); });
            return { current->first, dialog };
        }

        std::shared_ptr<AnswerCounter> counter;
        std::vector<ShownChooser> shown;
    };

    TEST_F(NativeDialogs, AnAlertAnswersOnceThroughItsButtonsEscapeOrClosing)
    {
        enum class Act { Confirm, Cancel, Escape, Close };
        struct Case {
            const char* name;
            bool destructive;
            Act act;
            bool confirmed;
        } cases[] = {
            { "confirm", false, Act::Confirm, true },
            { "confirm of a destructive alert", true, Act::Confirm, true },
            { "the cancel button", false, Act::Cancel, false },
            { "Escape answers the cancel button", false, Act::Escape, false },
            { "closing answers the cancel button", true, Act::Close, false },
        };
        for (const Case& c : cases) {
            counter->answers.clear();
            pieces::Alert alert
                = pieces::Alert("Delete the note?").confirm_label("Delete").message("It is gone then.");
            auto result = await_in_task(c.destructive ? std::move(alert).destructive().into_request()
                                                      : std::move(alert).into_request());
            auto [id, dialog] = shown_alert();
            ASSERT_TRUE(dialog) << c.name;
            EXPECT_TRUE(gtk_widget_get_visible(dialog)) << c.name;
            EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(window)) << c.name;
            EXPECT_STREQ(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(dialog)), "Delete the note?")
                << c.name;
            EXPECT_STREQ(adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(dialog)), "It is gone then.")
                << c.name;
            GtkWidget* confirm = button_labelled(dialog, "Delete");
            GtkWidget* cancel = button_labelled(dialog, zub::localization::localize("zub_cancel"));
            ASSERT_TRUE(confirm && cancel) << c.name;
            EXPECT_EQ(shows_as(confirm, "destructive"), c.destructive) << c.name;
            EXPECT_EQ(shows_as(confirm, "suggested"), !c.destructive) << c.name;
            EXPECT_FALSE(shows_as(cancel, "destructive") || shows_as(cancel, "suggested")) << c.name;

            int responses = 0;
            g_signal_connect(dialog, "response",
                G_CALLBACK(+[](GtkWidget*, const char*, gpointer n) { ++*static_cast<int*>(n); }),
                &responses);
            switch (c.act) {
            case Act::Confirm:
                gtk_widget_activate(confirm);
                break;
            case Act::Cancel:
                gtk_widget_activate(cancel);
                break;
            case Act::Escape:
                ASSERT_TRUE(press_key(dialog, GDK_KEY_Escape)) << c.name;
                break;
            case Act::Close:
                gtk_window_close(GTK_WINDOW(dialog));
                break;
            }
            ASSERT_TRUE(run_until([&] { return result->has_value(); })) << c.name;
            EXPECT_EQ(**result, c.confirmed) << c.name;
            EXPECT_GE(responses, 1) << c.name;
            ASSERT_EQ(counter->answers.size(), 1u) << c.name << ": exactly one answer";
            EXPECT_EQ(counter->answers[0], Answer::chosen(c.confirmed ? 1 : 0)) << c.name;
            EXPECT_EQ(alert_dialog_of(id), nullptr) << c.name;
            EXPECT_TRUE(open_message_dialogs().empty()) << c.name << ": the dialog closed";
            dismiss_dialog(id);
            run_pending();
            EXPECT_EQ(counter->answers.size(), 1u) << c.name << ": a later withdrawal answers nothing";
        }
        EXPECT_EQ(pending_alert_count(), 0u);
    }

    TEST_F(NativeDialogs, AnAlertAnsweredByAutomationClosesWithOneAnswerFromTheDialog)
    {
        auto result = await_in_task(pieces::Alert("Keep going?").into_request());
        auto [id, dialog] = shown_alert();
        ASSERT_TRUE(dialog);
        int responses = 0;
        g_signal_connect(dialog, "response",
            G_CALLBACK(+[](GtkWidget*, const char*, gpointer n) { ++*static_cast<int*>(n); }), &responses);
        // The answer comes from automation; the withdrawn dialog closes, and its own close
        // response on the way out is not a second answer.
        EXPECT_TRUE(zub::core::respond(id, Answer::chosen(1)));
        ASSERT_TRUE(run_until([&] { return result->has_value(); }));
        EXPECT_EQ(**result, true);
        run_pending();
        EXPECT_EQ(responses, 1) << "closing the dialog made it respond";
        EXPECT_EQ(counter->answers, std::vector<Answer> { Answer::dismissed() });
        EXPECT_TRUE(open_message_dialogs().empty());
        EXPECT_EQ(alert_dialog_of(id), nullptr);
    }

    // Responses that come faster than the dialog closes: the first one answers, the others are
    // dropped, whichever buttons they name.
    TEST_F(NativeDialogs, ResponsesInARowGiveTheFirstAnswerOnly)
    {
        struct Case {
            const char* name;
            std::vector<const char*> responses;
            bool confirmed;
        } cases[] = {
            { "confirm, then cancel", { "1", "0" }, true },
            { "cancel, then confirm", { "0", "1" }, false },
            { "confirm three times", { "1", "1", "1" }, true },
            { "an unknown response first", { "elsewhere", "1" }, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            counter->answers.clear();
            auto result = await_in_task(pieces::Alert("Send it?").into_request());
            auto [id, dialog] = shown_alert();
            ASSERT_TRUE(dialog);
            // Held, so that the later responses reach the dialog even once it has closed.
            g_object_ref(dialog);
            for (const char* response : c.responses)
                adw_message_dialog_response(ADW_MESSAGE_DIALOG(dialog), response);
            g_object_unref(dialog);
            ASSERT_TRUE(run_until([&] { return result->has_value(); }));
            run_pending();
            EXPECT_EQ(**result, c.confirmed);
            EXPECT_EQ(counter->answers.size(), 1u) << "exactly one answer";
            EXPECT_TRUE(run_until([&] { return open_message_dialogs().empty(); })) << "the dialog closed";
            EXPECT_EQ(alert_dialog_of(id), nullptr);
        }
        EXPECT_EQ(pending_alert_count(), 0u);
    }

    TEST_F(NativeDialogs, EscapeOnAnAlertWithoutACancelButtonIsDismissed)
    {
        using zub::core::ButtonRole;
        auto answer = std::make_shared<std::optional<Answer>>();
        PresentSpec spec { PresentSpec::Alert { "Erase?",
            { { "Erase", ButtonRole::Destructive }, { "Keep", ButtonRole::Default } }, std::nullopt } };
        auto task = [](PresentSpec spec, std::shared_ptr<std::optional<Answer>> out) -> zub::LocalTask {
            *out = co_await zub::core::Presentation(std::move(spec));
        };
        zub::core::spawn_task(task(std::move(spec), answer));
        auto [id, dialog] = shown_alert();
        ASSERT_TRUE(dialog);
        EXPECT_STREQ(adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(dialog)), "")
            << "no body without a message";
        EXPECT_STREQ(adw_message_dialog_get_default_response(ADW_MESSAGE_DIALOG(dialog)), "1");
        ASSERT_TRUE(press_key(dialog, GDK_KEY_Escape));
        ASSERT_TRUE(run_until([&] { return answer->has_value(); }));
        EXPECT_EQ(**answer, Answer::dismissed());
        EXPECT_EQ(counter->answers.size(), 1u);
    }

    TEST_F(NativeDialogs, APromptGivesTheTypedTextAnEmptyTextOrNone)
    {
        enum class Act { Ok, Enter, Cancel, Escape };
        struct Case {
            const char* name;
            std::string typed;
            Act act;
            std::optional<std::string> text;
        } cases[] = {
            { "typed, then OK", "Groceries", Act::Ok, "Groceries" },
            { "typed, then Enter", "Chores", Act::Enter, "Chores" },
            { "an empty entry confirmed", "", Act::Ok, "" },
            { "cancelled", "ignored", Act::Cancel, std::nullopt },
            { "Escape", "ignored", Act::Escape, std::nullopt },
        };
        for (const Case& c : cases) {
            counter->answers.clear();
            auto result = await_in_task(pieces::Prompt("Rename the list")
                                            .placeholder("Name")
                                            .text("Draft")
                                            .message("Pick a name")
                                            .into_request());
            auto [id, dialog] = shown_alert();
            ASSERT_TRUE(dialog) << c.name;
            GtkWidget* entry = entry_in(dialog);
            ASSERT_TRUE(entry) << c.name;
            EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "Draft") << c.name;
            EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(entry)), "Name") << c.name;
            gtk_editable_set_text(GTK_EDITABLE(entry), c.typed.c_str());
            switch (c.act) {
            case Act::Ok:
                gtk_widget_activate(button_labelled(dialog, zub::localization::localize("zub_ok")));
                break;
            case Act::Enter: {
                // Enter is a key of the entry's text.
                std::vector<GtkWidget*> text;
                collect(
                    entry, [](GtkWidget* w) { return GTK_IS_TEXT(w); }, text);
                ASSERT_EQ(text.size(), 1u) << c.name;
                ASSERT_TRUE(press_key(text[0], GDK_KEY_Return)) << c.name;
                break;
            }
            case Act::Cancel:
                gtk_widget_activate(button_labelled(dialog, zub::localization::localize("zub_cancel")));
                break;
            case Act::Escape:
                ASSERT_TRUE(press_key(dialog, GDK_KEY_Escape)) << c.name;
                break;
            }
            ASSERT_TRUE(run_until([&] { return result->has_value(); })) << c.name;
            EXPECT_EQ(**result, c.text) << c.name;
            EXPECT_EQ(counter->answers.size(), 1u) << c.name;
            EXPECT_TRUE(open_message_dialogs().empty()) << c.name;
        }
    }

    TEST_F(NativeDialogs, AnOpenPanelGivesTheChosenLocalFilesInOrder)
    {
        auto paths = [] {
            return std::vector<GFile*> { g_file_new_for_path("/data/b second.txt"),
                g_file_new_for_uri("http://example.invalid/not-local.txt"),
                g_file_new_for_path("/data/a first.txt"), g_file_new_for_path("/data/c third.txt") };
        };
        const std::vector<std::string> local { "/data/b second.txt", "/data/a first.txt",
            "/data/c third.txt" };

        auto many = await_in_task(pieces::OpenPanel()
                                      .filter("Text", { "txt", "md" })
                                      .filter("Images", { "png" })
                                      .into_request_many());
        EXPECT_TRUE(shown.empty()) << "the chooser opens from an idle job, after the request returned";
        ASSERT_TRUE(run_until([&] { return shown.size() == 1; }));
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown[0].chooser);
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
        EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
        EXPECT_STREQ(gtk_native_dialog_get_title(GTK_NATIVE_DIALOG(chooser)),
            zub::localization::localize("zub_open").c_str());
        EXPECT_TRUE(gtk_native_dialog_get_modal(GTK_NATIVE_DIALOG(chooser)));
        EXPECT_EQ(gtk_native_dialog_get_transient_for(GTK_NATIVE_DIALOG(chooser)), GTK_WINDOW(window));
        GListModel* filters = gtk_file_chooser_get_filters(chooser);
        ASSERT_EQ(g_list_model_get_n_items(filters), 2u);
        auto* text = static_cast<GtkFileFilter*>(g_list_model_get_item(filters, 0));
        EXPECT_STREQ(gtk_file_filter_get_name(text), "Text");
        GFileInfo* info = g_file_info_new();
        for (auto [name, kept] :
            { std::pair { "notes.txt", true }, { "readme.md", true }, { "photo.png", false } }) {
            g_file_info_set_display_name(info, name);
            EXPECT_EQ(gtk_filter_match(GTK_FILTER(text), info), kept) << name;
        }
        g_object_unref(info);
        g_object_unref(text);
        g_object_unref(filters);

        GListModel* chosen = file_list(paths());
        shown[0].answer(chosen);
        g_object_unref(chosen);
        ASSERT_TRUE(run_until([&] { return many->has_value(); }));
        EXPECT_EQ(**many, local);

        auto one = await_in_task(pieces::OpenPanel().into_request());
        ASSERT_TRUE(run_until([&] { return shown.size() == 2; }));
        EXPECT_FALSE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(shown[1].chooser)));
        GListModel* filters_of_one = gtk_file_chooser_get_filters(GTK_FILE_CHOOSER(shown[1].chooser));
        EXPECT_EQ(g_list_model_get_n_items(filters_of_one), 0u) << "no filters: the chooser's own";
        g_object_unref(filters_of_one);
        chosen = file_list(paths());
        shown[1].answer(chosen);
        g_object_unref(chosen);
        ASSERT_TRUE(run_until([&] { return one->has_value(); }));
        EXPECT_EQ(**one, std::optional<std::string>(local[0]));
        EXPECT_EQ(counter->answers.size(), 2u);
        EXPECT_EQ(pending_file_request_count(), 0u);
    }

    TEST_F(NativeDialogs, ACancelledOrEmptyPanelChoosesNothing)
    {
        struct Case {
            const char* name;
            std::function<GListModel*()> files;
        } cases[] = {
            { "cancelled", [] { return static_cast<GListModel*>(nullptr); } },
            { "an empty list", [] { return file_list({}); } },
            { "only files without a local path",
                [] { return file_list({ g_file_new_for_uri("http://example.invalid/x") }); } },
        };
        for (const Case& c : cases) {
            counter->answers.clear();
            shown.clear();
            auto many = await_in_task(pieces::OpenPanel().into_request_many());
            ASSERT_TRUE(run_until([&] { return shown.size() == 1; })) << c.name;
            GListModel* files = c.files();
            shown[0].answer(files);
            if (files)
                g_object_unref(files);
            ASSERT_TRUE(run_until([&] { return many->has_value(); })) << c.name;
            EXPECT_TRUE((*many)->empty()) << c.name;
            EXPECT_EQ(counter->answers, std::vector<Answer> { Answer::dismissed() }) << c.name;
            g_object_unref(shown[0].chooser);
        }
        shown.clear();
    }

    TEST_F(NativeDialogs, AWithdrawnFileRequestShowsAndDeliversNothing)
    {
        // Withdrawn before its chooser could open.
        auto early = await_in_task(pieces::OpenPanel().into_request());
        auto current = zub::core::current_presentation();
        ASSERT_TRUE(current);
        EXPECT_TRUE(zub::core::respond(current->first, Answer::chose_files({ "/by/automation" })));
        ASSERT_TRUE(run_until([&] { return early->has_value(); }));
        EXPECT_EQ(**early, std::optional<std::string>("/by/automation"));
        run_pending();
        EXPECT_TRUE(shown.empty()) << "no chooser opens for a withdrawn request";
        EXPECT_TRUE(counter->answers.empty());

        // Withdrawn while its chooser is on screen: it is taken down and its choice goes nowhere.
        set_file_chooser_show([this](GtkFileChooserNative* chooser, FileChooserAnswer answer) {
            g_object_ref(chooser);
            shown.push_back(ShownChooser { chooser, std::move(answer) });
            gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
        });
        auto late = await_in_task(pieces::OpenPanel().into_request());
        ASSERT_TRUE(run_until([&] { return shown.size() == 1; }));
        EXPECT_TRUE(gtk_native_dialog_get_visible(GTK_NATIVE_DIALOG(shown[0].chooser)));
        current = zub::core::current_presentation();
        ASSERT_TRUE(current);
        EXPECT_TRUE(zub::core::respond(current->first, Answer::dismissed()));
        ASSERT_TRUE(run_until([&] { return late->has_value(); }));
        EXPECT_EQ(**late, std::nullopt);
        EXPECT_FALSE(gtk_native_dialog_get_visible(GTK_NATIVE_DIALOG(shown[0].chooser)));
        GListModel* files = file_list({ g_file_new_for_path("/too/late") });
        shown[0].answer(files);
        g_object_unref(files);
        run_pending();
        EXPECT_TRUE(counter->answers.empty());
        EXPECT_EQ(pending_file_request_count(), 0u);
    }

    TEST_F(NativeDialogs, ARequestNeverAwaitedShowsNothing)
    {
        const size_t alerts = pending_alert_count();
        const size_t files = pending_file_request_count();
        {
            auto alert = pieces::Alert("Never asked").into_request();
            auto panel = pieces::OpenPanel().into_request_many();
            run_pending();
            EXPECT_TRUE(open_message_dialogs().empty());
            EXPECT_TRUE(shown.empty());
        }
        run_pending();
        EXPECT_TRUE(open_message_dialogs().empty());
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(pending_alert_count(), alerts);
        EXPECT_EQ(pending_file_request_count(), files);
        EXPECT_TRUE(counter->answers.empty());
    }

    TEST_F(NativeDialogs, ASavePanelSuggestsTheNameAsGivenAndTheBytesReachTheChosenFile)
    {
        zub::testing::TempDir scratch;
        zub::testing::TempDir destination;
        zub::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", scratch.path().string());
        std::ofstream(destination.file("a-file"), std::ios::binary) << "x";
        struct Case {
            const char* name;
            std::string chosen;
            std::optional<std::string> result;
        } cases[] = {
            { "a new file", destination.file("My notes.txt"), destination.file("My notes.txt") },
            { "a folder that cannot be", destination.file("a-file") + "/x.txt", std::nullopt },
        };
        zub::log::set_max_level(zub::log::Level::Error);
        for (const Case& c : cases) {
            shown.clear();
            auto saved = await_in_task(pieces::SavePanel({ 'n', 'o', 't', 'e', 's' })
                                           .title("Export")
                                           .suggested_name("My notes.txt")
                                           .filter("Text", { "txt" })
                                           .into_request());
            ASSERT_TRUE(run_until([&] { return shown.size() == 1; })) << c.name;
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown[0].chooser);
            EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE) << c.name;
            char* current_name = gtk_file_chooser_get_current_name(chooser);
            EXPECT_STREQ(current_name, "My notes.txt") << c.name << ": the name as given";
            g_free(current_name);
            EXPECT_STREQ(gtk_native_dialog_get_title(GTK_NATIVE_DIALOG(chooser)), "Export") << c.name;
            GListModel* filters = gtk_file_chooser_get_filters(chooser);
            EXPECT_EQ(g_list_model_get_n_items(filters), 1u) << c.name;
            g_object_unref(filters);
            std::vector<fs::path> staged;
            for (const auto& entry : fs::directory_iterator(scratch.path()))
                staged.push_back(entry.path());
            ASSERT_EQ(staged.size(), 1u) << c.name;
            EXPECT_NE(staged[0].filename().string().find("-My_notes.txt"), std::string::npos) << c.name;

            GListModel* files = file_list({ g_file_new_for_path(c.chosen.c_str()) });
            shown[0].answer(files);
            g_object_unref(files);
            ASSERT_TRUE(run_until([&] { return saved->has_value(); })) << c.name;
            EXPECT_EQ(**saved, c.result) << c.name;
            if (c.result) {
                EXPECT_EQ(file_text(*c.result), "notes") << c.name;
            }
            EXPECT_TRUE(fs::is_empty(scratch.path())) << c.name << ": the staged file is removed";
            g_object_unref(shown[0].chooser);
        }
        shown.clear();
    }

    TEST_F(NativeDialogs, APanicWhileAnAnswerIsDeliveredIsContainedAndTheDialogStillCloses)
    {
        zub::log::set_max_level(zub::log::Level::Error);
        auto result = await_in_task(pieces::Alert("Go on?").into_request());
        auto [id, dialog] = shown_alert();
        ASSERT_TRUE(dialog);
        counter->panic_on_answer = true;
        zub::testing::StderrCapture log;
        gtk_widget_activate(button_labelled(dialog, zub::localization::localize("zub_ok")));
        run_until([&] { return !counter->answers.empty() && open_message_dialogs().empty(); });
        run_pending();
        log.restore();
        EXPECT_EQ(log.count("panic contained"), 1u) << log.text();
        EXPECT_EQ(counter->answers.size(), 1u);
        EXPECT_TRUE(open_message_dialogs().empty()) << "the dialog closed in spite of the panic";
        EXPECT_EQ(alert_dialog_of(id), nullptr);
        EXPECT_EQ(pending_alert_count(), 0u);
        counter->panic_on_answer = false;
        dismiss_dialog(id);
        EXPECT_EQ(counter->answers.size(), 1u) << "the alert stays answered";
        EXPECT_FALSE(result->has_value()) << "the answer never reached the core";
    }

    TEST_F(NativeDialogs, WithoutTheSeamTheChooserIsGtksOwnDialogAndClosingItDismisses)
    {
        set_file_chooser_show(nullptr);
        auto folder = std::make_shared<std::optional<Answer>>();
        auto task = [](PresentSpec spec, std::shared_ptr<std::optional<Answer>> out) -> zub::LocalTask {
            *out = co_await zub::core::Presentation(std::move(spec));
        };
        zub::core::spawn_task(task(PresentSpec { PresentSpec::ChooseFolder { "Pick a folder" } }, folder));
        GtkWidget* dialog = nullptr;
        ASSERT_TRUE(run_until([&] {
            GListModel* toplevels = gtk_window_get_toplevels();
            for (guint i = 0; i < g_list_model_get_n_items(toplevels) && !dialog; ++i) {
                auto* w = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
                if (GTK_IS_FILE_CHOOSER_DIALOG(w) && gtk_widget_get_visible(w))
                    dialog = w;
                g_object_unref(w);
            }
            return dialog != nullptr;
        }));
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Pick a folder");
        EXPECT_EQ(
            gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
        gtk_window_close(GTK_WINDOW(dialog));
        ASSERT_TRUE(run_until([&] { return folder->has_value(); }));
        EXPECT_EQ(**folder, Answer::dismissed());
        EXPECT_EQ(counter->answers.size(), 1u);
    }

}
}
