#pragma once

#include <span>
#include <string>
#include <string_view>

#include <zub/core/automation/element_ids.hpp>
#include <zub/reactive/result.hpp>

namespace zub::script {

// Resolves an element key against the element-id catalog: the declared id of a static family, or
// the id of a keyed family, ":" and the key in its one canonical percent-encoding (unreserved
// bytes A-Z a-z 0-9 - . _ ~ as themselves, every other byte as "%" and two upper-case hexadecimal
// digits). A "::" never separates, so "zub::search" is an id without a key. Returns the catalog
// entry of the family, or the first fault: "undeclared element ID {id}", "element ID {key} has
// wrong static/keyed shape", "noncanonical element key; use percent-encoded UTF-8", "element key
// escapes require uppercase hexadecimal", "unnecessary element key escape" or "element key is not
// UTF-8".
zub::Result<const zub::core::ElementCatalogEntry*, std::string> parse_element_key(
    std::span<const zub::core::ElementCatalogEntry> catalog, std::string_view key);

}
