#pragma once

#include <string>
#include <string_view>

namespace zub::persistence {

// The lower-casing behind the SQL function zub_fold and the needles of case-insensitive queries:
// ill-formed UTF-8 becomes U+FFFD, then Unicode's default full lowercase mapping (İ → i̇, final
// sigma by context), with no case folding, normalisation or tailoring.
std::string fold_lower(std::string_view utf8);

}
