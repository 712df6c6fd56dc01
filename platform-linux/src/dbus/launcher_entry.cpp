// The launcher entry signal and the sandbox test.
#include <zub/platform/dbus/launcher_entry.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

namespace zub::platform {

namespace {

    constexpr std::string_view DESKTOP_SUFFIX = ".desktop";

    std::string_view desktop_id(std::string_view app_id)
    {
        if (app_id.size() >= DESKTOP_SUFFIX.size() && app_id.ends_with(DESKTOP_SUFFIX))
            app_id.remove_suffix(DESKTOP_SUFFIX.size());
        return app_id;
    }

    uint64_t fnv1a(std::string_view bytes)
    {
        uint64_t hash = 14695981039346656037u;
        for (unsigned char byte : bytes) {
            hash ^= byte;
            hash *= 1099511628211u;
        }
        return hash;
    }

    // Below 0 gives 0 and above 1 gives 1; NaN stays NaN.
    double clamp_fraction(double value)
    {
        if (value < 0.0)
            return 0.0;
        if (value > 1.0)
            return 1.0;
        return value;
    }

    // A number as its shortest text that reads back, with ".0" on whole numbers.
    void write_double(std::ostream& out, double value)
    {
        if (std::isnan(value)) {
            out << "NaN";
            return;
        }
        if (std::isinf(value)) {
            out << (value < 0 ? "-inf" : "inf");
            return;
        }
        char text[32];
        auto [end, error] = std::to_chars(text, text + sizeof text, value);
        std::string_view written(text, static_cast<size_t>(end - text));
        out << written;
        if (error == std::errc() && written.find_first_of(".e") == std::string_view::npos)
            out << ".0";
    }

    template <class T, class Write>
    void write_optional(std::ostream& out, const std::optional<T>& value, Write write)
    {
        if (!value) {
            out << "None";
            return;
        }
        out << "Some(";
        write(*value);
        out << ')';
    }

}

std::ostream& operator<<(std::ostream& out, const LauncherProps& props)
{
    out << "LauncherProps { count: ";
    write_optional(out, props.count, [&](int64_t count) { out << count; });
    out << ", progress: ";
    write_optional(out, props.progress, [&](double progress) { write_double(out, progress); });
    out << ", urgent: ";
    write_optional(out, props.urgent, [&](bool urgent) { out << (urgent ? "true" : "false"); });
    return out << " }";
}

std::string launcher_entry_path(std::string_view app_id)
{
    return "/com/canonical/unity/launcherentry/" + std::to_string(fnv1a(desktop_id(app_id)));
}

Result<void, DbusError> launcher_entry_update(
    const Connection& connection, std::string_view app_id, const LauncherProps& props)
{
    using V = DbusValue;
    const std::string uri = "application://" + std::string(desktop_id(app_id)) + std::string(DESKTOP_SUFFIX);
    std::vector<DbusValue> arguments;
    arguments.emplace_back(V::String { uri });
    arguments.push_back(DbusValue::dict_sv({
        { "count", V::Int64 { props.count.value_or(0) } },
        { "count-visible", V::Bool { props.count.has_value() } },
        { "progress", V::Double { props.progress ? clamp_fraction(*props.progress) : 0.0 } },
        { "progress-visible", V::Bool { props.progress.has_value() } },
        { "urgent", V::Bool { props.urgent.value_or(false) } },
    }));
    return connection.emit_signal(
        launcher_entry_path(app_id), "com.canonical.Unity.LauncherEntry", "Update", std::move(arguments));
}

bool detect_sandbox()
{
    struct stat info { };
    if (::stat("/.flatpak-info", &info) == 0)
        return true;
    return std::getenv("SNAP") != nullptr;
}

}
