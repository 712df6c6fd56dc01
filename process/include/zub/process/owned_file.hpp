#pragma once

// Files the system owns (preferences, remembered window frames) are replaced whole: written to a
// temporary file of a unique name in the same folder and renamed into place, so that a reader
// sees the old or the new file and never a part. A file that exists but cannot be used is never
// overwritten: it is kept aside, with the ones kept before it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zub::process::owned_file {

// How many unusable files are kept: "<name>.corrupt" is the newest, "<name>.corrupt.1" the one
// before, and so on; the oldest beyond the number is removed.
inline constexpr int KEPT_CORRUPT_FILES = 5;

// The name of the kept file `n` steps back (0 is the newest).
std::filesystem::path kept_corrupt_name(const std::filesystem::path& path, int n);

// Replaces `path` with `content` through a temporary file "<name>.tmp-XXXXXXXX" of the same folder.
// Nothing on success, else what failed (the temporary file is removed).
std::optional<std::string> replace(const std::filesystem::path& path, std::string_view content);

// Removes the temporary files that savers killed before their rename left behind. Call it with the
// folder lock held, so that no other saver of the file is between open and rename.
void remove_stale_temporaries(const std::filesystem::path& path);

// Moves an unusable file aside as "<name>.corrupt", shifting the ones kept before it. The kept
// path, or what failed (the file is then left where it is).
struct KeptAside {
    std::optional<std::filesystem::path> kept;
    std::string error;
};
KeptAside keep_aside(const std::filesystem::path& path);

// True the first time this process sees `path` in its present state (size and modification time),
// so that an unusable file is reported when it is read, once, and not at every read.
bool first_report_of_state(const std::filesystem::path& path);

// Holds an exclusive advisory lock on a folder, so that another process changing a file of it
// waits instead of overwriting that change with its own older copy.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd { -1 };
};

}
