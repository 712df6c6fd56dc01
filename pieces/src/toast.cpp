#include <zub/pieces/toast.hpp>

#include <zub/core/tree/accessors.hpp>
#include <zub/core/windows/windows.hpp>

namespace zub::pieces {

void show_toast(TextArg message)
{
    std::string text = message.source.get_untracked();
    message.source = TextSource(std::string());
    if (text.empty())
        return;
    std::optional<zub::core::NodeId> window = zub::core::WindowRegistry::current();
    zub::core::with_tree(
        [&](zub::core::NativeTree& tree) { tree.show_toast(window.value_or(tree.root()), text); });
}

}
