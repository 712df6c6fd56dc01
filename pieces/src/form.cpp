#include <zub/pieces/form.hpp>

#include <cmath>

#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

using zub::core::LayoutHost;
using zub::core::NativeTree;
using zub::core::Rect;
using zub::core::Size;
using zub::core::SizeProposal;

namespace {
    // The larger of two lengths, a NaN operand counting as absent.
    double larger(double a, double b)
    {
        if (std::isnan(a))
            return b;
        if (std::isnan(b))
            return a;
        return a > b ? a : b;
    }

    double room_beside(double width, double column) { return larger(width - column - FORM_LABEL_GAP, 0.0); }

    // Whether a control `needed` wide stands beside a label in `room`.
    bool fits(double needed, double room) { return !(needed > room + FORM_FIT_TOLERANCE); }

    // The extent of label and control with their baselines lined up, when both have one.
    struct RowHeights {
        double height;
        std::optional<double> baseline;
    };
    RowHeights row_heights(LayoutHost& host, NodeId label, Size l, NodeId control, Size c)
    {
        RowHeights out { larger(l.height, c.height), std::nullopt };
        std::optional<double> lb = host.child_baseline(label, l.width, l.height);
        std::optional<double> cb = host.child_baseline(control, c.width, c.height);
        if (lb && cb) {
            double top = larger(*lb, *cb);
            out.baseline = top;
            out.height = larger(out.height, top + larger(l.height - *lb, c.height - *cb));
        }
        return out;
    }

    void set_accessible_label(NodeId control, std::string text)
    {
        zub::core::AccessibilityProps update;
        update.label = std::move(text);
        zub::core::with_tree_call(&NativeTree::set_accessibility, control, std::move(update));
    }
}

double FormRowLayout::column_for(double label_width)
{
    if (!m_column)
        return label_width;
    double column = larger(label_width, m_column->width);
    if (label_width > m_column->width)
        m_column->width = label_width;
    return column;
}

Size FormRowLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    if (children.size() < 2)
        return Size {};
    NodeId label = children[0];
    NodeId control = children[1];
    Size l = host.measure_child(label, {});
    if (proposal.width) {
        double room = room_beside(*proposal.width, l.width);
        Size trial = host.measure_child(control, { room, std::nullopt });
        if (!fits(trial.width, room)) {
            Size stacked = host.measure_child(control, { *proposal.width, std::nullopt });
            return Size { *proposal.width, l.height + FORM_STACK_GAP + stacked.height };
        }
    }
    double column = column_for(l.width);
    SizeProposal for_control;
    if (proposal.width)
        for_control.width = room_beside(*proposal.width, column);
    Size c = host.measure_child(control, for_control);
    double width = column + FORM_LABEL_GAP + c.width;
    if (proposal.width && *proposal.width > width)
        width = *proposal.width;
    return Size { width, row_heights(host, label, l, control, c).height };
}

void FormRowLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.size() < 2)
        return;
    NodeId label = children[0];
    NodeId control = children[1];
    double width = bounds.width;
    Size l = host.measure_child(label, {});
    double trial_room = room_beside(width, l.width);
    Size trial = host.measure_child(control, { trial_room, std::nullopt });
    bool expands = host.child_traits(control).expand_width;
    if (!fits(trial.width, trial_room)) {
        Size c = host.measure_child(control, { width, std::nullopt });
        host.place_child(label, Rect { 0.0, 0.0, std::min(l.width, width), l.height });
        host.place_child(control,
            Rect { 0.0, l.height + FORM_STACK_GAP, expands ? width : std::min(c.width, width), c.height });
        return;
    }
    double column = column_for(l.width);
    double room = room_beside(width, column);
    Size c = host.measure_child(control, { room, std::nullopt });
    double label_top = 0.0;
    double control_top = 0.0;
    std::optional<double> lb = host.child_baseline(label, l.width, l.height);
    std::optional<double> cb = host.child_baseline(control, c.width, c.height);
    if (lb && cb) {
        double top = larger(*lb, *cb);
        double below = larger(l.height - *lb, c.height - *cb);
        double extra = larger((bounds.height - (top + below)) * 0.5, 0.0);
        label_top = top - *lb + extra;
        control_top = top - *cb + extra;
    } else {
        label_top = larger((bounds.height - l.height) * 0.5, 0.0);
        control_top = larger((bounds.height - c.height) * 0.5, 0.0);
    }
    host.place_child(label, Rect { larger(column - l.width, 0.0), label_top, l.width, l.height });
    host.place_child(control,
        Rect { column + FORM_LABEL_GAP, control_top, expands ? room : std::min(c.width, room), c.height });
}

std::optional<double> FormRowLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double)
{
    if (children.size() < 2)
        return std::nullopt;
    NodeId label = children[0];
    NodeId control = children[1];
    Size l = host.measure_child(label, {});
    double trial_room = room_beside(width, l.width);
    Size trial = host.measure_child(control, { trial_room, std::nullopt });
    if (!fits(trial.width, trial_room))
        return host.child_baseline(label, l.width, l.height);
    double column = column_for(l.width);
    Size c = host.measure_child(control, { room_beside(width, column), std::nullopt });
    return row_heights(host, label, l, control, c).baseline;
}

Size FullWidthLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    if (children.empty())
        return Size { proposal.width ? larger(*proposal.width, 0.0) : 0.0, 0.0 };
    Size first = host.measure_child(children[0], { proposal.width, std::nullopt });
    if (proposal.width)
        first.width = std::isnan(first.width) ? *proposal.width : larger(first.width, *proposal.width);
    return first;
}

void FullWidthLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    Size first = host.measure_child(children[0], { bounds.width, std::nullopt });
    host.place_child(children[0], Rect { 0.0, 0.0, bounds.width, first.height });
}

NodeId build_form_content(zub::reactive::ScopeKey scope, std::vector<BoxedPiece> content, NodeId parent)
{
    return zub::reactive::with_scope(scope, [&] {
        return column_of(std::move(content))
            .spacing(FORM_SPACING)
            .alignment(CrossAlignment::Start)
            .build(parent);
    });
}

NodeId Form::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Form");
    auto column = std::make_shared<LabelColumn>();
    zub::reactive::ScopeKey scope = zub::reactive::Scope::new_child();
    zub::reactive::Scope::provide<LabelColumnRef>(scope, std::move(column));
    return build_form_content(scope, std::move(m_content), parent);
}

NodeId mount_page(BoxedPiece page, NodeId parent)
{
    zub::reactive::ScopeKey scope = zub::reactive::Scope::new_child();
    zub::reactive::Scope::provide<LabelColumnRef>(scope, std::make_shared<LabelColumn>());
    return build_in_scope(scope, std::move(page), parent);
}

NodeId FormRow::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("FormRow");
    std::optional<LabelColumnRef> column
        = zub::reactive::Scope::lookup<LabelColumnRef>(zub::reactive::current_scope());
    // The row takes the whole width its parent offers.
    zub::core::LayoutTraits traits;
    traits.expand_width = true;
    NodeId row = zub::core::append_new_layout_node(
        parent, std::make_shared<FormRowLayout>(column.value_or(nullptr)), traits);
    TextSource text = m_label;
    label(std::move(m_label)).build(row);
    NodeId control = build_piece(std::move(m_control), row);
    link_label(control, text);
    return row;
}

NodeId FormSection::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("FormSection");
    if (!m_header && !m_footer)
        return Card(std::move(m_rows)).build(parent);
    std::vector<BoxedPiece> parts;
    if (m_header)
        parts.push_back(
            boxed(label(std::move(*m_header)).font(zub::spec::Font::style(zub::spec::Font::Footnote))));
    parts.push_back(boxed(Card(std::move(m_rows))));
    if (m_footer)
        parts.push_back(boxed(Decorated(
            label(std::move(*m_footer)).font(zub::spec::Font::style(zub::spec::Font::Footnote)).dimmed())
                                  .padding(EdgeInsets { 0.0, FORM_FOOTER_INSET, 0.0, FORM_FOOTER_INSET })));
    return column_of(std::move(parts))
        .spacing(FORM_SECTION_SPACING)
        .alignment(CrossAlignment::Start)
        .build(parent);
}

void link_label(NodeId control, const TextSource& label)
{
    std::optional<zub::core::AccessibilityProps> current
        = zub::core::with_tree_call(&NativeTree::a11y_info, control);
    if (current && current->label)
        return;
    std::string text = label.evaluate_untracked();
    set_accessible_label(control, text);
    if (!label.is_dynamic())
        return;
    bind_seeded<std::string>(
        std::move(text), [label] { return label.evaluate(); },
        [control](const std::string& value) { set_accessible_label(control, value); });
}

}
