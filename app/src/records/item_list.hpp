#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <zub/reactive/result.hpp>

#include "model/item.hpp"

namespace vitrello {

// The content list as kept under the preference "app.items": a JSON array of items in list order
// (written by the store's items_json). Every element must be a whole item (id an unsigned 64-bit
// integer, name a string, done true or false); one bad element fails the list with the reader's
// message.
zub::Result<std::vector<Item>, std::string> read_item_list(std::string_view text);

}
