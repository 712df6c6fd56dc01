#include <zub/core/windows/cover_hold.hpp>

#include <optional>

#include <zub/reactive/scope.hpp>

namespace zub::core {

zub::reactive::Signal<bool> cover_hold_flag()
{
    thread_local std::optional<zub::reactive::Signal<bool>> flag;
    // A flag left behind by a reset of the reactive runtime is made again.
    if (!flag || !flag->try_get_untracked())
        flag = zub::reactive::Signal<bool>::create_in(false, zub::reactive::root_scope());
    return *flag;
}

}
