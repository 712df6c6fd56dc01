#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/dialogs/present_spec.hpp>

// The dialogs the core presents, shown natively: alerts and prompts as libadwaita message dialogs,
// file panels as the platform's native file chooser. Each presentation is answered at most once,
// as a presentation-answer event to the window root carrying its id; a withdrawn one answers
// nothing more. GTK thread only.
namespace zub::gtk {

// Shows presentation `id` on `parent` (none: no transient parent). An alert or prompt appears at
// once; a file chooser opens from an idle job, so that this returns before it starts.
void present_dialog(uint64_t id, const zub::core::PresentSpec& spec, GtkWindow* parent);

// Withdraws presentation `id`: an alert or prompt still showing is answered dismissed and closed;
// a file chooser is taken down, or never opened, and delivers nothing. An unknown id does nothing.
void dismiss_dialog(uint64_t id);

// The message dialog showing alert or prompt `id` (no reference taken); null when none is.
GtkWidget* alert_dialog_of(uint64_t id);
// How many alerts and prompts, and how many file requests, wait for their answer.
size_t pending_alert_count();
size_t pending_file_request_count();

// Gives the chooser one filter per file type, named after it, with the pattern "*." followed by
// each extension as given; an empty list leaves the chooser's own.
void set_chooser_filters(GtkFileChooser* chooser, const std::vector<zub::core::FileFilter>& filters);

// Ends file request `id` with what the chooser gave: the local paths of the files in order (items
// that are no file or have no local path are left out) when there is at least one, else
// dismissed; `files` null is a cancel or a failure. Nothing for a request that is not pending.
void complete_file_request(uint64_t id, GListModel* files);

// How a configured chooser reaches the user and how their choice comes back: `answer` takes the
// chosen files, or null for a cancel. Called at most once per chooser.
using FileChooserAnswer = std::function<void(GListModel* files)>;
using FileChooserShow = std::function<void(GtkFileChooserNative* chooser, FileChooserAnswer answer)>;

// Replaces how choosers are shown (the default shows them as native dialogs and answers with the
// user's response); an empty one restores the default. Answers the one it replaced (empty for the
// default). Tests answer choosers through it.
FileChooserShow set_file_chooser_show(FileChooserShow show);

}
