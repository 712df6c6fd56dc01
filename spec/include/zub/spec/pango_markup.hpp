#pragma once

#include <zub/spec/styled_text.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zub::spec {

// The message for the first malformed run (out of order, past the text, inverted, or splitting a
// character), or none when every run is well formed.
std::optional<std::string> validate_runs(std::string_view text, const std::vector<TextRun>& runs);

// Pango markup of a label's text and runs; a text-style run's size is scaled from `base_size`
// points. Runs that cannot be used are written unstyled.
std::string runs_to_pango_markup(std::string_view text, const std::vector<TextRun>& runs, double base_size);

}
