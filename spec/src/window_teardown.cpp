#include <zub/spec/window_teardown.hpp>

#include <vector>

namespace zub::spec {

namespace {
    thread_local std::vector<std::shared_ptr<const WindowTeardownHook>> t_hooks;
}

void register_window_teardown_hook(WindowTeardownHook hook)
{
    t_hooks.push_back(std::make_shared<const WindowTeardownHook>(std::move(hook)));
}

void notify_window_teardown(NativeWindow window)
{
    std::vector<std::shared_ptr<const WindowTeardownHook>> copy = t_hooks;
    for (auto& hook : copy) {
        if (*hook)
            (*hook)(window);
        hook.reset();
    }
}

}
