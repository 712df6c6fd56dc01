#include <zub/gtk/application/launch.hpp>

#include <gio/gio.h>

#include <zub/core/environment/identity.hpp>
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/motion/frame_clock.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/core/windows/lifecycle.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/gtk/application/application.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/process/fonts.hpp>
#include <zub/process/identity.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/glib_host.hpp>
#include <zub/reactive/log.hpp>

#include "mount.hpp"

namespace zub::gtk {

struct ToolkitContext::State {
    std::unique_ptr<GtkToolkit> toolkit;
    GResource* bundle { nullptr };
    ~State()
    {
        // The bundle stays registered for the whole process; only this reference goes.
        if (bundle)
            g_resource_unref(bundle);
    }
};

ToolkitContext::ToolkitContext(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}
ToolkitContext::ToolkitContext(ToolkitContext&&) noexcept = default;
ToolkitContext& ToolkitContext::operator=(ToolkitContext&&) noexcept = default;
ToolkitContext::~ToolkitContext() = default;

ToolkitContext ToolkitContext::build()
{
    auto state = std::make_unique<State>();
    if (std::optional<std::string> path = zub::process::env_text("ZUB_GRESOURCE")) {
        GError* error = nullptr;
        state->bundle = g_resource_load(path->c_str(), &error);
        if (state->bundle)
            g_resources_register(state->bundle);
        else
            g_clear_error(&error); // a bundle that does not load is left out
    }
    state->toolkit = std::make_unique<GtkToolkit>(build_renderer_registry(renderer_table()));
    return ToolkitContext(std::move(state));
}

std::vector<std::string> ToolkitContext::system_locales() const { return zub::spec::system_locales(); }

bool ToolkitContext::has_resource_bundle() const { return m_state && m_state->bundle; }

bool ToolkitContext::has_toolkit() const { return m_state && m_state->toolkit; }

std::unique_ptr<GtkToolkit> ToolkitContext::take_toolkit()
{
    return m_state ? std::move(m_state->toolkit) : nullptr;
}

zub::spec::AppConfig prepare_launch_config(zub::spec::AppConfig config)
{
    if (!config.name && !config.title.empty())
        config.name = config.title;
    if (std::optional<zub::core::WindowSize> size = zub::core::window_size_from_environment())
        config.size = { size->width, size->height };
    return config;
}

zub::core::WindowChromeOptions window_chrome_of(const zub::spec::AppConfig& config)
{
    zub::core::WindowChromeOptions chrome;
    chrome.title_bar_style = config.options[TITLE_BAR_STYLE_OPTION];
    chrome.background_style = config.options[BACKGROUND_STYLE_OPTION];
    chrome.decorated = config.options[DECORATED_OPTION] != 0;
    chrome.resizable = config.options[RESIZABLE_OPTION] != 0;
    if (config.min_size)
        chrome.min_size = zub::core::Size { config.min_size->first, config.min_size->second };
    return chrome;
}

namespace {

    zub::core::WindowConfig window_config_of(const zub::spec::AppConfig& config)
    {
        zub::core::WindowConfig window;
        window.title = config.title;
        window.name = config.name;
        window.version = config.version;
        window.width = config.size.first;
        window.height = config.size.second;
        window.frame_key = config.window_id;
        window.chrome = window_chrome_of(config);
        return window;
    }

}

void install_main_thread_hosts()
{
    zub::reactive::glib::install_host();
    zub::core::install_task_spawner();
    zub::reactive::glib::install_defer_hook(zub::core::defer_main_job);
    zub::core::install_frame_host(zub::core::tree_frame_host());
}

void launch(ToolkitContext toolkit, zub::spec::AppConfig config, RootBuilder root)
{
    zub::log::init_logging();
    zub::core::record_platform_name("linux-gtk");
    zub::core::record_toolkit_name("gtk");
    config = prepare_launch_config(std::move(config));
    zub::core::set_launch_config(window_config_of(config));
    zub::core::set_window_frames_folder(zub::process::config_dir());
    install_main_thread_hosts();
    if (zub::core::toolkit_name() != std::optional<std::string_view>("mock"))
        zub::core::register_exit_handler(&zub::core::process_exit_step);
    zub::core::record_app_identity(config.name.value_or(""), config.version);
    zub::core::lifecycle_transition(zub::core::LifecyclePhase::WillLaunch);

    zub::process::register_bundled_fonts();
    // The run's callback must be copyable; the context is handed over on the one mount.
    auto context = std::make_shared<ToolkitContext>(std::move(toolkit));
    auto mount = [context, root = std::move(root)](const MountRequest& request) {
        mount_main_window(request, context->take_toolkit(), root);
    };
    // Documents named on the command line reach the application once, through the mount's queue,
    // so GTK's argument list carries none of them.
    run_gtk_application(ApplicationConfig { config.title, config.size.first, config.size.second,
                            window_chrome_of(config), config.app_id, config.name },
        std::move(mount), {});
    zub::core::lifecycle_transition(zub::core::LifecyclePhase::DidExit);
}

}
