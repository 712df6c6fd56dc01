#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/signal.hpp>

// Element ids that follow reactive values: automation finds a node by an id made of a declared
// family, ':' and a value's text, and the id moves with the value.
namespace zub::pieces {

using zub::core::NodeId;

// "{family}:{value}" with every byte of the value outside A–Z, a–z, 0–9, '-', '.', '_' and '~'
// percent-encoded (upper-case hexadecimal); an integer value is written in decimal.
std::string keyed_element_id(std::string_view family, std::string_view value);
std::string keyed_element_id(std::string_view family, int64_t value);

// Keeps the element id of the node `node` carries its identity for (the node it is linked to, or
// itself) equal to `id`, computed tracked. The first run applies whatever it yields, even an empty
// text; later runs apply only an id that differs from the one applied last.
void bind_element_id(NodeId node, std::function<std::string()> id);

}
