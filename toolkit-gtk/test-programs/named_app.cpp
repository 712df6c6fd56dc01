// A small application for the tests that start several at once: its window is titled and the
// application named by the first argument, and nothing else is configured (no own id, and the
// tests leave ZUB_APP_ID unset), as an application built on the framework would start.

#include <csignal>
#include <cstdio>
#include <string>

#include <zub/gtk/application/launch.hpp>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <application name>\n", argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    zub::spec::AppConfig config = zub::spec::AppConfig::make_default();
    config.title = argv[1];
    config.name = std::string(argv[1]);
    config.size = { 320, 200 };
    zub::gtk::launch(zub::gtk::ToolkitContext::build(), std::move(config), [](zub::core::NodeId) {});
    return 0;
}
