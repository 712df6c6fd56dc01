#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/spec/color.hpp>
#include <zub/spec/node_updates.hpp>

// The property bindings of labels, buttons and progress bars, created by their builders right
// after the node. Each binds only a dynamic source: a fixed value is already in the node's props.
namespace zub::pieces {

using zub::core::NodeId;

// [0, 1]; below 0 gives 0, above 1 gives 1, NaN stays NaN.
double clamp_fraction(double value);

// Progress: `last` is seeded with the clamped initial fraction the node was created with, so the
// build itself sends nothing.
void bind_progress_fraction(NodeId node, const ValueSource<double>& fraction);
void bind_progress_spinning(NodeId node, const ValueSource<bool>& spinning);

// Label colour: the node is created without it, so the first run always sends it.
void bind_label_color(NodeId node, const ValueSource<zub::spec::Color>& color);
// Label text shown without styling; seeded with the initial text.
void bind_label_text(NodeId node, const TextSource& text, std::string initial);
// The four line settings in one binding, seeded with their initial values.
void bind_label_line_settings(NodeId node, const ValueSource<int32_t>& line_limit,
    const ValueSource<uint8_t>& truncation, const ValueSource<double>& tracking,
    const ValueSource<double>& line_height);

// The scale a label is drawn at: a requested scale that is not a finite number above zero is
// 1.0; with a maximum text scale `max`, a system scale above it is compensated so that the text
// never grows past `max`.
double label_scale(double requested, std::optional<double> max, double system_scale);
// Scale binding, seeded with the initial scale: sends the base attributes with the new scale,
// then calls `after_font` (a label restyles its text there). `system_scale` is the tracked system
// text scale (1.0 where none is known).
void bind_label_scale(NodeId node, const ValueSource<double>& scale, std::optional<double> max,
    std::function<double()> system_scale, std::shared_ptr<zub::spec::TextAttributes> base,
    std::function<void()> after_font = nullptr);

void bind_button_title(NodeId node, const TextSource& title, std::string initial);
void bind_button_tint(NodeId node, const ValueSource<zub::spec::Color>& tint);
// Enabled and checked start from "neither flag", so each sends once during the build.
void bind_button_enabled(NodeId node, const ValueSource<bool>& enabled);
void bind_button_checked(NodeId node, const ValueSource<bool>& checked);

}
