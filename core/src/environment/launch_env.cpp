#include <zub/core/environment/launch_env.hpp>

#include "text/text_scan.hpp"

#include <zub/localization/localizer.hpp>
#include <zub/reactive/panic.hpp>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace zub::core {

namespace {

    class NameCell {
    public:
        void offer(std::string_view name)
        {
            std::lock_guard lock(m_mutex);
            if (!m_name)
                m_name = name;
        }
        std::optional<std::string_view> get() const
        {
            std::lock_guard lock(m_mutex);
            return m_name;
        }

    private:
        mutable std::mutex m_mutex;
        std::optional<std::string_view> m_name;
    };

    // Never destroyed, so that exit handlers can still read them.
    NameCell& platform_cell()
    {
        static NameCell* cell = new NameCell;
        return *cell;
    }
    NameCell& toolkit_cell()
    {
        static NameCell* cell = new NameCell;
        return *cell;
    }

    std::optional<std::string_view> env(const char* name)
    {
        if (const char* value = std::getenv(name))
            return std::string_view(value);
        return std::nullopt;
    }

    // The platform's own reduce-motion preference, as the native tree last reported it.
    thread_local bool platform_reduce_motion = false;

    enum class Direction : uint8_t { LeftToRight = 0, RightToLeft = 1, Undecided = 2 };
    thread_local Direction direction = Direction::Undecided;

    std::atomic<void (*)()> panic_observer { nullptr };
    std::atomic<void (*)()> exit_step { nullptr };

    void process_exit_handler()
    {
        void (*step)() = exit_step.load();
        if (!step)
            return;
        try {
            step();
        } catch (...) {
            std::string message = zub::panic_message(std::current_exception());
            std::fprintf(stderr, "zub: the process-exit step panicked: %s\n", message.c_str());
            std::abort();
        }
    }

}

void set_panic_observer(void (*observer)())
{
    void (*expected)() = nullptr;
    panic_observer.compare_exchange_strong(expected, observer);
}

void notify_panic_observer()
{
    if (void (*observer)() = panic_observer.load())
        observer();
}

void register_exit_handler(void (*step)())
{
    void (*expected)() = nullptr;
    if (step && exit_step.compare_exchange_strong(expected, step))
        std::atexit(process_exit_handler);
}

void record_platform_name(std::string_view name) { platform_cell().offer(name); }
void record_toolkit_name(std::string_view name) { toolkit_cell().offer(name); }
std::optional<std::string_view> platform_name() { return platform_cell().get(); }
std::optional<std::string_view> toolkit_name() { return toolkit_cell().get(); }

bool environment_reduce_motion_from(
    std::optional<std::string_view> test_fast, std::optional<std::string_view> reduce_motion)
{
    return test_fast == "1" || reduce_motion == "1";
}

bool environment_reduce_motion()
{
    static const bool value = environment_reduce_motion_from(env("ZUB_TEST_FAST"), env("ZUB_REDUCE_MOTION"));
    return value;
}

bool reduce_motion() { return environment_reduce_motion() || platform_reduce_motion; }

void set_platform_reduce_motion(bool on) { platform_reduce_motion = on; }

bool rtl_locale_override()
{
    thread_local std::optional<bool> decided;
    if (!decided) {
        std::optional<std::string_view> locale = env("ZUB_LOCALE");
        decided
            = locale && text::is_valid_utf8(*locale) && zub::localization::language_is_right_to_left(*locale);
    }
    return *decided;
}

bool locale_is_right_to_left()
{
    if (direction == Direction::Undecided) {
        direction = rtl_locale_override() ? Direction::RightToLeft : Direction::LeftToRight;
    }
    return direction == Direction::RightToLeft;
}

void set_right_to_left(bool right_to_left)
{
    direction = right_to_left ? Direction::RightToLeft : Direction::LeftToRight;
}

std::optional<WindowSize> parse_window_size(std::string_view value)
{
    size_t separator = value.find('x');
    if (separator == std::string_view::npos)
        return std::nullopt;
    std::optional<double> width
        = text::parse_decimal(text::trim_unicode_whitespace(value.substr(0, separator)));
    std::optional<double> height
        = text::parse_decimal(text::trim_unicode_whitespace(value.substr(separator + 1)));
    if (!width || !height || !(*width > 0) || !(*height > 0))
        return std::nullopt;
    return WindowSize { *width, *height };
}

std::optional<WindowSize> window_size_from_environment()
{
    std::optional<std::string_view> value = env("ZUB_WINDOW");
    if (!value || !text::is_valid_utf8(*value))
        return std::nullopt;
    return parse_window_size(*value);
}

}
