#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zub::process {

// Writes all of `bytes` to `fd`, going on after short writes and interrupted calls. Answers false
// when a write fails or writes nothing; part of the bytes may have been written by then.
bool write_all(int fd, std::string_view bytes);

// Makes the folder and the ones above it that are missing, each for the user alone (mode 0700);
// folders that exist are left as they are. Answers whether `folder` is a folder then.
bool make_private_folders(const std::filesystem::path& folder);

// The whole file at `path`, or absent when it cannot be opened or read (a folder, no permission).
// Interrupted reads are retried.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}
