#include <cmath>

#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/leaf_bindings.hpp>
#include <zub/pieces/text_binding.hpp>

namespace zub::pieces {

double clamp_fraction(double value)
{
    if (value < 0.0)
        return 0.0;
    if (value > 1.0)
        return 1.0;
    return value; // NaN compares false both ways and stays NaN
}

void bind_progress_fraction(NodeId node, const ValueSource<double>& fraction)
{
    if (!fraction.is_dynamic())
        return;
    double initial = clamp_fraction(fraction.evaluate_untracked());
    bind_seeded<double>(
        initial, [fraction] { return clamp_fraction(fraction.evaluate()); },
        [node](double value) {
            zub::core::with_tree_update_node(node, zub::spec::ProgressUpdate::with_fraction(value));
        });
}

void bind_progress_spinning(NodeId node, const ValueSource<bool>& spinning)
{
    if (!spinning.is_dynamic())
        return;
    bind_seeded<bool>(
        spinning.evaluate_untracked(), [spinning] { return spinning.evaluate(); },
        [node](bool on) {
            zub::core::with_tree_update_node(node, zub::spec::ProgressUpdate::with_spinning(on));
        });
}

void bind_label_color(NodeId node, const ValueSource<zub::spec::Color>& color)
{
    if (!color.is_dynamic())
        return;
    bind<zub::spec::Color>([color] { return color.evaluate(); },
        [node](const zub::spec::Color& c) {
            zub::core::with_tree_update_node(node, zub::spec::LabelUpdate::color(c));
        });
}

void bind_label_text(NodeId node, const TextSource& text, std::string initial)
{
    bind_text(text, node, std::move(initial), true,
        [](const std::string& t) { return zub::spec::LabelUpdate::text(t); });
}

void bind_label_line_settings(NodeId node, const ValueSource<int32_t>& line_limit,
    const ValueSource<uint8_t>& truncation, const ValueSource<double>& tracking,
    const ValueSource<double>& line_height)
{
    if (!line_limit.is_dynamic() && !truncation.is_dynamic() && !tracking.is_dynamic()
        && !line_height.is_dynamic())
        return;
    auto compute = [=] {
        zub::spec::LineSettings s;
        s.line_limit = line_limit.evaluate();
        s.truncation = truncation.evaluate();
        s.tracking = tracking.evaluate();
        s.line_height = line_height.evaluate();
        return s;
    };
    zub::spec::LineSettings initial = zub::reactive::untrack(compute);
    bind_seeded<zub::spec::LineSettings>(initial, compute, [node](const zub::spec::LineSettings& s) {
        zub::core::with_tree_update_node_relayout(node, zub::spec::LabelUpdate::line_settings(s), true);
    });
}

double label_scale(double requested, std::optional<double> max, double system_scale)
{
    double scale = std::isfinite(requested) && requested > 0.0 ? requested : 1.0;
    if (max && system_scale > *max)
        scale = scale * *max / system_scale;
    return scale;
}

void bind_label_scale(NodeId node, const ValueSource<double>& scale, std::optional<double> max,
    std::function<double()> system_scale, std::shared_ptr<zub::spec::TextAttributes> base,
    std::function<void()> after_font)
{
    if (!scale.is_dynamic() && !max)
        return;
    auto compute = [scale, max, system_scale] {
        return label_scale(scale.evaluate(), max, max ? system_scale() : 1.0);
    };
    double initial = zub::reactive::untrack(compute);
    bind_seeded<double>(initial, compute, [node, base, after_font = std::move(after_font)](double value) {
        base->scale = value;
        zub::core::with_tree_update_node_relayout(node, zub::spec::LabelUpdate::font(*base), true);
        if (after_font)
            after_font();
    });
}

void bind_button_title(NodeId node, const TextSource& title, std::string initial)
{
    bind_text(title, node, std::move(initial), true,
        [](const std::string& t) { return zub::spec::ButtonUpdate::with_title(t); });
}

void bind_button_tint(NodeId node, const ValueSource<zub::spec::Color>& tint)
{
    if (!tint.is_dynamic())
        return;
    bind<zub::spec::Color>([tint] { return tint.evaluate(); },
        [node](const zub::spec::Color& c) {
            zub::core::with_tree_update_node(node, zub::spec::ButtonUpdate::with_tint(c));
        });
}

void bind_button_enabled(NodeId node, const ValueSource<bool>& enabled)
{
    if (!enabled.is_dynamic())
        return;
    bind<bool>([enabled] { return enabled.evaluate(); },
        [node](bool on) { zub::core::with_tree_update_node(node, zub::spec::ButtonUpdate::enabled(on)); });
}

void bind_button_checked(NodeId node, const ValueSource<bool>& checked)
{
    if (!checked.is_dynamic())
        return;
    bind<bool>([checked] { return checked.evaluate(); },
        [node](bool on) { zub::core::with_tree_update_node(node, zub::spec::ButtonUpdate::checked(on)); });
}

}
