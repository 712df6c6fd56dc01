#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/text.hpp>
#include <zub/pieces/value_source.hpp>

// Forms: labelled rows whose labels share one column. A form provides the column to everything
// built inside it through its own scope; each form row finds the nearest one, widens it to its
// label and puts its control a fixed gap after it. A row whose control does not fit beside the
// label stacks the control under it.
namespace zub::pieces {

// The width the rows of one form give their labels. It only grows.
struct LabelColumn {
    double width { 0.0 };
};
using LabelColumnRef = std::shared_ptr<LabelColumn>;

// Between the label column and the control, below a stacked label, and the slack a control may
// need beyond the room it is given and still count as fitting.
inline constexpr double FORM_LABEL_GAP = 12.0;
inline constexpr double FORM_STACK_GAP = 6.0;
inline constexpr double FORM_FIT_TOLERANCE = 0.5;
// Between consecutive children of a form's column.
inline constexpr double FORM_SPACING = 16.0;

// A label (child 0) beside a control (child 1), aligned on the shared column when there is one.
class FormRowLayout final : public zub::core::Layout {
public:
    explicit FormRowLayout(LabelColumnRef column = nullptr)
        : m_column(std::move(column))
    {
    }
    zub::core::Size measure(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
        const zub::core::SizeProposal& proposal) override;
    void place(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
        const zub::core::Rect& bounds) override;
    std::optional<double> baseline(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
        double width, double height) override;

private:
    // The label column for a label `label_width` wide: raises the shared width to it.
    double column_for(double label_width);

    LabelColumnRef m_column;
};

// Stretches the first child to the container's width at the height it asks for there.
class FullWidthLayout final : public zub::core::Layout {
public:
    zub::core::Size measure(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
        const zub::core::SizeProposal& proposal) override;
    void place(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
        const zub::core::Rect& bounds) override;
};

// The rows of a form, one under another 16 apart, all built with the form's own scope current,
// so that the rows inside find the form's label column and what the content creates is owned by
// that scope. The form's node is its column ("zub.container").
class Form final : public Piece {
public:
    explicit Form(std::vector<BoxedPiece> content)
        : m_content(std::move(content))
    {
    }
    NodeId build(NodeId parent) override;

private:
    std::vector<BoxedPiece> m_content;
    bool m_built { false };
};

template <class... P> Form form(P&&... pieces) { return Form(children(std::forward<P>(pieces)...)); }

// Builds the form's content column under `parent` with `scope` current: the second half of a
// form's build, once the scope holds the label column.
NodeId build_form_content(zub::reactive::ScopeKey scope, std::vector<BoxedPiece> content, NodeId parent);

// Builds a page's content in a new child scope of the current one that holds a fresh label
// column, so the form rows anywhere on the page line up on one column. What the page creates
// belongs to that scope, which goes with the scope current at the mount.
NodeId mount_page(BoxedPiece page, NodeId parent);

// A label beside its control; the control is named for assistive technology by the label.
class FormRow final : public Piece {
public:
    FormRow(TextArg label, BoxedPiece control)
        : m_label(std::move(label.source))
        , m_control(std::move(control))
    {
    }
    // The "zub.layout" node holding the label and the control.
    NodeId build(NodeId parent) override;

private:
    TextSource m_label;
    BoxedPiece m_control;
    bool m_built { false };
};

template <class P> FormRow form_row(TextArg label, P&& control)
{
    return FormRow(std::move(label), boxed(std::forward<P>(control)));
}

// A group of a form's rows: an optional header above a card holding the rows and an optional
// dimmed footer below it, 6 apart, both in the footnote style; the footer is inset 12 from both
// sides. Without header and footer the section is the card alone. A present but empty text still
// makes its label.
class FormSection final : public Piece {
public:
    explicit FormSection(std::vector<BoxedPiece> rows)
        : m_rows(std::move(rows))
    {
    }
    FormSection&& header(TextArg text) &&
    {
        m_header = std::move(text.source);
        return std::move(*this);
    }
    FormSection&& footer(TextArg text) &&
    {
        m_footer = std::move(text.source);
        return std::move(*this);
    }
    // The section's column, or the card when there is neither header nor footer.
    NodeId build(NodeId parent) override;

private:
    std::vector<BoxedPiece> m_rows;
    std::optional<TextSource> m_header;
    std::optional<TextSource> m_footer;
    bool m_built { false };
};

inline constexpr double FORM_SECTION_SPACING = 6.0;
inline constexpr double FORM_FOOTER_INSET = 12.0;

template <class... P> FormSection form_section(P&&... rows)
{
    return FormSection(children(std::forward<P>(rows)...));
}

// Gives the control the label's text as its accessible label, following a dynamic label. A control
// that already has an accessible label keeps it.
void link_label(NodeId control, const TextSource& label);

}
