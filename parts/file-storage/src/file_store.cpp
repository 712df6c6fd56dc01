#include <zub/file_storage/file_store.hpp>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <zub/process/identity.hpp>
#include <zub/process/utf8.hpp>

namespace zub::file_storage {

namespace fs = std::filesystem;

namespace {

    constexpr std::string_view ROOT_FOLDER = "zub-fs";

    // data directory / "zub-fs" / name, or the reason there is none.
    Result<std::string, FsError> resolve(std::string_view name)
    {
        std::optional<fs::path> data = process::data_dir();
        if (!data)
            return Err { FsError::unsupported() };
        if (name.find('\0') != std::string_view::npos)
            return Err { FsError::io("file name contained an unexpected NUL byte") };
        fs::path path = *data / ROOT_FOLDER;
        if (!name.empty())
            path /= fs::path(std::string(name));
        return path.string();
    }

    FsError from_error_code(const std::error_code& error)
    {
        if (error.category() == std::system_category() || error.category() == std::generic_category())
            return FsError::from_errno(error.value());
        return FsError::io(error.message());
    }

    // Writes all of `bytes` to `fd`; false with errno set on failure.
    bool write_all(int fd, std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            bytes.remove_prefix(size_t(wrote));
        }
        return true;
    }

    // A fresh file beside `target`, created exclusively with mode 0666 before the umask; its path
    // goes to `temporary`.
    int create_temporary(const std::string& target, std::string& temporary)
    {
        const size_t slash = target.rfind('/');
        const std::string folder = target.substr(0, slash + 1);
        const std::string base = target.substr(slash + 1);
        static thread_local std::mt19937_64 draw { std::random_device {}() };
        constexpr std::string_view ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string suffix;
            uint64_t bits = draw();
            for (int i = 0; i < 10; ++i, bits /= ALPHABET.size())
                suffix += ALPHABET[bits % ALPHABET.size()];
            temporary = folder + "." + base + "." + suffix + ".tmp";
            int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        errno = EEXIST;
        return -1;
    }

}

Result<void, FsError> FileStore::validate_name(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return Err { FsError::bad_path() };
    if (name.find(':') != std::string_view::npos)
        return Err { FsError::bad_path() };
    size_t start = 0;
    for (;;) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string_view segment
            = name.substr(start, end == std::string_view::npos ? name.npos : end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return Err { FsError::bad_path() };
        if (end == std::string_view::npos)
            return {};
        start = end + 1;
    }
}

Result<std::vector<std::string>, FsError> FileStore::list_blocking(std::string_view folder)
{
    if (!folder.empty())
        if (auto checked = validate_name(folder); checked.is_err())
            return Err { checked.error() };
    return list_at(folder);
}

Result<Bytes, FsError> FileStore::read_blocking(std::string_view name)
{
    if (auto checked = validate_name(name); checked.is_err())
        return Err { checked.error() };
    return read_at(name);
}

Result<void, FsError> FileStore::write_blocking(std::string_view name, std::string_view bytes)
{
    if (auto checked = validate_name(name); checked.is_err())
        return Err { checked.error() };
    return write_at(name, bytes);
}

Result<std::vector<std::string>, FsError> FileStore::list_at(std::string_view folder)
{
    auto path = resolve(folder);
    if (path.is_err())
        return Err { path.error() };
    DIR* dir = ::opendir(path->c_str());
    if (!dir) {
        if (errno == ENOENT)
            return std::vector<std::string> {};
        return Err { FsError::from_errno(errno) };
    }
    std::vector<std::string> names;
    const int dir_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view raw = entry->d_name;
        if (raw == "." || raw == "..")
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info;
            if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
        }
        std::string name = process::utf8::decode_lossy(raw);
        if (type == DT_DIR)
            name += '/';
        names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

Result<Bytes, FsError> FileStore::read_at(std::string_view name)
{
    auto path = resolve(name);
    if (path.is_err())
        return Err { path.error() };
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Err { FsError::from_errno(errno) };
    Bytes bytes;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        bytes.reserve(size_t(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return Err { FsError::from_errno(error) };
        }
        if (got == 0)
            break;
        bytes.append(buffer, size_t(got));
    }
    ::close(fd);
    return bytes;
}

Result<void, FsError> FileStore::write_at(std::string_view name, std::string_view bytes)
{
    auto path = resolve(name);
    if (path.is_err())
        return Err { path.error() };
    std::error_code error;
    fs::create_directories(fs::path(*path).parent_path(), error);
    if (error)
        return Err { from_error_code(error) };

    std::string temporary;
    const int fd = create_temporary(*path, temporary);
    if (fd < 0)
        return Err { FsError::from_errno(errno) };
    if (!write_all(fd, bytes)) {
        const int failure = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return Err { FsError::from_errno(failure) };
    }
    if (::close(fd) != 0) {
        const int failure = errno;
        ::unlink(temporary.c_str());
        return Err { FsError::from_errno(failure) };
    }
    if (::rename(temporary.c_str(), path->c_str()) != 0) {
        const int failure = errno;
        ::unlink(temporary.c_str());
        return Err { FsError::from_errno(failure) };
    }
    return {};
}

Result<void, FsError> FileStore::delete_at(std::string_view name)
{
    auto path = resolve(name);
    if (path.is_err())
        return Err { path.error() };
    struct stat info;
    const bool folder = ::stat(path->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if ((folder ? ::rmdir(path->c_str()) : ::unlink(path->c_str())) != 0)
        return Err { FsError::from_errno(errno) };
    return {};
}

}
