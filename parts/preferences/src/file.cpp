#include <zub/preferences/file.hpp>
#include <zub/process/identity.hpp>
#include <zub/process/owned_file.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/log.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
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

    // Unusable: the file exists but is not text this store wrote (kept aside at the next change);
    // Unopenable: it could not even be opened (a permission, say), so it is left alone.
    enum class FileState { Missing, Read, Unusable, Unopenable };

    struct Loaded {
        PreferenceFile file;
        FileState state { FileState::Missing };
        std::string problem; // what was wrong, for the warning
    };

    Loaded load_from(const fs::path& path)
    {
        Loaded loaded;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            loaded.state = error == ENOENT || error == ENOTDIR ? FileState::Missing : FileState::Unopenable;
            loaded.problem = std::strerror(error);
            return loaded;
        }
        std::string text;
        char buffer[8192];
        int failed = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failed = errno;
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        if (failed != 0 || !process::utf8::is_valid(text)) {
            loaded.state = FileState::Unusable;
            loaded.problem
                = failed != 0 ? std::string(std::strerror(failed)) : std::string("it is not UTF-8 text");
            return loaded;
        }
        loaded.file = PreferenceFile::parse(text);
        loaded.state = FileState::Read;
        return loaded;
    }

    // A file that cannot be used is reported when it is read, once for each state of the file (its
    // size and modification time), not at every read.
    void report_when_read(const fs::path& path, const Loaded& loaded)
    {
        if (loaded.state != FileState::Unusable && loaded.state != FileState::Unopenable)
            return;
        if (!process::owned_file::first_report_of_state(path))
            return;
        if (loaded.state == FileState::Unopenable)
            log::warn(LOG_TARGET,
                "zub-part-preferences: the preferences file {} cannot be opened ({}); no preference is read "
                "from it",
                path.native(), loaded.problem);
        else
            log::warn(LOG_TARGET,
                "zub-part-preferences: the preferences file {} cannot be read ({}); defaults are used, and "
                "the next "
                "change keeps the file aside",
                path.native(), loaded.problem);
    }

    bool all_utf8(const PreferenceFile& file)
    {
        for (const auto& [key, value] : file.entries)
            if (!process::utf8::is_valid(key) || !process::utf8::is_valid(value))
                return false;
        return true;
    }

    bool save_to(const fs::path& path, const PreferenceFile& file)
    {
        std::error_code ignored;
        fs::create_directories(path.parent_path(), ignored);
        return !process::owned_file::replace(path, file.serialize());
    }

    // Moves an unreadable file out of the way, so that the save that follows does not silently
    // replace it; false when it could not be moved.
    bool keep_unusable_file(const fs::path& path, const Loaded& loaded)
    {
        process::owned_file::KeptAside aside = process::owned_file::keep_aside(path);
        if (!aside.kept) {
            log::warn(LOG_TARGET,
                "zub-part-preferences: the preferences file {} cannot be read ({}) and could not be moved "
                "aside "
                "({}); it is left untouched and the change is not stored",
                path.native(), loaded.problem, aside.error);
            return false;
        }
        log::warn(LOG_TARGET,
            "zub-part-preferences: the preferences file {} could not be read ({}); it was kept as {} and a "
            "new "
            "file was started",
            path.native(), loaded.problem, aside.kept->native());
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
    Loaded loaded = load_from(*path);
    report_when_read(*path, loaded);
    return std::move(loaded.file);
}

bool PreferenceFile::save(const PreferenceFile& file)
{
    if (!all_utf8(file)) {
        log::warn(
            LOG_TARGET, "zub-part-preferences: a key or value is not UTF-8 text; the file is not written");
        return false;
    }
    std::lock_guard guard(store_lock());
    auto path = file::store_path();
    if (!path)
        return false;
    std::error_code ignored;
    fs::create_directories(path->parent_path(), ignored);
    process::owned_file::FolderLock folder(path->parent_path());
    process::owned_file::remove_stale_temporaries(*path);
    return save_to(*path, file);
}

std::optional<std::string> PreferenceFile::get(std::string_view key)
{
    std::lock_guard guard(store_lock());
    auto path = file::store_path();
    if (!path)
        return std::nullopt;
    Loaded loaded = load_from(*path);
    report_when_read(*path, loaded);
    auto found = loaded.file.entries.find(std::string(key));
    if (found == loaded.file.entries.end())
        return std::nullopt;
    return found->second;
}

bool PreferenceFile::set(std::string_view key, std::string_view value)
{
    // Text that is not UTF-8 would make the whole file unreadable: it is refused, and nothing in
    // the file changes.
    if (!process::utf8::is_valid(key) || !process::utf8::is_valid(value)) {
        log::warn(LOG_TARGET,
            "zub-part-preferences: a key or value is not UTF-8 text; it is not stored and the file is "
            "unchanged");
        return false;
    }
    std::lock_guard guard(store_lock());
    auto path = file::store_path();
    if (!path)
        return false;
    std::error_code ignored;
    fs::create_directories(path->parent_path(), ignored);
    process::owned_file::FolderLock folder(path->parent_path());
    process::owned_file::remove_stale_temporaries(*path);
    Loaded loaded = load_from(*path);
    if (loaded.state == FileState::Unopenable) {
        log::warn(LOG_TARGET,
            "zub-part-preferences: the preferences file {} cannot be opened ({}); it is left untouched and "
            "the "
            "change is not stored",
            path->native(), loaded.problem);
        return false;
    }
    if (loaded.state == FileState::Unusable && !keep_unusable_file(*path, loaded))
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
    process::owned_file::FolderLock folder(path->parent_path());
    process::owned_file::remove_stale_temporaries(*path);
    Loaded loaded = load_from(*path);
    report_when_read(*path, loaded);
    if (loaded.file.entries.erase(std::string(key)) == 0)
        return false;
    return save_to(*path, loaded.file);
}

}
