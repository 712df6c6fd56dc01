// The launcher entry of the application: its record on the GTK thread and the connection that
// sends it.
#include <zub/gtk/shell/launcher_entry.hpp>

#include <optional>
#include <sstream>

#include <zub/process/identity.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::gtk {

namespace {

    namespace platform = zub::platform;

    constexpr std::string_view UNITY = "zub_toolkit_gtk::shell::unity";

    std::optional<platform::LauncherProps>& state_slot()
    {
        thread_local std::optional<platform::LauncherProps> state;
        return state;
    }

    // The connection the updates go out on, opened by the first one and again when the bus has
    // closed it; behind a borrow flag, as the update must not re-enter itself.
    struct LauncherConnection {
        std::optional<platform::Connection> connection;
        bool borrowed { false };
    };

    LauncherConnection& connection_slot()
    {
        thread_local LauncherConnection slot;
        return slot;
    }

    // Best effort: without a session bus the update is dropped without a word.
    void send_launcher_entry(const std::string& app_id, const platform::LauncherProps& props)
    {
        LauncherConnection& slot = connection_slot();
        if (slot.borrowed)
            zub::panic("already borrowed");
        slot.borrowed = true;
        struct Release {
            LauncherConnection& slot;
            ~Release() { slot.borrowed = false; }
        } release { slot };

        if (!slot.connection || slot.connection->is_closed()) {
            slot.connection.reset();
            auto opened = platform::Connection::session();
            if (!opened)
                return;
            slot.connection = std::move(*opened);
        }
        auto sent = platform::launcher_entry_update(*slot.connection, app_id, props);
        if (!sent) {
            zub::log::debug(UNITY, "gtk: launcher entry {} not sent: {}", app_id, sent.error().message());
            return;
        }
        if (zub::log::enabled(zub::log::Level::Debug)) {
            std::ostringstream shown;
            shown << props;
            zub::log::debug(UNITY, "gtk: launcher entry {} {}", app_id, shown.str());
        }
    }

}

platform::LauncherProps launcher_state() { return state_slot().value_or(platform::LauncherProps {}); }

std::string launcher_app_id()
{
    // Unlike the directories' id, the value is used as it is: it only names the entry.
    if (auto id = zub::process::env_nonempty("ZUB_APP_ID"))
        return *id;
    return std::string(zub::process::BUILT_IN_APP_ID);
}

void launcher_update(platform::LauncherProps props)
{
    state_slot() = props;
    send_launcher_entry(launcher_app_id(), props);
}

void set_launcher_badge(const zub::core::LauncherBadge& badge)
{
    platform::LauncherProps props = launcher_state();
    if (std::holds_alternative<std::string>(badge.value))
        return;
    const auto* count = std::get_if<uint32_t>(&badge.value);
    props.count = count && *count != 0 ? std::optional<int64_t>(*count) : std::nullopt;
    launcher_update(props);
}

void set_launcher_progress(const zub::core::LauncherProgress& progress)
{
    platform::LauncherProps props = launcher_state();
    props.progress = progress.shown() ? std::optional<double>(progress.fraction) : std::nullopt;
    props.urgent = progress.urgent();
    launcher_update(props);
}

}
