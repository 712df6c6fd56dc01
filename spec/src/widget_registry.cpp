#include <zub/reactive/panic.hpp>
#include <zub/spec/widget_registry.hpp>

#include <vector>

namespace zub::spec {

namespace {
    struct HookList {
        int borrow { 0 };
        std::vector<std::shared_ptr<ForgetHook>> hooks;
    };
    thread_local bool t_list_destroyed = false;
    struct HookListHolder {
        HookList list;
        ~HookListHolder() { t_list_destroyed = true; }
    };
    HookList& hook_list()
    {
        if (t_list_destroyed)
            zub::panic("the thread's widget registries are gone");
        thread_local HookListHolder holder;
        return holder.list;
    }
}

namespace detail {
    void registry_borrowed() { zub::panic("already borrowed"); }
}

void enrol_forget_hook(std::shared_ptr<ForgetHook> hook)
{
    HookList& list = hook_list();
    detail::ExclusiveBorrow borrow(list.borrow);
    list.hooks.push_back(std::move(hook));
}

bool forget_hooks_alive() { return !t_list_destroyed; }

void forget_widget(WidgetKey key)
{
    std::vector<std::shared_ptr<ForgetHook>> copy;
    {
        HookList& list = hook_list();
        detail::SharedBorrow borrow(list.borrow);
        copy = list.hooks;
    }
    for (auto& hook : copy)
        hook->forget(key);
}

}
