#include <zub/pieces/element_id_binding.hpp>

#include <string>
#include <utility>

#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/pieces/binding.hpp>

namespace zub::pieces {

namespace {
    bool unreserved(unsigned char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
    }
}

std::string keyed_element_id(std::string_view family, std::string_view value)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string id;
    id.reserve(family.size() + 1 + value.size());
    id.append(family);
    id.push_back(':');
    for (char ch : value) {
        auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            id.push_back(ch);
        } else {
            id.push_back('%');
            id.push_back(HEX[c >> 4]);
            id.push_back(HEX[c & 0xF]);
        }
    }
    return id;
}

std::string keyed_element_id(std::string_view family, int64_t value)
{
    return keyed_element_id(family, std::to_string(value));
}

void bind_element_id(NodeId node, std::function<std::string()> id)
{
    bind<std::string>([id = std::move(id)] { return id(); },
        [node](const std::string& text) {
            zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { tree.set_element_id(tree.resolve_link(node), text); });
        });
}

}
