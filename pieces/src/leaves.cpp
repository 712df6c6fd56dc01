#include <algorithm>
#include <cmath>

#include <zub/core/environment/appearance.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/core/input/gesture.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/leaf_bindings.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/markdown.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/pango_markup.hpp>

namespace zub::pieces {

using zub::core::NativeTree;
using zub::core::PropsValue;
using zub::spec::TextRun;

namespace {
    constexpr std::string_view LOG_TARGET = "zub_pieces::leaves";

    // A leaf that its native widget measures.
    template <class Props>
    NodeId leaf_node(NodeId parent, std::string_view kind, Props props, zub::core::LayoutTraits traits = {})
    {
        return zub::core::append_new_text_node(parent, kind, PropsValue::make(std::move(props)), traits);
    }

    // A vertical divider measures as its native line turned on its side.
    class Sideways final : public zub::core::Layout {
    public:
        zub::core::Size measure(zub::core::LayoutHost& host, const std::vector<NodeId>&,
            const zub::core::SizeProposal& proposal) override
        {
            return host.measure_own_native({ proposal.height, proposal.width });
        }
        void place(zub::core::LayoutHost&, const std::vector<NodeId>&, const zub::core::Rect&) override { }
    };

    // The attributes of a gap between runs: only the label's own font, link and colours.
    zub::spec::TextAttributes gap_attributes(const zub::spec::TextAttributes& base)
    {
        zub::spec::TextAttributes gap;
        gap.font = base.font;
        gap.link = base.link;
        gap.foreground = base.foreground;
        gap.background = base.background;
        return gap;
    }

    std::vector<TextRun> fill_runs(
        const zub::spec::TextAttributes& base, std::vector<TextRun> runs, uint64_t length)
    {
        std::vector<TextRun> out;
        out.reserve(runs.size() * 2 + 1);
        const zub::spec::SharedAttributes gap = gap_attributes(base);
        uint64_t at = 0;
        for (TextRun& run : runs) {
            if (run.start > at)
                out.push_back({ gap, at, run.start });
            const zub::spec::TextAttributes& own = run.attributes;
            if ((!own.link && base.link) || (!own.foreground && base.foreground)
                || (!own.background && base.background)) {
                zub::spec::TextAttributes& filled = run.attributes.edit();
                if (!filled.link)
                    filled.link = base.link;
                if (!filled.foreground)
                    filled.foreground = base.foreground;
                if (!filled.background)
                    filled.background = base.background;
            }
            at = run.end;
            out.push_back(std::move(run));
        }
        if (at < length)
            out.push_back({ gap, at, length });
        return out;
    }

    // The backend's button style: a tint draws the tinted style, else the fixed style (3..8) counts
    // from the first plain style.
    zub::spec::ButtonStyle button_style(std::optional<zub::spec::Color> tint, uint8_t appearance)
    {
        if (tint)
            return zub::spec::ButtonStyle { 3, *tint };
        uint8_t role = appearance >= 3 && appearance <= 8 ? uint8_t(appearance - 3) : 0;
        return zub::spec::ButtonStyle { role, {} };
    }

    bool any_run_links(const std::vector<TextRun>& runs)
    {
        for (const TextRun& run : runs)
            if (run.attributes->link)
                return true;
        return false;
    }
}

zub::spec::StyledText styled_label_text(
    LabelStyle& style, const std::string& text, const std::vector<TextRun>& runs)
{
    zub::spec::StyledText out;
    if (style.markup) {
        // The caller's runs are checked against the source first: only valid ranges can be moved
        // onto the text without markup.
        std::optional<std::string> reason = zub::spec::validate_runs(text, runs);
        if (reason)
            zub::log::warn(LOG_TARGET, "label runs ignored: {}; the text renders unstyled", *reason);
        out = reason ? zub::spec::parse_inline_markdown(text, style.base.font)
                     : zub::spec::parse_inline_markdown(text, style.base.font, runs);
    } else {
        out.text = text;
        out.runs = runs;
    }
    if (std::optional<std::string> reason = zub::spec::validate_runs(out.text, out.runs)) {
        zub::log::warn(LOG_TARGET, "label runs ignored: {}; the text renders unstyled", *reason);
        out.runs.clear();
    }
    if (style.has_base_fill())
        out.runs = fill_runs(style.base, std::move(out.runs), out.text.size());
    style.last_text = text;
    style.last_display = out.text;
    return out;
}

Label&& Label::runs(std::vector<TextRun> runs) &&
{
    m_runs = std::move(runs);
    return std::move(*this);
}
Label&& Label::markup() &&
{
    m_markup = true;
    return std::move(*this);
}
Label&& Label::link(std::string target) &&
{
    m_link = std::move(target);
    return std::move(*this);
}
Label&& Label::on_link(std::function<void(const std::string&)> handler) &&
{
    m_link_handler = std::make_shared<const std::function<void(const std::string&)>>(std::move(handler));
    return std::move(*this);
}
Label&& Label::on_link(std::shared_ptr<const std::function<void(const std::string&)>> handler) &&
{
    m_link_handler = std::move(handler);
    return std::move(*this);
}
Label&& Label::on_select(std::function<void(const TextSelection&)> handler) &&
{
    m_select = std::move(handler);
    return std::move(*this);
}
Label&& Label::font(zub::spec::Font font) &&
{
    m_attributes.font = std::move(font);
    return std::move(*this);
}
Label&& Label::color(ValueSource<zub::spec::Color> color) &&
{
    m_color = std::move(color);
    return std::move(*this);
}
Label&& Label::scale(ValueSource<double> scale) &&
{
    m_scale = std::move(scale);
    return std::move(*this);
}
Label&& Label::line_limit(ValueSource<int32_t> lines) &&
{
    m_line_limit = std::move(lines);
    return std::move(*this);
}
Label&& Label::truncation(ValueSource<uint8_t> mode) &&
{
    m_truncation = std::move(mode);
    return std::move(*this);
}
Label&& Label::tracking(ValueSource<double> ems) &&
{
    m_tracking = std::move(ems);
    return std::move(*this);
}
Label&& Label::line_height(ValueSource<double> multiple) &&
{
    m_line_height = std::move(multiple);
    return std::move(*this);
}
Label&& Label::italic() &&
{
    m_attributes.italic = true;
    return std::move(*this);
}
Label&& Label::monospace() &&
{
    m_attributes.monospace = true;
    return std::move(*this);
}
Label&& Label::weight(zub::spec::FontWeight weight) &&
{
    m_attributes.weight = weight;
    return std::move(*this);
}
Label&& Label::dimmed() &&
{
    m_dimmed = true;
    return std::move(*this);
}
Label&& Label::alignment(uint8_t alignment) &&
{
    m_alignment = alignment;
    return std::move(*this);
}
Label&& Label::max_text_scale(double max) &&
{
    m_max_text_scale = max;
    return std::move(*this);
}
Label&& Label::no_wrap() &&
{
    m_wrap = false;
    return std::move(*this);
}
Label&& Label::text_style(const TextModifiers& modifiers) &&
{
    if (modifiers.color)
        m_color = ValueSource<zub::spec::Color>(*modifiers.color);
    if (modifiers.tracking)
        m_tracking = ValueSource<double>(*modifiers.tracking);
    if (modifiers.line_height)
        m_line_height = ValueSource<double>(*modifiers.line_height);
    if (modifiers.scale)
        m_scale = ValueSource<double>(*modifiers.scale);
    if (modifiers.max_text_scale)
        m_max_text_scale = modifiers.max_text_scale;
    if (modifiers.weight <= static_cast<uint8_t>(zub::spec::FontWeight::Black))
        m_attributes.weight = static_cast<zub::spec::FontWeight>(modifiers.weight);
    m_attributes.italic = m_attributes.italic || modifiers.italic;
    m_attributes.tabular_numerals = m_attributes.tabular_numerals || modifiers.tabular_numerals;
    m_attributes.monospace = m_attributes.monospace || modifiers.monospace;
    m_attributes.small_caps = m_attributes.small_caps || modifiers.small_caps;
    if (modifiers.dimmed)
        m_dimmed = true;
    if (modifiers.no_wrap)
        m_wrap = false;
    return std::move(*this);
}

NodeId Label::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Label");
    bool native_links = zub::core::with_tree([](NativeTree& tree) {
        return tree.native_support(zub::core::Cap::TextLinks);
    }) == zub::core::Support::Native;
    if (!m_link || native_links)
        return build_node(parent);
    // Without native links the whole label becomes a tap target drawn in the accent colour.
    LinkTarget target { std::move(*m_link), m_link_handler };
    m_link.reset();
    if (!m_color)
        m_color = ValueSource<zub::spec::Color>(zub::spec::Color::role(zub::spec::ColorRole::Accent));
    NodeId node = build_node(parent);
    zub::core::with_tree([&](NativeTree& tree) { tree.enable_gesture(node, zub::core::GestureKind::Tap); });
    on_native_event(node, [target = std::move(target)](const zub::core::NativeEvent& event) {
        if (event.kind == zub::core::EventKind::TapAt)
            follow_link(target);
    });
    return node;
}

NodeId Label::build_node(NodeId parent)
{
    auto style = std::make_shared<LabelStyle>();
    style->base = m_attributes;
    style->markup = m_markup;
    style->runs = m_runs;
    // The platform's enlargement for this text style only matters under a maximum; the binding
    // below reads it tracked, so a change of the platform setting rescales the label.
    auto system_scale
        = [tag = static_cast<uint8_t>(m_attributes.font.tag)] { return zub::core::text_scale_for(tag); };
    style->base.scale = label_scale(m_scale.evaluate_untracked(), m_max_text_scale,
        m_max_text_scale ? zub::reactive::untrack(system_scale) : 1.0);
    style->base.link = m_link;
    if (m_color)
        style->base.foreground = m_color->evaluate_untracked();
    std::string initial = m_text.evaluate_untracked();
    zub::spec::StyledText shown = styled_label_text(*style, initial, style->runs);

    zub::spec::LabelProps props;
    props.text = shown.text;
    props.alignment = m_alignment;
    props.dimmed = m_dimmed;
    props.selectable = bool(m_select);
    props.font = style->base;
    props.color = style->base.foreground;
    props.runs = std::move(shown.runs);
    props.max_lines = static_cast<uint32_t>(std::max(0, m_line_limit.evaluate_untracked()));
    props.truncation = m_truncation.evaluate_untracked();
    props.letter_spacing = m_tracking.evaluate_untracked();
    props.line_height = m_line_height.evaluate_untracked();
    props.link = m_link;
    props.wrap = m_wrap;
    bool links = m_link_handler || m_link || m_markup || any_run_links(props.runs);
    NodeId node = leaf_node(parent, "zub.label", std::move(props));

    if (links) {
        std::optional<LinkTarget> own;
        if (m_link)
            own = LinkTarget { *m_link, m_link_handler };
        install_label_links(node, std::move(own), m_link_handler);
    }
    if (m_select)
        install_label_selection(
            node, [style] { return style->last_display; }, std::move(m_select));

    bool styled = m_markup || style->has_base_fill();
    if (m_text.is_dynamic() && styled) {
        bind_seeded<std::string>(
            initial, [text = m_text] { return text.evaluate(); },
            [node, style](const std::string& text) {
                // The caller's runs are ranges of the text the label was built with: a new text
                // shows without them, and so do its later restyles.
                style->runs.clear();
                zub::core::with_tree_update_node_relayout(
                    node, zub::spec::LabelUpdate::styled_text(styled_label_text(*style, text, {})), true);
            });
    } else if (m_text.is_dynamic()) {
        bind_label_text(node, m_text, initial);
    }
    if (m_scale.is_dynamic() || m_max_text_scale) {
        std::shared_ptr<zub::spec::TextAttributes> base(style, &style->base);
        bind_label_scale(node, m_scale, m_max_text_scale, system_scale, base, [node, style] {
            zub::core::with_tree_update_node_relayout(node,
                zub::spec::LabelUpdate::styled_text(styled_label_text(*style, style->last_text, style->runs)),
                true);
        });
    }
    bind_label_line_settings(node, m_line_limit, m_truncation, m_tracking, m_line_height);
    if (m_color)
        bind_label_color(node, *m_color);
    return node;
}

Button&& Button::action(std::function<void()> action) &&
{
    m_action = std::make_shared<const std::function<void()>>(std::move(action));
    return std::move(*this);
}
Button&& Button::enabled(ValueSource<bool> enabled) &&
{
    m_enabled = std::move(enabled);
    return std::move(*this);
}
Button&& Button::pressed(ValueSource<bool> pressed) &&
{
    m_pressed = std::move(pressed);
    return std::move(*this);
}
Button&& Button::symbol(ValueSource<zub::spec::ButtonIcon> symbol) &&
{
    m_symbol = std::move(symbol);
    return std::move(*this);
}
Button&& Button::icon_only() &&
{
    m_icon_only = true;
    return std::move(*this);
}
Button&& Button::tint(ValueSource<zub::spec::Color> tint) &&
{
    m_tint = std::move(tint);
    return std::move(*this);
}
Button&& Button::appearance(uint8_t style) &&
{
    m_appearance = style;
    return std::move(*this);
}
Button&& Button::style() &&
{
    if (m_appearance != 8)
        m_appearance = 7;
    return std::move(*this);
}

NodeId Button::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Button");
    std::string title = m_title.evaluate_untracked();
    std::optional<zub::spec::ButtonIcon> symbol;
    if (m_symbol)
        symbol = m_symbol->evaluate_untracked();
    zub::spec::ButtonProps props;
    props.title = title;
    props.enabled = m_enabled.evaluate_untracked();
    props.selected = m_pressed.evaluate_untracked();
    props.style
        = button_style(m_tint ? std::optional(m_tint->evaluate_untracked()) : std::nullopt, m_appearance);
    props.icon = symbol;
    props.icon_only = m_icon_only;
    NodeId node = leaf_node(parent, "zub.button", std::move(props));

    bind_button_checked(node, m_pressed);
    if (m_tint)
        bind_button_tint(node, *m_tint);
    bind_button_enabled(node, m_enabled);
    if (m_action)
        install_button_activation(node, m_action, m_enabled);
    if (!m_symbol) {
        bind_button_title(node, m_title, std::move(title));
    } else if (m_title.is_dynamic() || m_symbol->is_dynamic()) {
        using Shown = std::pair<std::string, std::optional<zub::spec::ButtonIcon>>;
        // Named first: g++ 12 reports a copy made inside the call's argument list as possibly
        // uninitialised on its unwinding path.
        auto shown_now = [title_source = m_title, symbol_source = std::move(*m_symbol)] {
            return Shown { title_source.evaluate(), std::optional(symbol_source.evaluate()) };
        };
        bind_seeded<Shown>(Shown { std::move(title), std::move(symbol) }, std::move(shown_now),
            [node, icon_only = m_icon_only](const Shown& shown) {
                zub::core::with_tree_update_node_relayout(node,
                    zub::spec::ButtonUpdate::with_title_and_icon(shown.first, shown.second, icon_only), true);
            });
    }
    return node;
}

Progress Progress::determinate(ValueSource<double> value)
{
    Progress out;
    out.m_determinate = true;
    out.m_value = std::move(value);
    return out;
}

Progress Progress::indeterminate(ValueSource<bool> active)
{
    Progress out;
    out.m_determinate = false;
    out.m_active = std::move(active);
    return out;
}

NodeId Progress::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Progress");
    zub::spec::ProgressProps props;
    if (m_determinate)
        props.value = clamp_fraction(m_value.evaluate_untracked());
    props.spinning = m_active.evaluate_untracked();
    props.large = m_style != 0;
    NodeId node = leaf_node(parent, "zub.progress", props);
    if (m_determinate)
        bind_progress_fraction(node, m_value);
    else
        bind_progress_spinning(node, m_active);
    return node;
}

double unit_value(const ValueSource<double>& source)
{
    double value = source.evaluate();
    return std::isnan(value) ? 0.0 : clamp_fraction(value);
}

NodeId Divider::build(NodeId parent)
{
    zub::core::LayoutTraits traits;
    if (!m_vertical) {
        traits.expand_width = true;
        return leaf_node(parent, "zub.divider", zub::spec::DividerProps { 0 }, traits);
    }
    traits.expand_height = true;
    PropsValue props = PropsValue::make(zub::spec::DividerProps { 1 });
    zub::core::NewNode node;
    node.kind = "zub.divider";
    node.props = &props;
    node.layout = std::make_shared<Sideways>();
    node.traits = traits;
    node.create_native = true;
    return zub::core::append_new_node(parent, std::move(node));
}

NodeId Spacer::build(NodeId parent)
{
    zub::core::LayoutTraits traits;
    traits.is_spacer = true;
    return zub::core::append_new_layout_node(
        parent, std::make_shared<zub::core::PlainContainerLayout>(), traits);
}

void open_link(const std::string& target) { follow_link(LinkTarget { target, nullptr }); }

}
