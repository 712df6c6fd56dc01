#include <zub/core/navigation/deep_link.hpp>

#include <zub/core/navigation/navigation.hpp>
#include <zub/process/identity.hpp>
#include <zub/process/open_url.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/log.hpp>

namespace zub::core {

namespace {

    void link_arrived()
    {
        // Before the backend runs the link stays in the slot; the launch step opens it.
        if (!reactive::main_poster_installed())
            return;
        reactive::post_to_main([] {
            std::optional<std::string> link = process::pending_open_url();
            if (link && !link->empty())
                request_route(*link);
        });
    }

}

std::optional<std::string> pending_deep_link()
{
    if (std::optional<std::string> variable = process::env_nonempty("ZUB_DEEPLINK"))
        return variable;
    std::optional<std::string> platform = process::peek_open_url();
    if (platform && !platform->empty())
        return platform;
    return std::nullopt;
}

bool has_pending_deep_link() { return pending_deep_link().has_value(); }

void open_launch_deep_link()
{
    if (std::optional<std::string> link = pending_deep_link())
        if (!navigate(*link))
            log::warn("zub_core", "launch deep link {} did not match a route", *link);
    process::pending_open_url();
}

void watch_platform_links() { process::set_open_url_handler(&link_arrived); }

void deliver_deep_link(std::string_view route)
{
    watch_platform_links();
    process::deliver_open_url(route);
}

}
