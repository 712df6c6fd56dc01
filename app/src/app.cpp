#include <vitrello/app.hpp>

#include <cstdlib>
#include <string_view>

#include <vitrello/app_config.hpp>
#include <vitrello/commands.hpp>
#include <vitrello/lifecycle_logging.hpp>
#include <vitrello/picture_fixtures.hpp>
#include <vitrello/preferences.hpp>
#include <vitrello/window_root.hpp>
#include <vitrello/window_shell.hpp>
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/menus/launcher.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/gtk/application/launch.hpp>
#include <zub/localization/localized_string.hpp>
#include <zub/pieces/text.hpp>
#include <zub/preferences/nav_store.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/script/agent.hpp>
#include <zub/script/recorder.hpp>

namespace vitrello {

namespace {

    // The launcher's quick jumps into the application.
    const zub::core::LauncherShortcutRegistration launcher_shortcuts(
        { { "menus", "nav_menus" }, { "localization", "nav_localization" } });

}

namespace {

    // The root of a window: its shell, with the window's flag.
    class AppRootPiece final : public zub::pieces::Piece {
    public:
        explicit AppRootPiece(bool main_window)
            : m_main_window(main_window)
        {
        }
        zub::pieces::NodeId build(zub::pieces::NodeId parent) override
        {
            return window_shell(m_main_window)->build(parent);
        }

    private:
        bool m_main_window { false };
    };

    // The standard menus' New Window opens one more window with a further window's root.
    void install_window_menu_handler()
    {
        zub::core::register_new_window([]() -> zub::core::WindowContent {
            return [](zub::core::NodeId root) { zub::pieces::build_piece(root_piece(false), root); };
        });
    }

}

zub::pieces::BoxedPiece root_piece(bool main_window) { return std::make_unique<AppRootPiece>(main_window); }

zub::pieces::BoxedPiece app_root()
{
    apply_action_logging();
    zub::pieces::install_localization("en", app_catalog());
    count_launch();
    install_window_menu_handler();
    register_lifecycle_logging();
    return root_piece(true);
}

namespace {

    // Installs the configuration's catalogs (the rows point into `localization`, which outlives the
    // installation) and records the layout direction of the negotiated locale.
    bool install_configured_localization(const zub::spec::AppConfig::Localization& localization)
    {
        std::vector<zub::localization::CatalogSource> table;
        table.reserve(localization.catalogs.size());
        for (const auto& [locale, source] : localization.catalogs)
            table.push_back({ locale, source });
        return zub::pieces::install_localization(localization.base_locale, table);
    }

}

Launch prepare_launch()
{
    register_lifecycle_logging();
    zub::spec::AppConfig config = app_config();
    zub::gtk::ToolkitContext toolkit = zub::gtk::ToolkitContext::build();
    {
        std::vector<std::string> locales = toolkit.system_locales();
        zub::localization::set_system_locales(locales);
    }
    if (!zub::core::nav_store_installed())
        zub::preferences::install_default_nav_store();
    if (config.localization)
        install_configured_localization(*config.localization);
    // Resolved once, in the locale negotiated just now.
    if (config.title_fn)
        config.title = config.title_fn();
    return Launch { std::move(toolkit), std::move(config) };
}

void start()
{
    Launch prepared = prepare_launch();
    // The automation agent, when the environment asks for one; it waits for the UI thread itself.
    zub::log::init_logging();
    zub::script::agent::start();
    install_picture_fixtures();
    zub::gtk::launch(std::move(prepared.toolkit), std::move(prepared.config),
        [](zub::core::NodeId window_root) { zub::pieces::build_piece(app_root(), window_root); });
}

}
