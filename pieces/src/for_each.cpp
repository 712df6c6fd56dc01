#include <unordered_map>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/for_each.hpp>

namespace zub::pieces::detail {

std::vector<std::optional<size_t>> match_children(const std::vector<KeyedChild>& old_children,
    const std::vector<uint64_t>& new_hashes, const std::function<bool(size_t, size_t)>& same_key)
{
    // The old children of each hash in their order, and how many at the front are taken already:
    // without collisions every match is the first one left.
    struct Bucket {
        std::vector<size_t> children;
        size_t front { 0 };
    };
    std::unordered_map<uint64_t, Bucket> buckets;
    buckets.reserve(old_children.size());
    for (size_t i = 0; i < old_children.size(); ++i)
        buckets[old_children[i].hash].children.push_back(i);
    std::vector<bool> taken(old_children.size(), false);
    std::vector<std::optional<size_t>> out(new_hashes.size());
    for (size_t at = 0; at < new_hashes.size(); ++at) {
        auto found = buckets.find(new_hashes[at]);
        if (found == buckets.end())
            continue;
        Bucket& bucket = found->second;
        while (bucket.front < bucket.children.size() && taken[bucket.children[bucket.front]])
            ++bucket.front;
        for (size_t i = bucket.front; i < bucket.children.size(); ++i) {
            size_t candidate = bucket.children[i];
            if (taken[candidate] || !same_key(candidate, at))
                continue;
            taken[candidate] = true;
            out[at] = candidate;
            break;
        }
    }
    return out;
}

NodeId append_keyed_holder(NodeId parent)
{
    core::LayoutTraits traits;
    traits.is_transparent = true;
    return core::append_new_layout_node(parent, std::make_shared<core::PlainContainerLayout>(), traits);
}

void finish_reconcile(NodeId holder, const std::vector<KeyedChild>& gone, std::vector<NodeId> order)
{
    // A gone child's effects and cleanups end before its nodes leave the tree.
    for (const KeyedChild& child : gone) {
        reactive::Scope::dispose(child.scope);
        core::with_tree_call(&core::NativeTree::remove_node, child.node);
    }
    core::with_tree_call(&core::NativeTree::set_children, holder, std::move(order));
}

}
