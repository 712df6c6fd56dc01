#pragma once

#include <optional>
#include <string>
#include <string_view>

// Plain-text clipboard through the desktop's clipboard tools (wl-copy and wl-paste under
// Wayland, xclip otherwise), run as child processes without a shell; the text travels on their
// standard input and output. Both calls wait for the tools and may be called from any thread.
namespace zub::process::clipboard {

// Copies `text`; true when one of the tools took it.
bool copy_text(std::string_view text);

// The clipboard's text (invalid UTF-8 replaced by U+FFFD, nothing trimmed), or none when
// neither tool gave one.
std::optional<std::string> paste_text();

}
