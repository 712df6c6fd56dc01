// Alerts and prompts: one libadwaita message dialog per presentation, answered exactly once.

#include <zub/gtk/windows/native_dialogs.hpp>

#include <map>
#include <memory>
#include <string>
#include <variant>

#include <adwaita.h>

#include <zub/core/dialogs/alert_responses.hpp>
#include <zub/core/dialogs/present.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/process/ffi_guard.hpp>

#include "windows/file_requests.hpp"

namespace zub::gtk {

namespace {

    using zub::core::Answer;
    using zub::core::PresentSpec;

    constexpr const char* PROMPT_OK = "ok";
    constexpr const char* PROMPT_CANCEL = "cancel";

    // What answers one alert or prompt: the first answer goes to the core and closes the dialog;
    // any later one (the dialog's own close response after a button, a withdrawal) is dropped.
    struct AlertAnswer {
        uint64_t id { 0 };
        bool answered { false };
        WeakWidget dialog;
        // Set once the dialog is gone or hidden, so that closing stops.
        std::shared_ptr<bool> closed { std::make_shared<bool>(false) };
    };

    std::map<uint64_t, std::shared_ptr<AlertAnswer>>& alert_answers()
    {
        thread_local std::map<uint64_t, std::shared_ptr<AlertAnswer>> answers;
        return answers;
    }

    // The dialog as the widget it is; libadwaita 1.5 has a dialog class of its own for it.
#if ADW_CHECK_VERSION(1, 5, 0)
    using MessageDialog = AdwAlertDialog;
#define ZUB_MESSAGE_DIALOG(widget) ADW_ALERT_DIALOG(widget)
#define ZUB_DIALOG_CALL(name) adw_alert_dialog_##name
#else
    using MessageDialog = AdwMessageDialog;
#define ZUB_MESSAGE_DIALOG(widget) ADW_MESSAGE_DIALOG(widget)
#define ZUB_DIALOG_CALL(name) adw_message_dialog_##name
#endif

    GtkWidget* new_message_dialog(
        GtkWindow* parent, const std::string& heading, const std::optional<std::string>& body)
    {
        const char* text = body ? body->c_str() : nullptr;
#if ADW_CHECK_VERSION(1, 5, 0)
        (void)parent;
        return GTK_WIDGET(adw_alert_dialog_new(heading.c_str(), text));
#else
        GtkWidget* dialog = adw_message_dialog_new(parent, heading.c_str(), text);
        gtk_window_set_modal(GTK_WINDOW(dialog), parent != nullptr);
        return dialog;
#endif
    }

    void show_message_dialog(GtkWidget* dialog, GtkWindow* parent)
    {
#if ADW_CHECK_VERSION(1, 5, 0)
        adw_dialog_present(ADW_DIALOG(dialog), parent ? GTK_WIDGET(parent) : nullptr);
#else
        (void)parent;
        gtk_window_present(GTK_WINDOW(dialog));
#endif
    }

    void close_message_dialog(GtkWidget* dialog)
    {
#if ADW_CHECK_VERSION(1, 5, 0)
        adw_dialog_close(ADW_DIALOG(dialog));
#else
        gtk_window_close(GTK_WINDOW(dialog));
#endif
    }

    // A response label as the dialog shows it: an underscore there marks a mnemonic, so the
    // label's own underscores are doubled to stay text.
    std::string response_label(const std::string& label)
    {
        std::string shown;
        for (char c : label) {
            shown.push_back(c);
            if (c == '_')
                shown.push_back('_');
        }
        return shown;
    }

    bool dialog_still_open(GtkWidget* dialog, const AlertAnswer& handle)
    {
        return !*handle.closed && gtk_widget_get_visible(dialog);
    }

    // Closes the dialog; one that stays open (its close refused while it comes up) is closed
    // again on each frame until it is gone.
    void close_answered(const AlertAnswer& handle)
    {
        GtkWidget* dialog = handle.dialog.get();
        if (!dialog)
            return;
        if (!*handle.closed)
            close_message_dialog(dialog);
        if (dialog_still_open(dialog, handle)) {
            auto* closed = new std::shared_ptr<bool>(handle.closed);
            gtk_widget_add_tick_callback(
                dialog,
                [](GtkWidget* widget, GdkFrameClock*, gpointer data) -> gboolean {
                    const auto& closed = *static_cast<std::shared_ptr<bool>*>(data);
                    if (*closed || !gtk_widget_get_visible(widget))
                        return G_SOURCE_REMOVE;
                    close_message_dialog(widget);
                    return G_SOURCE_CONTINUE;
                },
                closed, [](gpointer data) { delete static_cast<std::shared_ptr<bool>*>(data); });
        }
        g_object_unref(dialog);
    }

    // The one road from a dialog's response to the core. The bookkeeping and the closing happen
    // even when the delivery panics (the panic goes on to the caller's boundary).
    void answer_alert(const std::shared_ptr<AlertAnswer>& handle, const Answer& answer)
    {
        if (handle->answered)
            return;
        handle->answered = true;
        struct Finish {
            const std::shared_ptr<AlertAnswer>& handle;
            ~Finish()
            {
                auto& answers = alert_answers();
                auto found = answers.find(handle->id);
                if (found != answers.end() && found->second == handle)
                    answers.erase(found);
                close_answered(*handle);
            }
        } finish { handle };
        emit_native_event(
            zub::core::WINDOW_ROOT_KEY, zub::core::presentation_answer_event(handle->id, answer));
    }

    struct AlertResponse {
        std::shared_ptr<AlertAnswer> handle;
        PresentSpec::Alert alert;
    };

    void alert_responded(MessageDialog*, const char* response, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* responded = static_cast<AlertResponse*>(data);
            answer_alert(
                responded->handle, zub::core::alert_answer(response ? response : "", responded->alert));
        });
    }

    struct PromptResponse {
        std::shared_ptr<AlertAnswer> handle;
        WeakWidget entry;
    };

    void prompt_responded(MessageDialog*, const char* response, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* responded = static_cast<PromptResponse*>(data);
            if (!response || std::string_view(response) != PROMPT_OK) {
                answer_alert(responded->handle, Answer::dismissed());
                return;
            }
            std::string text;
            if (GtkWidget* entry = responded->entry.get()) {
                text = gtk_editable_get_text(GTK_EDITABLE(entry));
                g_object_unref(entry);
            }
            answer_alert(responded->handle, Answer::entered(std::move(text)));
        });
    }

    // The handle of a new dialog, stored under the presentation (a handle stored before under the
    // same id is dropped); the dialog's going away marks it closed.
    std::shared_ptr<AlertAnswer> new_alert_answer(uint64_t id, GtkWidget* dialog)
    {
        auto handle = std::make_shared<AlertAnswer>();
        handle->id = id;
        handle->dialog = WeakWidget(dialog);
        auto* closed = new std::shared_ptr<bool>(handle->closed);
        auto mark = G_CALLBACK(
            +[](GtkWidget*, gpointer data) { **static_cast<std::shared_ptr<bool>*>(data) = true; });
#if ADW_CHECK_VERSION(1, 5, 0)
        connect_owned(dialog, "closed", mark, closed);
#else
        connect_owned(dialog, "hide", mark, closed);
#endif
        alert_answers()[id] = handle;
        return handle;
    }

    void present_alert(uint64_t id, const PresentSpec::Alert& alert, GtkWindow* parent)
    {
        GtkWidget* dialog = new_message_dialog(parent, alert.title, alert.message);
        auto* message = ZUB_MESSAGE_DIALOG(dialog);
        zub::core::AlertResponses roles = zub::core::alert_responses(alert);
        for (size_t i = 0; i < alert.buttons.size(); ++i) {
            const std::string response = std::to_string(i);
            ZUB_DIALOG_CALL(add_response)
            (message, response.c_str(), response_label(alert.buttons[i].label).c_str());
            if (alert.buttons[i].role == zub::core::ButtonRole::Destructive)
                ZUB_DIALOG_CALL(set_response_appearance)(message, response.c_str(), ADW_RESPONSE_DESTRUCTIVE);
            else if (alert.buttons[i].role == zub::core::ButtonRole::Default)
                ZUB_DIALOG_CALL(set_response_appearance)(message, response.c_str(), ADW_RESPONSE_SUGGESTED);
        }
        if (roles.close)
            ZUB_DIALOG_CALL(set_close_response)(message, std::to_string(*roles.close).c_str());
        if (roles.default_response)
            ZUB_DIALOG_CALL(set_default_response)(message, std::to_string(*roles.default_response).c_str());
        auto handle = new_alert_answer(id, dialog);
        connect_owned(dialog, "response", G_CALLBACK(alert_responded), new AlertResponse { handle, alert });
        show_message_dialog(dialog, parent);
    }

    void present_prompt(uint64_t id, const PresentSpec::Prompt& prompt, GtkWindow* parent)
    {
        GtkWidget* dialog = new_message_dialog(parent, prompt.title, prompt.message);
        auto* message = ZUB_MESSAGE_DIALOG(dialog);
        GtkWidget* entry = gtk_entry_new();
        gtk_entry_set_placeholder_text(GTK_ENTRY(entry), prompt.placeholder.c_str());
        gtk_editable_set_text(GTK_EDITABLE(entry), prompt.initial_text.c_str());
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        ZUB_DIALOG_CALL(set_extra_child)(message, entry);
        ZUB_DIALOG_CALL(add_response)(message, PROMPT_CANCEL, response_label(prompt.cancel_label).c_str());
        ZUB_DIALOG_CALL(set_close_response)(message, PROMPT_CANCEL);
        ZUB_DIALOG_CALL(add_response)(message, PROMPT_OK, response_label(prompt.ok_label).c_str());
        ZUB_DIALOG_CALL(set_response_appearance)(message, PROMPT_OK, ADW_RESPONSE_SUGGESTED);
        ZUB_DIALOG_CALL(set_default_response)(message, PROMPT_OK);
        auto handle = new_alert_answer(id, dialog);
        connect_owned(dialog, "response", G_CALLBACK(prompt_responded),
            new PromptResponse { handle, WeakWidget(entry) });
        show_message_dialog(dialog, parent);
        gtk_widget_grab_focus(entry);
    }

#undef ZUB_MESSAGE_DIALOG
#undef ZUB_DIALOG_CALL

}

void present_dialog(uint64_t id, const PresentSpec& spec, GtkWindow* parent)
{
    if (const auto* alert = std::get_if<PresentSpec::Alert>(&spec.content))
        present_alert(id, *alert, parent);
    else if (const auto* prompt = std::get_if<PresentSpec::Prompt>(&spec.content))
        present_prompt(id, *prompt, parent);
    else
        present_file_request(id, spec, parent);
}

void dismiss_dialog(uint64_t id)
{
    std::shared_ptr<AlertAnswer> handle;
    auto& answers = alert_answers();
    if (auto found = answers.find(id); found != answers.end()) {
        handle = found->second;
        answers.erase(found);
    }
    if (handle)
        answer_alert(handle, Answer::dismissed());
    withdraw_file_request(id);
}

GtkWidget* alert_dialog_of(uint64_t id)
{
    auto& answers = alert_answers();
    auto found = answers.find(id);
    if (found == answers.end())
        return nullptr;
    GtkWidget* dialog = found->second->dialog.get();
    if (dialog)
        g_object_unref(dialog);
    return dialog;
}

size_t pending_alert_count() { return alert_answers().size(); }

}
