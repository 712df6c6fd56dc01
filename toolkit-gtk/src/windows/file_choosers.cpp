// File panels: one native file chooser per presentation, opened from an idle job and answered with
// the local paths chosen.

#include <zub/gtk/windows/native_dialogs.hpp>

#include <map>
#include <string>
#include <utility>
#include <variant>

#include <zub/core/dialogs/present.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/deferred_job.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/process/ffi_guard.hpp>

#include "windows/file_requests.hpp"

namespace zub::gtk {

namespace {

    using zub::core::Answer;
    using zub::core::PresentSpec;

    // A request from its presentation until its answer or its withdrawal; it holds the one
    // reference on its chooser.
    struct FileRequest {
        GtkFileChooserNative* chooser { nullptr };
        bool shown { false };
    };

    std::map<uint64_t, FileRequest>& pending_files()
    {
        thread_local std::map<uint64_t, FileRequest> pending;
        return pending;
    }

    FileChooserShow& chooser_show()
    {
        thread_local FileChooserShow show;
        return show;
    }

    // The chooser may be inside its own response when its request ends: it goes once that is over.
    void release_chooser(GtkFileChooserNative* chooser)
    {
        defer_job([chooser] { g_object_unref(chooser); });
    }

    void chooser_responded(GtkNativeDialog* dialog, int response, gpointer data)
    {
        zub::process::ffi_guard([&] {
            FileChooserAnswer answer = std::exchange(*static_cast<FileChooserAnswer*>(data), nullptr);
            if (!answer)
                return;
            if (response != GTK_RESPONSE_ACCEPT) {
                answer(nullptr);
                return;
            }
            GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
            struct Unref {
                GListModel* files;
                ~Unref()
                {
                    if (files)
                        g_object_unref(files);
                }
            } unref { files };
            answer(files);
        });
    }

    void show_natively(GtkFileChooserNative* chooser, FileChooserAnswer answer)
    {
        connect_owned(
            chooser, "response", G_CALLBACK(chooser_responded), new FileChooserAnswer(std::move(answer)));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    }

    GtkFileChooserNative* new_chooser(const PresentSpec& spec, GtkWindow* parent)
    {
        auto make = [&](const std::string& title, GtkFileChooserAction action) {
            GtkFileChooserNative* chooser
                = gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
            gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
            return chooser;
        };
        if (const auto* open = std::get_if<PresentSpec::OpenFiles>(&spec.content)) {
            GtkFileChooserNative* chooser = make(open->title, GTK_FILE_CHOOSER_ACTION_OPEN);
            gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), open->allow_several);
            set_chooser_filters(GTK_FILE_CHOOSER(chooser), open->filters);
            return chooser;
        }
        if (const auto* folder = std::get_if<PresentSpec::ChooseFolder>(&spec.content))
            return make(folder->title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
        if (const auto* save = std::get_if<PresentSpec::SaveFile>(&spec.content)) {
            GtkFileChooserNative* chooser = make(save->title, GTK_FILE_CHOOSER_ACTION_SAVE);
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), save->suggested_name.c_str());
            set_chooser_filters(GTK_FILE_CHOOSER(chooser), save->filters);
            return chooser;
        }
        return nullptr;
    }

    void open_chooser(uint64_t id)
    {
        auto found = pending_files().find(id);
        if (found == pending_files().end() || found->second.shown)
            return; // withdrawn before it could open
        found->second.shown = true;
        GtkFileChooserNative* chooser = found->second.chooser;
        FileChooserAnswer answer = [id](GListModel* files) { complete_file_request(id, files); };
        if (const FileChooserShow& show = chooser_show())
            show(chooser, std::move(answer));
        else
            show_natively(chooser, std::move(answer));
    }

}

void present_file_request(uint64_t id, const PresentSpec& spec, GtkWindow* parent)
{
    GtkFileChooserNative* chooser = new_chooser(spec, parent);
    if (!chooser)
        return;
    auto [at, fresh] = pending_files().try_emplace(id);
    if (!fresh)
        release_chooser(at->second.chooser);
    at->second = FileRequest { chooser, false };
    defer_job([id] { open_chooser(id); });
}

void withdraw_file_request(uint64_t id)
{
    auto found = pending_files().find(id);
    if (found == pending_files().end())
        return;
    FileRequest request = found->second;
    pending_files().erase(found);
    if (request.shown)
        gtk_native_dialog_hide(GTK_NATIVE_DIALOG(request.chooser));
    release_chooser(request.chooser);
}

void complete_file_request(uint64_t id, GListModel* files)
{
    auto found = pending_files().find(id);
    if (found == pending_files().end())
        return;
    release_chooser(found->second.chooser);
    pending_files().erase(found);
    std::vector<std::string> paths;
    const guint count = files ? g_list_model_get_n_items(files) : 0;
    for (guint i = 0; i < count; ++i) {
        GObject* item = static_cast<GObject*>(g_list_model_get_item(files, i));
        if (item && G_IS_FILE(item)) {
            if (char* path = g_file_get_path(G_FILE(item))) {
                paths.emplace_back(path);
                g_free(path);
            }
        }
        if (item)
            g_object_unref(item);
    }
    Answer answer = paths.empty() ? Answer::dismissed() : Answer::chose_files(std::move(paths));
    emit_native_event(zub::core::WINDOW_ROOT_KEY, zub::core::presentation_answer_event(id, answer));
}

void set_chooser_filters(GtkFileChooser* chooser, const std::vector<zub::core::FileFilter>& filters)
{
    for (const zub::core::FileFilter& type : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, type.name.c_str());
        for (const std::string& extension : type.extensions)
            gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
        g_object_unref(filter);
    }
}

size_t pending_file_request_count() { return pending_files().size(); }

FileChooserShow set_file_chooser_show(FileChooserShow show)
{
    return std::exchange(chooser_show(), std::move(show));
}

}
