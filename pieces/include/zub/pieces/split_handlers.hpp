#pragma once

#include <optional>

#include <zub/pieces/value_source.hpp>

// What a split view's handlers do with a reported divider position.
namespace zub::pieces {

// The model is written only when the new fraction differs from it by more than this.
inline constexpr double SPLIT_EPSILON = 1e-6;

// The native split reported fraction `x`: clamped to [0, 1] (NaN stays NaN), stored as reported,
// and written to the model unless it already holds it within the epsilon.
void apply_native_split_report(double x, std::optional<double>& reported, const Binding<double>& model);

// The divider of the layout form was dragged by `translation` along the split's axis from the
// fraction `start`, in a view `extent` long whose panes are at least `min_pane` long: the new
// fraction, kept inside the bounds the minimum allows (a NaN candidate stays NaN).
double divider_drag_fraction(double start, double translation, double extent, double min_pane);

}
