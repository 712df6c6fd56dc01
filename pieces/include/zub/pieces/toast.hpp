#pragma once

#include <zub/pieces/text.hpp>

namespace zub::pieces {

// Shows a toast with the text, resolved once and untracked (a message in the current locale), on
// the window the calling code belongs to, else on the installed tree's root. An empty text shows
// nothing and leaves the tree alone.
void show_toast(TextArg message);

}
