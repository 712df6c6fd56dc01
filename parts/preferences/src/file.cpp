#include <zub/preferences/file.hpp>
#include <zub/process/fd_io.hpp>
#include <zub/process/identity.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/log.hpp>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <unistd.h>

namespace zub::preferences {

namespace fs = std::filesystem;

namespace {

    constexpr std::string_view LOG_TARGET = "zub_part_preferences::file";

    // Serialises every get, set and remove of this process. A throw while it is held releases it.
    std::mutex& store_lock()
    {
        static std::mutex lock;
        return lock;
    }

    // Ids from the environment become a file name: only [A-Za-z0-9._-], never "." or "..".
    std::string store_file_name(std::string_view id)
    {
        std::string name;
        for (char c : id) {
            const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                || c == '.' || c == '_' || c == '-';
            name.push_back(safe ? c : '_');
        }
        if (name.empty() || name == "." || name == "..")
            name.assign("zub-app");
        name.append(".store");
        return name;
    }

    enum class FileState { Missing, Read, Unusable };

    struct Loaded {
        PreferenceFile file;
        FileState state { FileState::Missing };
    };

    Loaded load_from(const fs::path& path)
    {
        Loaded loaded;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            loaded.state = errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unusable;
            return loaded;
        }
        std::string text;
        char buffer[8192];
        bool failed = false;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failed = true;
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        if (failed || !process::utf8::is_valid(text)) {
            loaded.state = FileState::Unusable;
            return loaded;
        }
        loaded.file = PreferenceFile::parse(text);
        loaded.state = FileState::Read;
        return loaded;
    }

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

    bool save_to(const fs::path& path, const PreferenceFile& file)
    {
        std::error_code ignored;
        fs::create_directories(path.parent_path(), ignored);
        const std::string text = file.serialize();

        // A name of our own in the same folder, so that concurrent savers never share a temporary file.
        std::string temporary;
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = path.native() + ".tmp-" + random_suffix();
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                return false;
        }
        if (fd < 0)
            return false;
        // No explicit flush: readers see the old or the new file whole, and a change costs no disk sync.
        bool written = process::write_all(fd, text);
        written = ::close(fd) == 0 && written;
        if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
            ::unlink(temporary.c_str());
            return false;
        }
        return true;
    }

    // Holds an exclusive advisory lock on the file's folder, so that another process changing the
    // same file waits instead of overwriting this change with its own older copy.
    class FolderLock {
    public:
        explicit FolderLock(const fs::path& folder)
            : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
        {
            if (m_fd >= 0) {
                while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
            }
        }
        ~FolderLock()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        FolderLock(const FolderLock&) = delete;
        FolderLock& operator=(const FolderLock&) = delete;

    private:
        int m_fd;
    };

    // Moves an unreadable file out of the way, so that the save that follows does not silently
    // replace it; false when it could not be moved.
    bool keep_unusable_file(const fs::path& path)
    {
        const std::string kept = path.native() + ".corrupt";
        if (::rename(path.c_str(), kept.c_str()) != 0) {
            log::warn(LOG_TARGET,
                "zub-part-preferences: the preferences file {} cannot be read and could not be moved aside; "
                "it is left untouched and the change is not stored",
                path.native());
            return false;
        }
        log::warn(LOG_TARGET,
            "zub-part-preferences: the preferences file {} could not be read; it was kept as {} and a new "
            "file was started",
            path.native(), kept);
        return true;
    }

}

std::string escape_store_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '=':
            out += "\\e";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string unescape_store_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (++i == text.size())
            break;
        switch (text[i]) {
        case 'e':
            out.push_back('=');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        default:
            // A backslash before anything else (itself included) gives that character alone.
            out.push_back(text[i]);
        }
    }
    return out;
}

std::optional<fs::path> file::store_path()
{
    const char* prefs_dir = std::getenv("ZUB_PREFS_DIR");
    if (prefs_dir != nullptr && *prefs_dir != '\0') {
        const auto id = process::env_nonempty("ZUB_APP_ID");
        return fs::path(prefs_dir) / store_file_name(id ? std::string_view(*id) : process::BUILT_IN_APP_ID);
    }
    if (auto config = process::config_dir())
        return *config / "preferences.store";
    return std::nullopt;
}

PreferenceFile PreferenceFile::parse(std::string_view text)
{
    PreferenceFile file;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool terminated = end != std::string_view::npos;
        if (!terminated)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (terminated && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        start = end + 1;
        const size_t equals = line.find('=');
        if (line.empty() || equals == std::string_view::npos)
            continue;
        file.entries.insert_or_assign(
            unescape_store_text(line.substr(0, equals)), unescape_store_text(line.substr(equals + 1)));
    }
    return file;
}

std::string PreferenceFile::serialize() const
{
    std::string text;
    for (const auto& [key, value] : entries) {
        text += escape_store_text(key);
        text += '=';
        text += escape_store_text(value);
        text += '\n';
    }
    return text;
}

PreferenceFile PreferenceFile::load()
{
    auto path = file::store_path();
    if (!path)
        return {};
    return load_from(*path).file;
}

bool PreferenceFile::save(const PreferenceFile& file)
{
    auto path = file::store_path();
    if (!path)
        return false;
    return save_to(*path, file);
}

std::optional<std::string> PreferenceFile::get(std::string_view key)
{
    std::lock_guard guard(store_lock());
    auto path = file::store_path();
    if (!path)
        return std::nullopt;
    Loaded loaded = load_from(*path);
    auto found = loaded.file.entries.find(std::string(key));
    if (found == loaded.file.entries.end())
        return std::nullopt;
    return found->second;
}

bool PreferenceFile::set(std::string_view key, std::string_view value)
{
    std::lock_guard guard(store_lock());
    auto path = file::store_path();
    if (!path)
        return false;
    std::error_code ignored;
    fs::create_directories(path->parent_path(), ignored);
    FolderLock folder(path->parent_path());
    Loaded loaded = load_from(*path);
    if (loaded.state == FileState::Unusable && !keep_unusable_file(*path))
        return false;
    loaded.file.entries.insert_or_assign(std::string(key), std::string(value));
    return save_to(*path, loaded.file);
}

bool PreferenceFile::remove(std::string_view key)
{
    std::lock_guard guard(store_lock());
    auto path = file::store_path();
    if (!path)
        return false;
    FolderLock folder(path->parent_path());
    Loaded loaded = load_from(*path);
    if (loaded.file.entries.erase(std::string(key)) == 0)
        return false;
    return save_to(*path, loaded.file);
}

}
