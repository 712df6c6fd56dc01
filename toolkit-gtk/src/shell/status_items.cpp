// The application's tray icons: the core's status items as status-notifier items on the session
// bus, one connection each, and their clicks back into the core.
#include <zub/gtk/shell/status_items.hpp>

#include <cstdlib>

#include <adwaita.h>
#include <gtk/gtk.h>

#include <zub/core/menus/menu.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/platform/dbus/status_item.hpp>
#include <zub/process/identity.hpp>
#include <zub/reactive/glib_host.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/spec/resource.hpp>
#include <zub/spec/symbols.hpp>

#include "drawing/symbol_icons.hpp"
#include "tray_pixmaps.hpp"

namespace zub::gtk {

namespace {

    namespace platform = zub::platform;
    using zub::core::StatusItemSpec;

    constexpr std::string_view TRAY = "zub_toolkit_gtk::shell::tray";
    // The standard command a menu entry stands for when it quits the application.
    constexpr uint8_t QUIT_ROLE = 8;

    enum class ActionKind : uint8_t { MenuAction = 0, Quit = 1 };

    struct TrayAction {
        int32_t menu_id;
        ActionKind kind;
        uint64_t action;
    };

    struct TrayEntry {
        platform::StatusItem handle;
        StatusItemSpec spec;
        std::vector<TrayAction> actions;
        platform::Connection connection;
    };

    // The published items in the order they were made, with a borrow flag: applying a list must
    // never re-enter itself.
    struct TrayRegistry {
        std::vector<TrayEntry> entries;
        bool borrowed { false };
    };

    TrayRegistry& tray_registry()
    {
        thread_local TrayRegistry registry;
        return registry;
    }

    class TrayBorrow {
    public:
        TrayBorrow()
            : m_registry(tray_registry())
        {
            if (m_registry.borrowed)
                zub::panic("already borrowed");
            m_registry.borrowed = true;
        }
        ~TrayBorrow() { m_registry.borrowed = false; }
        TrayBorrow(const TrayBorrow&) = delete;
        TrayBorrow& operator=(const TrayBorrow&) = delete;
        std::vector<TrayEntry>& entries() { return m_registry.entries; }

    private:
        TrayRegistry& m_registry;
    };

    struct BuiltMenu {
        std::vector<platform::MenuEntry> nodes;
        std::vector<TrayAction> actions;
    };

    platform::MenuToggle toggle_of(uint8_t check)
    {
        switch (check) {
        case 0:
            return platform::MenuToggle::Unchecked;
        case 1:
            return platform::MenuToggle::Checked;
        default:
            return platform::MenuToggle::None;
        }
    }

    // Every entry takes the next id, also one that is left out (an item with no action that does
    // not quit), so ids stay where they were when such an item comes or goes.
    void build_level(const std::vector<zub::core::MenuItem>& items, int32_t& next_id,
        std::vector<platform::MenuEntry>& nodes, std::vector<TrayAction>& actions)
    {
        for (const auto& item : items) {
            const int32_t id = next_id++;
            if (const auto* entry = item.entry()) {
                const bool quits = entry->action == 0 && entry->role == QUIT_ROLE;
                if (entry->action == 0 && !quits)
                    continue;
                platform::MenuEntry node;
                node.id = id;
                node.label = quits && entry->title.empty() ? "Quit" : entry->title;
                node.enabled = entry->enabled;
                node.toggle = toggle_of(entry->check);
                nodes.push_back(std::move(node));
                actions.push_back(
                    { id, quits ? ActionKind::Quit : ActionKind::MenuAction, quits ? 0 : entry->action });
            } else if (const auto* sub = item.sub()) {
                platform::MenuEntry node;
                node.id = id;
                node.label = sub->title;
                build_level(sub->children, next_id, node.children, actions);
                nodes.push_back(std::move(node));
            } else {
                nodes.push_back(platform::MenuEntry::make_separator(id));
            }
        }
    }

    BuiltMenu build_menu(const std::vector<zub::core::MenuItem>& menu)
    {
        BuiltMenu built;
        int32_t next_id = 1;
        build_level(menu, next_id, built.nodes, built.actions);
        return built;
    }

    std::string fallback_icon_name()
    {
        const char* name = std::getenv("ZUB_ICON_NAME");
        return name ? name : "";
    }

    bool dark_style()
    {
        return adw_is_initialized() && adw_style_manager_get_dark(adw_style_manager_get_default());
    }

    struct ResolvedIcon {
        std::string name;
        std::vector<platform::IconPixmap> pixmaps;
    };

    ResolvedIcon resolve_icon(const StatusItemSpec& spec)
    {
        ResolvedIcon icon;
        // The monochrome style colour: white on a dark style, near black on a light one.
        const uint8_t tint = dark_style() ? 255 : 26;
        if (const auto* symbol = std::get_if<uint8_t>(&spec.icon)) {
            // The desktop's own icon where its theme has one; the drawing goes along either way.
            if (std::optional<std::string_view> themed = symbol_icon_name(*symbol))
                icon.name = std::string(*themed);
            if (auto svg = zub::spec::builtin_symbol_svg(*symbol))
                icon.pixmaps = tray_pixmaps_from_svg(*svg, tint);
        } else if (const auto* name = std::get_if<std::string>(&spec.icon)) {
            std::optional<std::filesystem::path> file = zub::spec::vector_symbol_path(*name);
            if (!file)
                file = zub::spec::resource_path(*name);
            if (file)
                icon.pixmaps
                    = tray_pixmaps_from_file(*file, spec.tint ? std::optional<uint8_t>(tint) : std::nullopt);
        } else {
            icon.name = fallback_icon_name();
        }
        if (icon.name.empty() && icon.pixmaps.empty())
            icon.name = fallback_icon_name();
        return icon;
    }

    std::string shown_title(const StatusItemSpec& spec)
    {
        return spec.title.empty() ? spec.tooltip : spec.title;
    }

    platform::StatusItemProps props_of(const StatusItemSpec& spec)
    {
        ResolvedIcon icon = resolve_icon(spec);
        platform::StatusItemProps props;
        props.id = spec.id;
        props.title = shown_title(spec);
        props.tooltip = spec.tooltip;
        props.icon_name = std::move(icon.name);
        props.icon_pixmaps = std::move(icon.pixmaps);
        props.item_is_menu = spec.activate_action == 0;
        return props;
    }

    TrayEntry* find_entry(std::vector<TrayEntry>& entries, std::string_view id)
    {
        for (auto& entry : entries) {
            if (entry.spec.id == id)
                return &entry;
        }
        return nullptr;
    }

    // On the GTK thread, for an event the item's handler posted.
    void handle_event(const std::string& id, const platform::StatusItemEvent& event)
    {
        using E = platform::StatusItemEvent;
        std::optional<TrayAction> action;
        {
            TrayBorrow borrow;
            TrayEntry* entry = find_entry(borrow.entries(), id);
            if (!entry)
                return;
            if (const auto* clicked = std::get_if<E::MenuItem>(&event.value)) {
                for (const auto& known : entry->actions) {
                    if (known.menu_id == clicked->id)
                        action = known;
                }
            } else if (std::holds_alternative<E::Activate>(event.value) && entry->spec.activate_action != 0) {
                action = TrayAction { 0, ActionKind::MenuAction, entry->spec.activate_action };
            }
        }
        if (!action)
            return;
        std::ostringstream shown;
        shown << event;
        zub::log::debug(TRAY, "gtk: status item {} event {}", id, shown.str());
        if (action->kind == ActionKind::Quit)
            zub::core::quit_application();
        else if (std::holds_alternative<E::Activate>(event.value))
            zub::core::dispatch_menu_action(action->action);
        else
            emit_native_event(
                zub::core::WINDOW_ROOT_KEY, zub::core::NativeEvent::menu_action(action->action));
    }

    // Runs on the item's reader thread: hands the event to the GTK thread and returns.
    platform::StatusItemHandler event_handler(std::string id)
    {
        return [id = std::move(id)](const platform::StatusItemEvent& event) {
            zub::reactive::glib::post_idle(zub::reactive::MainJob([id, event] { handle_event(id, event); }));
        };
    }

    void update_entry(TrayEntry& entry, const StatusItemSpec& spec, BuiltMenu built)
    {
        const StatusItemSpec& old = entry.spec;
        if (old.tint == spec.tint && old.activate_action == spec.activate_action && old.icon == spec.icon
            && old.image == spec.image && old.title == spec.title && old.tooltip == spec.tooltip
            && old.menu == spec.menu)
            return;
        // Errors of the change signals are ignored: the next change sends again.
        if (old.menu != spec.menu) {
            (void)entry.handle.set_menu(std::move(built.nodes));
            entry.actions = std::move(built.actions);
        }
        if (old.icon != spec.icon || old.tint != spec.tint) {
            ResolvedIcon icon = resolve_icon(spec);
            (void)entry.handle.set_icon(std::move(icon.name), std::move(icon.pixmaps));
        }
        if (old.title != spec.title)
            (void)entry.handle.set_title(shown_title(spec));
        if (old.tooltip != spec.tooltip)
            (void)entry.handle.set_tooltip(spec.tooltip);
        entry.spec = spec;
    }

    void start_entry(std::vector<TrayEntry>& entries, const StatusItemSpec& spec, BuiltMenu built)
    {
        auto connection = platform::Connection::session();
        if (!connection) {
            zub::log::warn(
                TRAY, "gtk: no session bus for status item {}: {}", spec.id, connection.error().message());
            return;
        }
        auto started = platform::StatusItem::start(
            *connection, props_of(spec), std::move(built.nodes), event_handler(spec.id));
        if (!started) {
            zub::log::warn(TRAY, "gtk: status item {} not shown: {}", spec.id, started.error().message());
            return;
        }
        zub::log::debug(TRAY, "gtk: status item {} on {}", spec.id, started->service_name());
        entries.push_back(
            TrayEntry { std::move(*started), spec, std::move(built.actions), std::move(*connection) });
    }

}

void apply_status_items(const std::vector<StatusItemSpec>& specs)
{
    TrayBorrow borrow;
    std::vector<TrayEntry>& entries = borrow.entries();
    std::erase_if(entries, [&](const TrayEntry& entry) {
        return std::none_of(
            specs.begin(), specs.end(), [&](const StatusItemSpec& spec) { return spec.id == entry.spec.id; });
    });
    for (const auto& spec : specs) {
        BuiltMenu built = build_menu(spec.menu);
        if (TrayEntry* entry = find_entry(entries, spec.id))
            update_entry(*entry, spec, std::move(built));
        else
            start_entry(entries, spec, std::move(built));
    }
}

bool status_item_watcher_present()
{
    auto connection = platform::Connection::session();
    return connection && platform::StatusItem::watcher_present(*connection);
}

}
