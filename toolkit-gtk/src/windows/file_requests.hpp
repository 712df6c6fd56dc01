#pragma once

#include <cstdint>

#include <gtk/gtk.h>

#include <zub/core/dialogs/present_spec.hpp>

// The file panels' side of the native dialogs (file_choosers.cpp), for the alerts' side.
namespace zub::gtk {

// Makes the chooser of an open, folder or save presentation and opens it from an idle job.
void present_file_request(uint64_t id, const zub::core::PresentSpec& spec, GtkWindow* parent);
// Forgets the request: a chooser not yet open never opens, an open one is taken down.
void withdraw_file_request(uint64_t id);

}
