#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zub/reactive/format.hpp>

// The process logger. Every component writes its diagnostics through it: one line per record on
// standard error, "LEVEL target: message", the level left-aligned in five columns.
namespace zub::log {

enum class Level : uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

struct Record {
    Level level;
    std::string_view target;
    std::string_view message;
};

// The name a line carries ("ERROR", "WARN", "INFO", "DEBUG", "TRACE"; "OFF" for Off).
std::string_view level_name(Level level);

// One of "off", "error", "warn", "info", "debug", "trace", in any ASCII case, no trimming.
std::optional<Level> parse_level(std::string_view text);

// The most detailed level that is written; Off until init_logging runs.
Level max_level();

namespace detail {
    std::atomic<uint8_t>& max_level_word();
}

// Whether a record of this level is written. Call sites check it before they format anything.
inline bool enabled(Level level)
{
    return level != Level::Off
        && static_cast<uint8_t>(level) <= detail::max_level_word().load(std::memory_order_relaxed);
}

// Reads ZUB_LOG, sets the maximum level (a valid value always wins; otherwise Info, unless a level
// was already set) and installs the standard-error logger. Safe to call more than once.
void init_logging();

// Sets the maximum level directly (tests, and hosts that configure logging themselves).
void set_max_level(Level level);

// The line text of a record, without colour and without the final line feed.
std::string format_line(const Record& record);

// Whether standard error takes colour: CLICOLOR_FORCE (not "0") forces it; NO_COLOR (non-empty),
// CLICOLOR=0, TERM=dumb or a standard error that is no terminal turn it off.
bool stderr_takes_colour();

// The process logger: it holds no state; one static instance serves the process.
class StderrLogger {
public:
    bool enabled(const Record& record) const;
    void log(const Record& record) const;
    void flush() const { }
};

// Hands a record to the installed logger; records before init_logging go nowhere.
void write(Level level, std::string_view target, std::string_view message);

template <class... Args> void error(std::string_view target, std::string_view text, const Args&... args)
{
    if (enabled(Level::Error))
        write(Level::Error, target, zub::format(text, args...));
}
template <class... Args> void warn(std::string_view target, std::string_view text, const Args&... args)
{
    if (enabled(Level::Warn))
        write(Level::Warn, target, zub::format(text, args...));
}
template <class... Args> void info(std::string_view target, std::string_view text, const Args&... args)
{
    if (enabled(Level::Info))
        write(Level::Info, target, zub::format(text, args...));
}
template <class... Args> void debug(std::string_view target, std::string_view text, const Args&... args)
{
    if (enabled(Level::Debug))
        write(Level::Debug, target, zub::format(text, args...));
}
template <class... Args> void trace(std::string_view target, std::string_view text, const Args&... args)
{
    if (enabled(Level::Trace))
        write(Level::Trace, target, zub::format(text, args...));
}

}
