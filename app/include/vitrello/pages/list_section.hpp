#pragma once

#include <cstdint>

#include <zub/core/tree/node_id.hpp>
#include <zub/reactive/signal.hpp>

namespace vitrello::pages::list {

// The list page groups its items in sections of 25: the number of the first item of the section
// that holds item `item` (items count from 1; item 0 falls in the first section).
int64_t section_first_item(int64_t item);

// The section header's element id, "list_section:{first item}", following `item`.
void bind_section_element_id(zub::core::NodeId node, zub::reactive::Signal<int64_t> item);

}
