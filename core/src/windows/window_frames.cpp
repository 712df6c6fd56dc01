#include <zub/core/windows/window_frames.hpp>

#include "text/text_scan.hpp"

#include <zub/process/owned_file.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/log.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace zub::core {

namespace {

    constexpr std::string_view log_target = "zub_core::frames";

    enum class FileState { Missing, Read, Unreadable };

    struct FileLines {
        FileState state { FileState::Missing };
        std::vector<std::string> lines;
        std::string problem; // what was wrong, for the warning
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
        if (error)
            return { FileState::Unreadable, {}, error.message() };
        if (status.type() != std::filesystem::file_type::regular)
            return { FileState::Unreadable, {}, "it is not a regular file" };
        std::ifstream in(file, std::ios::binary);
        if (!in.is_open())
            return { FileState::Unreadable, {}, "it cannot be opened" };
        std::ostringstream content;
        content << in.rdbuf();
        if (in.bad())
            return { FileState::Unreadable, {}, "it cannot be read" };
        std::string text = std::move(content).str();
        if (!text::is_valid_utf8(text))
            return { FileState::Unreadable, {}, "it is not UTF-8 text" };
        return { FileState::Read, split_lines(text), {} };
    }

    // An unusable file is reported when it is read, once for each state of it, not at every read.
    FileLines read_and_report(const std::filesystem::path& file)
    {
        FileLines lines = read_window_frames(file);
        if (lines.state == FileState::Unreadable && process::owned_file::first_report_of_state(file))
            log::warn(log_target,
                "remembered window frames file {} cannot be read ({}); no frame is restored from it, and "
                "the next save keeps it aside",
                file.string(), lines.problem);
        return lines;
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
    FileLines file = read_and_report(*config_dir / window_frames_file_name);
    for (const std::string& line : file.lines) {
        std::optional<KeyedWindowFrame> parsed = parse_window_frame(line);
        if (parsed && parsed->key == key)
            return parsed->frame;
    }
    return std::nullopt;
}

std::optional<std::string> save_window_frame(
    const std::optional<std::filesystem::path>& config_dir, std::string_view key, const WindowFrame& frame)
{
    if (!config_dir)
        return std::string("no configuration folder");
    // A key that is not UTF-8 would make the whole file unreadable, and the next save would keep
    // every other window's frame aside.
    if (!process::utf8::is_valid(key)) {
        std::string refusal = "the remember key is not UTF-8 text";
        log::warn(log_target, "remembered window frame not saved: {}; the file is unchanged", refusal);
        return refusal;
    }
    if (key.find_first_of("\t\n") != std::string_view::npos) {
        std::string refusal = "the key contains a tab or a line feed";
        log::debug(log_target, "remembered window frame not saved: {}", refusal);
        return refusal;
    }
    for (double number : { frame.x, frame.y, frame.width, frame.height }) {
        if (!std::isfinite(number)) {
            log::debug(log_target, "remembered window frame not saved: the frame of {} is not finite", key);
            return std::string("the frame is not finite");
        }
    }

    std::error_code error;
    std::filesystem::create_directories(*config_dir, error);
    if (error || !std::filesystem::is_directory(*config_dir, error))
        return std::string("the configuration folder cannot be made");

    process::owned_file::FolderLock folder(*config_dir);
    const std::filesystem::path file = *config_dir / window_frames_file_name;
    process::owned_file::remove_stale_temporaries(file);
    FileLines existing = read_and_report(file);

    std::vector<std::string> lines;
    for (std::string& line : existing.lines) {
        std::optional<KeyedWindowFrame> parsed = parse_window_frame(line);
        if (!parsed || parsed->key != key)
            lines.push_back(std::move(line));
    }
    lines.push_back(format_window_frame_line(key, frame));

    if (existing.state == FileState::Unreadable) {
        process::owned_file::KeptAside aside = process::owned_file::keep_aside(file);
        if (!aside.kept) {
            log::warn(log_target,
                "remembered window frames file {} cannot be read ({}) and cannot be set aside ({}); it is "
                "left as it is",
                file.string(), existing.problem, aside.error);
            return "the file cannot be read and cannot be set aside: " + aside.error;
        }
        log::warn(log_target, "remembered window frames file {} cannot be read ({}); it is kept as {}",
            file.string(), existing.problem, aside.kept->string());
    }

    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += '\n';
    }
    std::optional<std::string> failure = process::owned_file::replace(file, content);
    if (failure)
        log::debug(log_target, "remembered window frame not saved: {}", *failure);
    return failure;
}

}
