#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace zub::spec {

// Notes that `kind` was rendered as a placeholder by the backend `toolkit` ("gtk"); the first note
// of a kind logs one warning (target zub_spec::placeholder).
void placeholder_renderer(std::string_view kind, std::string_view toolkit);

// The kinds noted so far, each once, in ascending byte order.
std::vector<std::string_view> placeholder_kinds();

using HostFrameCheck = bool (*)();

// Registers a check that answers true when its host has no frame pending. Nothing in this system
// registers one; the list is here for hosts with their own frame loop.
void register_host_frame_check(HostFrameCheck check);

// True unless a registered check answers false (checks run outside the lock, in order).
bool hosts_idle();

// The folder for temporary files: XDG_RUNTIME_DIR when set, else the cache directory, else
// TMPDIR or "/tmp". Not checked for existence.
std::filesystem::path scratch_dir();

}
