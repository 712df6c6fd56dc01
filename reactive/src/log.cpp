#include <zub/reactive/log.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace zub::log {

namespace {
    std::atomic<bool> g_level_set { false };
    std::atomic<const StderrLogger*> g_logger { nullptr };
    const StderrLogger g_stderr_logger;
    std::mutex g_stderr_lock;

    bool ascii_iequals(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'A' && x <= 'Z')
                x = char(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z')
                y = char(y - 'A' + 'a');
            if (x != y)
                return false;
        }
        return true;
    }

    const char* colour_start(Level level)
    {
        switch (level) {
        case Level::Error:
            return "\x1b[31m";
        case Level::Warn:
            return "\x1b[33m";
        case Level::Info:
            return "\x1b[32m";
        case Level::Debug:
            return "\x1b[34m";
        case Level::Trace:
            return "\x1b[36m";
        case Level::Off:
            break;
        }
        return "";
    }

    void write_all(int fd, const std::string& text)
    {
        const char* data = text.data();
        size_t left = text.size();
        while (left > 0) {
            ssize_t n = ::write(fd, data, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return; // a closed or broken standard error loses the record
            data += n;
            left -= size_t(n);
        }
    }
}

std::atomic<uint8_t>& detail::max_level_word()
{
    static std::atomic<uint8_t> word { 0 };
    return word;
}

std::string_view level_name(Level level)
{
    switch (level) {
    case Level::Error:
        return "ERROR";
    case Level::Warn:
        return "WARN";
    case Level::Info:
        return "INFO";
    case Level::Debug:
        return "DEBUG";
    case Level::Trace:
        return "TRACE";
    case Level::Off:
        break;
    }
    return "OFF";
}

std::optional<Level> parse_level(std::string_view text)
{
    static constexpr std::pair<std::string_view, Level> names[] = {
        { "off", Level::Off },
        { "error", Level::Error },
        { "warn", Level::Warn },
        { "info", Level::Info },
        { "debug", Level::Debug },
        { "trace", Level::Trace },
    };
    for (const auto& [name, level] : names) {
        if (ascii_iequals(text, name))
            return level;
    }
    return std::nullopt;
}

Level max_level() { return Level(detail::max_level_word().load(std::memory_order_relaxed)); }

void set_max_level(Level level)
{
    detail::max_level_word().store(uint8_t(level), std::memory_order_relaxed);
    g_level_set.store(true);
}

void init_logging()
{
    const char* value = std::getenv("ZUB_LOG");
    std::optional<Level> level = value ? parse_level(value) : std::nullopt;
    if (level)
        set_max_level(*level);
    else if (!g_level_set.load())
        set_max_level(Level::Info);
    const StderrLogger* expected = nullptr;
    g_logger.compare_exchange_strong(expected, &g_stderr_logger);
}

std::string format_line(const Record& record)
{
    std::string line;
    std::string_view name = level_name(record.level);
    line.reserve(8 + record.target.size() + record.message.size());
    line.append(name);
    line.append(5 - std::min<size_t>(5, name.size()), ' ');
    line.push_back(' ');
    line.append(record.target);
    line.append(": ");
    line.append(record.message);
    return line;
}

bool stderr_takes_colour()
{
    auto env = [](const char* name) -> const char* { return std::getenv(name); };
    if (const char* force = env("CLICOLOR_FORCE"); force && *force && std::strcmp(force, "0") != 0)
        return true;
    if (const char* no = env("NO_COLOR"); no && *no)
        return false;
    if (const char* cli = env("CLICOLOR"); cli && std::strcmp(cli, "0") == 0)
        return false;
    if (const char* term = env("TERM"); term && std::strcmp(term, "dumb") == 0)
        return false;
    return ::isatty(STDERR_FILENO) == 1;
}

bool StderrLogger::enabled(const Record& record) const { return log::enabled(record.level); }

void StderrLogger::log(const Record& record) const
{
    if (!log::enabled(record.level))
        return;
    std::string line = format_line(record);
    std::string out;
    if (stderr_takes_colour()) {
        out.reserve(line.size() + 16);
        out.append(colour_start(record.level));
        out.append(line, 0, 5);
        out.append("\x1b[0m");
        out.append(line, 5);
    } else {
        out = std::move(line);
    }
    out.push_back('\n');
    std::lock_guard lock(g_stderr_lock);
    write_all(STDERR_FILENO, out);
}

void write(Level level, std::string_view target, std::string_view message)
{
    const StderrLogger* logger = g_logger.load(std::memory_order_acquire);
    if (logger)
        logger->log(Record { level, target, message });
}

}
