#include <zub/core/windows/window_frames.hpp>

#include "text/text_scan.hpp"

#include <zub/reactive/log.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zub::core {

namespace {

    constexpr std::string_view log_target = "zub_core::frames";

    enum class FileState { Missing, Read, Unreadable };

    struct FileLines {
        FileState state { FileState::Missing };
        std::vector<std::string> lines;
    };

    std::vector<std::string> split_lines(std::string_view content)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < content.size()) {
            size_t end = content.find('\n', start);
            if (end == std::string_view::npos) {
                lines.emplace_back(content.substr(start));
                break;
            }
            size_t stop = end;
            if (stop > start && content[stop - 1] == '\r')
                --stop;
            lines.emplace_back(content.substr(start, stop - start));
            start = end + 1;
        }
        return lines;
    }

    FileLines read_window_frames(const std::filesystem::path& file)
    {
        std::error_code error;
        auto status = std::filesystem::status(file, error);
        if (status.type() == std::filesystem::file_type::not_found)
            return {};
        if (error || status.type() != std::filesystem::file_type::regular)
            return { FileState::Unreadable, {} };
        std::ifstream in(file, std::ios::binary);
        if (!in.is_open())
            return { FileState::Unreadable, {} };
        std::ostringstream content;
        content << in.rdbuf();
        if (in.bad())
            return { FileState::Unreadable, {} };
        std::string text = std::move(content).str();
        if (!text::is_valid_utf8(text))
            return { FileState::Unreadable, {} };
        return { FileState::Read, split_lines(text) };
    }

    // The field that starts at `at`, up to the next TAB or the end; `at` moves past the TAB, or to
    // npos when the field was the last one.
    std::string_view next_field(std::string_view line, size_t& at)
    {
        size_t tab = line.find('\t', at);
        std::string_view field
            = line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
        at = tab == std::string_view::npos ? std::string_view::npos : tab + 1;
        return field;
    }

    bool write_whole_file(const std::filesystem::path& file, const std::string& content, std::string& error)
    {
        std::string pattern = file.string() + ".XXXXXX";
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        const char* data = content.data();
        size_t left = content.size();
        bool ok = true;
        while (left > 0) {
            ssize_t written = ::write(fd, data, left);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            data += written;
            left -= static_cast<size_t>(written);
        }
        if (ok && ::fsync(fd) != 0)
            ok = false;
        if (!ok)
            error = std::strerror(errno);
        if (::close(fd) != 0 && ok) {
            error = std::strerror(errno);
            ok = false;
        }
        if (ok && ::rename(pattern.c_str(), file.c_str()) != 0) {
            error = std::strerror(errno);
            ok = false;
        }
        if (!ok)
            ::unlink(pattern.c_str());
        return ok;
    }

}

std::optional<KeyedWindowFrame> parse_window_frame(std::string_view line)
{
    size_t at = 0;
    std::string_view key = next_field(line, at);
    if (at == std::string_view::npos)
        return std::nullopt;
    double numbers[4];
    for (double& number : numbers) {
        if (at == std::string_view::npos)
            return std::nullopt;
        std::optional<double> value = text::parse_decimal(next_field(line, at));
        if (!value)
            return std::nullopt;
        number = *value;
    }
    // The maximized field must follow a TAB after the height.
    if (at == std::string_view::npos)
        return std::nullopt;
    bool maximized = next_field(line, at) == "1";
    WindowFrame frame { numbers[0], numbers[1], numbers[2], numbers[3], maximized };
    if (!(frame.width > 0) || !(frame.height > 0))
        return std::nullopt;
    return KeyedWindowFrame { std::string(key), frame };
}

std::string format_window_frame_line(std::string_view key, const WindowFrame& frame)
{
    std::string line(key);
    for (double number : { frame.x, frame.y, frame.width, frame.height }) {
        line += '\t';
        line += text::format_shortest_decimal(number);
    }
    line += frame.maximized ? "\t1" : "\t0";
    return line;
}

std::optional<WindowFrame> remembered_frame(
    const std::optional<std::filesystem::path>& config_dir, std::string_view key)
{
    if (!config_dir)
        return std::nullopt;
    FileLines file = read_window_frames(*config_dir / window_frames_file_name);
    for (const std::string& line : file.lines) {
        std::optional<KeyedWindowFrame> parsed = parse_window_frame(line);
        if (parsed && parsed->key == key)
            return parsed->frame;
    }
    return std::nullopt;
}

void save_window_frame(
    const std::optional<std::filesystem::path>& config_dir, std::string_view key, const WindowFrame& frame)
{
    if (!config_dir)
        return;
    if (key.find_first_of("\t\n") != std::string_view::npos) {
        log::debug(log_target, "remembered window frame not saved: the key contains a tab or a line feed");
        return;
    }
    for (double number : { frame.x, frame.y, frame.width, frame.height }) {
        if (!std::isfinite(number)) {
            log::debug(log_target, "remembered window frame not saved: the frame of {} is not finite", key);
            return;
        }
    }

    const std::filesystem::path file = *config_dir / window_frames_file_name;
    FileLines existing = read_window_frames(file);

    std::vector<std::string> lines;
    for (std::string& line : existing.lines) {
        std::optional<KeyedWindowFrame> parsed = parse_window_frame(line);
        if (!parsed || parsed->key != key)
            lines.push_back(std::move(line));
    }
    lines.push_back(format_window_frame_line(key, frame));

    std::error_code error;
    std::filesystem::create_directories(*config_dir, error);
    if (error || !std::filesystem::is_directory(*config_dir, error))
        return;

    if (existing.state == FileState::Unreadable) {
        std::filesystem::path aside = file;
        aside += ".corrupt";
        std::filesystem::rename(file, aside, error);
        if (error) {
            log::warn(log_target,
                "remembered window frames file {} cannot be read and cannot be set aside ({}); it is left as "
                "it is",
                file.string(), error.message());
            return;
        }
        log::warn(log_target, "remembered window frames file {} cannot be read; it is kept as {}",
            file.string(), aside.string());
    }

    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += '\n';
    }
    std::string write_error;
    if (!write_whole_file(file, content, write_error))
        log::debug(log_target, "remembered window frame not saved: {}", write_error);
}

}
