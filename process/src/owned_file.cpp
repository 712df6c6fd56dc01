#include <zub/process/fd_io.hpp>
#include <zub/process/owned_file.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zub::process::owned_file {

namespace fs = std::filesystem;

namespace {

    constexpr std::string_view TEMPORARY_INFIX = ".tmp-";

    std::string random_suffix()
    {
        static std::atomic<uint64_t> counter { 0 };
        static const uint64_t seed = std::random_device {}();
        uint64_t value = seed ^ (uint64_t(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
        static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string out;
        for (int i = 0; i < 8; ++i) {
            out.push_back(ALPHABET[value % 36]);
            value /= 36;
        }
        return out;
    }

}

fs::path kept_corrupt_name(const fs::path& path, int n)
{
    std::string kept = path.native() + ".corrupt";
    if (n > 0)
        kept += "." + std::to_string(n);
    return kept;
}

std::optional<std::string> replace(const fs::path& path, std::string_view content)
{
    // A name of our own in the same folder, so that concurrent savers never share a temporary file.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path.native() + std::string(TEMPORARY_INFIX) + random_suffix();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return std::string(std::strerror(errno));
    }
    if (fd < 0)
        return std::string("no unused temporary file name");
    // No explicit flush: readers see the old or the new file whole, and a change costs no disk sync.
    bool written = write_all(fd, content);
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return std::string(error != 0 ? std::strerror(error) : "nothing was written");
    }
    return std::nullopt;
}

void remove_stale_temporaries(const fs::path& path)
{
    const std::string prefix = path.filename().native() + std::string(TEMPORARY_INFIX);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
        const std::string name = entry.path().filename().native();
        if (name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            fs::remove(entry.path(), ignored);
        }
    }
}

KeptAside keep_aside(const fs::path& path)
{
    ::unlink(kept_corrupt_name(path, KEPT_CORRUPT_FILES - 1).c_str());
    for (int n = KEPT_CORRUPT_FILES - 2; n >= 0; --n)
        ::rename(kept_corrupt_name(path, n).c_str(), kept_corrupt_name(path, n + 1).c_str());
    fs::path kept = kept_corrupt_name(path, 0);
    if (::rename(path.c_str(), kept.c_str()) != 0)
        return { std::nullopt, std::strerror(errno) };
    return { kept, {} };
}

bool first_report_of_state(const fs::path& path)
{
    struct stat info { };
    std::string key = path.native();
    if (::stat(path.c_str(), &info) == 0)
        key += ":" + std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "."
            + std::to_string(info.st_mtim.tv_nsec);
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard guard(lock);
    return reported.insert(key).second;
}

FolderLock::FolderLock(const fs::path& folder)
    : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd >= 0) {
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
    }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

}
