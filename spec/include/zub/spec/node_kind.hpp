#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zub::spec {

// The built-in node kinds, "zub.container" (0) to "zub.list_item" (24).
struct NodeKind {
    static constexpr size_t COUNT = 25;

    // The kind's index, or none for any other name (native-control kinds included).
    static std::optional<uint8_t> from_name(std::string_view name);
    // The name of a built-in kind.
    static std::string_view name(uint8_t index);
    // Whether the backend asks the node's widget for a text baseline: the text-bearing kinds and
    // every kind outside the table.
    static bool has_text_baseline(std::string_view name);
};

}
