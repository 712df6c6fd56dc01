#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <zub/reactive/signal.hpp>
#include <zub/spec/color.hpp>

namespace vitrello::pages::list {

// The colour of a list row's symbol: orange (232, 106, 60) when the row's value is exactly 100,
// slate (100, 116, 139) otherwise, both opaque. The value is read tracked, so a colour binding
// that calls the closure follows the value.
using RowTint = std::shared_ptr<const std::function<zub::spec::Color()>>;
RowTint row_tint(zub::reactive::Signal<int64_t> value);

}
