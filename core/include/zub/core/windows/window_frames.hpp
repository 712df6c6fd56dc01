#pragma once

// The remembered window frames file, "zub-windows.txt" in the application's configuration folder:
// one line per remember key with the window's position, size and maximized state, so that windows
// come back where they were at the next start. Nothing is cached: every lookup and every save reads
// the file again.
//
// The configuration folder is passed in (the window registry passes zub::process::config_dir());
// none means that nothing is remembered.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zub::core {

inline constexpr std::string_view window_frames_file_name = "zub-windows.txt";

struct WindowFrame {
    double x { 0 };
    double y { 0 };
    double width { 0 };
    double height { 0 };
    bool maximized { false };
    bool operator==(const WindowFrame&) const = default;
};

struct KeyedWindowFrame {
    std::string key;
    WindowFrame frame;
    bool operator==(const KeyedWindowFrame&) const = default;
};

// One line of the file: key, x, y, width, height and the maximized flag ("1" for maximized),
// separated by TABs; fields after the sixth are ignored. None when a field is missing, a number does
// not parse or is not finite, or the width or height is not above zero.
std::optional<KeyedWindowFrame> parse_window_frame(std::string_view line);

// The line a save writes for the key, without the line feed (numbers in their shortest exact
// decimal form: 800, 612.5, -7).
std::string format_window_frame_line(std::string_view key, const WindowFrame& frame);

// The frame of the first valid line whose key equals `key` byte for byte.
std::optional<WindowFrame> remembered_frame(
    const std::optional<std::filesystem::path>& config_dir, std::string_view key);

// Replaces every valid line of the key by one new last line and keeps every other line as it was.
// The file is replaced whole through a temporary file of the same folder, and the temporary files
// of savers killed before their rename are removed first. A file that exists but cannot be read or
// is not UTF-8 is reported when it is read and kept aside as "zub-windows.txt.corrupt" (the ones
// kept before become ".corrupt.1" and so on, the oldest removed) before the new file is written. A
// key that is not UTF-8 is refused with a warning and the file is unchanged; a key holding a TAB or
// a line feed, or a frame with a number that is not finite, would not read back and is not saved.
// Nothing on success, else why the frame was not saved (also logged).
std::optional<std::string> save_window_frame(
    const std::optional<std::filesystem::path>& config_dir, std::string_view key, const WindowFrame& frame);

}
