#include <zub/pieces/pull_refresh.hpp>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_handler.hpp>

namespace zub::pieces {

using zub::core::EventKind;
using zub::core::NativeEvent;

void install_pull_refresh(NodeId node, zub::reactive::Signal<bool> refreshing, RefreshAction action)
{
    zub::core::on_node_event(node, [refreshing, action](const NativeEvent& event) {
        bool start = false;
        if (event.kind == EventKind::Named)
            start = true;
        else if (event.kind == EventKind::Toggled) {
            const auto* flag = event.as<zub::core::payload::Byte>();
            if (!flag)
                return;
            if (flag->value == 0) {
                refreshing.set(false);
                return;
            }
            start = true;
        }
        if (!start || refreshing.get_untracked())
            return;
        refreshing.set(true);
        if (action && *action)
            (*action)();
    });
}

}
