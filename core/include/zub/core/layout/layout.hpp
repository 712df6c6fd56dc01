#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <zub/core/layout/layout_protocol.hpp>

// Helpers every built-in layout shares: alignment factors, flattening of transparent groups and the
// numeric conventions (NaN-ignoring maxima, free space clamped at 0, saturating counts).
namespace zub::core {

inline constexpr uint8_t no_alignment = 255;

// Horizontal and vertical placement factors of an alignment index 3 × vertical + horizontal; an index
// above 8 counts as 0 (leading, top).
double horizontal_factor(uint8_t alignment);
double vertical_factor(uint8_t alignment);

// The child list with every transparent group replaced by its own flattened children, depth first.
// A group that contains itself (directly or further down) is visited only once.
std::vector<NodeId> flatten_children(LayoutHost& host, const std::vector<NodeId>& children);

// As flatten_children, but a transparent group that keeps an empty cell and has no children stays.
std::vector<NodeId> flatten_grid_cells(LayoutHost& host, const std::vector<NodeId>& children);

// The larger of two sizes, ignoring NaN: with one NaN operand the other is the result.
inline double max_length(double a, double b) { return std::fmax(a, b); }
inline double min_length(double a, double b) { return std::fmin(a, b); }
// Free space: negative and NaN become 0.
inline double free_space(double x) { return std::fmax(x, 0.0); }
// The weight a flexible child shares by: not greater than 0, or NaN, counts as 1.
inline double effective_weight(double weight) { return weight > 0 ? weight : 1.0; }

// A float turned into a count: truncated toward zero, negative and NaN give 0, too large saturates.
uint64_t count_from_length(double value);

}
