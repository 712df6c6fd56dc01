#include <zub/pieces/posted_bindings.hpp>

#include <unordered_map>
#include <utility>

#include <zub/core/lists/list_access.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/reactive/host.hpp>

namespace zub::pieces {

namespace {
    // The data rows of the list whose keys are among `keys`, in the keys' order; a key no row
    // has is left out. Without a key function a row's key is its number.
    std::vector<uint64_t> rows_with_keys(const zub::core::ListSpec& spec, const std::vector<uint64_t>& keys)
    {
        std::unordered_map<uint64_t, uint64_t> row_of;
        uint64_t count = spec.row_count ? spec.row_count() : 0;
        row_of.reserve(size_t(count));
        for (uint64_t row = 0; row < count; ++row)
            row_of.emplace(spec.row_key ? spec.row_key(row) : row, row); // the first row with a key
        std::vector<uint64_t> rows;
        rows.reserve(keys.size());
        for (uint64_t key : keys)
            if (auto found = row_of.find(key); found != row_of.end())
                rows.push_back(found->second);
        return rows;
    }
}

void bind_list_selection(NodeId list, std::function<std::vector<uint64_t>()> keys)
{
    bind<std::vector<uint64_t>>([keys = std::move(keys)] { return keys(); },
        [list](const std::vector<uint64_t>& selected) {
            zub::reactive::post_to_main([list, copy = selected] {
                std::shared_ptr<const zub::core::ListSpec> spec = zub::core::with_tree_list_info(list);
                if (!spec)
                    return; // removed, or no longer a mounted list
                zub::core::with_tree_list_select(list, rows_with_keys(*spec, copy));
            });
        });
}

void bind_focus(NodeId node, std::function<bool()> wanted, std::shared_ptr<const bool> focused)
{
    auto first_run = std::make_shared<bool>(true);
    bind<bool>([wanted = std::move(wanted)] { return wanted(); },
        [node, focused = std::move(focused), first_run](bool flag) {
            bool first = std::exchange(*first_run, false);
            if ((flag || !first) && *focused != flag)
                zub::reactive::post_to_main(
                    [node, flag] { zub::core::with_tree_call(&zub::core::NativeTree::focus, node, flag); });
        });
}

}
