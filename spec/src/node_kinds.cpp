#include <zub/spec/node_kinds.hpp>

#include <array>
#include <utility>

namespace zub::spec {

namespace {
    template <class T> const std::type_info* type_of()
    {
        if constexpr (std::is_void_v<T>)
            return nullptr;
        else
            return &typeid(T);
    }

    template <size_t... I> std::array<KindDescriptor, sizeof...(I)> make_table(std::index_sequence<I...>)
    {
        return { KindDescriptor { NodeKind(I), zub::core::node_kind_name(NodeKind(I)),
            type_of<typename KindRecords<NodeKind(I)>::Props>(),
            type_of<typename KindRecords<NodeKind(I)>::Update>(), KindRecords<NodeKind(I)>::layout }... };
    }

    const std::array<KindDescriptor, zub::core::NODE_KIND_COUNT>& table()
    {
        static const auto descriptors = make_table(std::make_index_sequence<zub::core::NODE_KIND_COUNT>());
        return descriptors;
    }
}

std::span<const KindDescriptor> kind_descriptors() { return table(); }

const KindDescriptor* kind_descriptor(NodeKind kind)
{
    size_t index = size_t(kind);
    return index < table().size() ? &table()[index] : nullptr;
}

KindLayout kind_layout(std::string_view name)
{
    if (const KindDescriptor* descriptor = kind_descriptor(zub::core::node_kind_of(name)))
        return descriptor->layout;
    return KindLayout { true };
}

}
