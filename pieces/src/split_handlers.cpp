#include <algorithm>
#include <cmath>

#include <zub/pieces/leaf_bindings.hpp>
#include <zub/pieces/split_handlers.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

namespace {
    void write_if_moved(double fraction, const Binding<double>& model)
    {
        // A NaN position never reaches the model, and a model stuck at NaN takes the next number.
        if (std::isnan(fraction))
            return;
        double current = zub::reactive::untrack([&] { return model.get(); });
        if (std::isnan(current) || std::abs(current - fraction) > SPLIT_EPSILON)
            model.set(fraction);
    }
}

void apply_native_split_report(double x, std::optional<double>& reported, const Binding<double>& model)
{
    double fraction = clamp_fraction(x);
    reported = fraction;
    write_if_moved(fraction, model);
}

double divider_drag_fraction(double start, double translation, double extent, double min_pane)
{
    // The divider's own 9 units are not usable extent.
    double usable = extent - 9.0 > 1.0 ? extent - 9.0 : 1.0;
    double candidate = start + translation / usable;
    double lower = 0.0;
    double upper = 1.0;
    if (!(usable <= 2.0 * min_pane)) {
        lower = min_pane / usable;
        upper = 1.0 - min_pane / usable;
    }
    // A NaN minimum makes NaN bounds; fall back to the whole range rather than a NaN result.
    if (std::isnan(lower) || std::isnan(upper)) {
        lower = 0.0;
        upper = 1.0;
    }
    if (std::isnan(candidate))
        return candidate;
    return std::min(upper, std::max(lower, candidate));
}

}
