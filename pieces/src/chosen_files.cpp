#include <zub/pieces/chosen_files.hpp>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <span>
#include <unistd.h>

#include <zub/process/utf8.hpp>
#include <zub/spec/transfer.hpp>

namespace zub::pieces {

namespace {

    constexpr std::string_view FILE_SCHEME = "file://";

    bool is_separator(char c) { return c == '/' || c == '\\'; }

    bool is_kept(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_';
    }

    // The whole file, or the system's error of opening or reading it.
    zub::Result<std::string, std::error_code> read_bytes(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return zub::Err { std::error_code(errno, std::system_category()) };
        std::string bytes;
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                std::error_code error(errno, std::system_category());
                ::close(fd);
                return zub::Err { error };
            }
            if (got == 0)
                break;
            bytes.append(buffer, size_t(got));
        }
        ::close(fd);
        return bytes;
    }

}

std::optional<std::string> uri_to_path(std::string_view entry)
{
    if (entry.size() >= FILE_SCHEME.size() && entry.substr(0, FILE_SCHEME.size()) == FILE_SCHEME) {
        std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(entry.data()), entry.size());
        std::optional<std::vector<std::string>> paths = zub::spec::parse_uri_list_paths(bytes);
        if (!paths || paths->empty())
            return std::nullopt;
        return std::move(paths->front());
    }
    if (entry.find("://") != std::string_view::npos)
        return std::nullopt;
    return std::string(entry);
}

zub::Result<std::string, ReadTextError> read_text(std::string_view entry)
{
    std::optional<std::string> path = uri_to_path(entry);
    if (!path)
        return zub::Err { ReadTextError {
            std::make_error_code(std::errc::not_supported), "content:// URIs are not directly readable" } };
    auto bytes = read_bytes(*path);
    if (!bytes)
        return zub::Err { ReadTextError { bytes.error(), {} } };
    if (!zub::process::utf8::is_valid(*bytes))
        return zub::Err { ReadTextError { std::make_error_code(std::errc::illegal_byte_sequence), {} } };
    return std::move(*bytes);
}

std::optional<std::string> display_name(std::string_view entry)
{
    while (!entry.empty() && is_separator(entry.back()))
        entry.remove_suffix(1);
    size_t cut = entry.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? entry : entry.substr(cut + 1);
    if (name.empty())
        return std::nullopt;
    return std::string(name);
}

std::string sanitize_file_name(std::string_view name)
{
    std::string safe;
    size_t at = 0;
    while (at < name.size()) {
        const size_t start = at;
        zub::process::utf8::next(name, at);
        bool single_byte = at == start + 1;
        safe.push_back(single_byte && is_kept(name[start]) ? name[start] : '_');
    }
    if (safe.empty())
        return "untitled";
    // A name of its own would step out of or stand for the folder it is joined to.
    if (safe == "." || safe == "..")
        return std::string(safe.size(), '_');
    return safe;
}

}
