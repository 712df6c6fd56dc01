#include <zub/core/layout/grid_layout.hpp>

#include <algorithm>

namespace zub::core {

namespace {

    size_t covered_end(const GridCell& cell, size_t columns)
    {
        return std::min(cell.first_column + cell.span, columns);
    }

    double covered_width(const GridSolution& s, const GridCell& cell, double column_spacing)
    {
        size_t end = covered_end(cell, s.column_width.size());
        double width = 0;
        for (size_t c = cell.first_column; c < end; ++c)
            width += s.column_width[c];
        size_t count = end > cell.first_column ? end - cell.first_column : 0;
        return count > 1 ? width + static_cast<double>(count - 1) * column_spacing : width;
    }

}

GridSolution grid_solve(LayoutHost& host, const std::vector<NodeId>& direct, SizeProposal proposal,
    double row_spacing, double column_spacing)
{
    GridSolution s;
    size_t columns = 0;
    for (NodeId item : flatten_children(host, direct)) {
        LayoutTraits traits = host.child_traits(item);
        GridRow row;
        if (traits.is_grid_row) {
            size_t col = 0;
            std::vector<NodeId> own = host.child_children(item);
            for (NodeId cell : flatten_grid_cells(host, own)) {
                LayoutTraits cell_traits = host.child_traits(cell);
                size_t span = std::max<size_t>(cell_traits.column_span, 1);
                row.cells.push_back({ col, span, cell, cell_traits });
                col += span;
            }
            columns = std::max(columns, col);
            row.row_alignment = traits.row_alignment;
        } else {
            row.full_width = true;
            row.cells.push_back({ 0, 1, item, traits });
        }
        s.rows.push_back(std::move(row));
    }
    if (s.rows.empty())
        return s;
    columns = std::max<size_t>(columns, 1);
    for (GridRow& row : s.rows) {
        if (row.full_width)
            row.cells.front().span = columns;
    }

    // Natural widths from the single-column cells.
    std::vector<double> natural(columns, 0.0);
    std::vector<bool> fills(columns, false);
    std::vector<double> fill_width(columns, 0.0);
    for (const GridRow& row : s.rows) {
        if (row.full_width)
            continue;
        for (const GridCell& cell : row.cells) {
            if (cell.span != 1 || cell.traits.is_spacer)
                continue;
            if (cell.traits.expand_width) {
                fills[cell.first_column] = true;
                if (!proposal.width)
                    fill_width[cell.first_column]
                        = max_length(fill_width[cell.first_column], host.measure_child(cell.node, {}).width);
            } else {
                natural[cell.first_column]
                    = max_length(natural[cell.first_column], host.measure_child(cell.node, {}).width);
            }
        }
    }
    // Expanding spanning cells make every column they cover fill.
    for (const GridRow& row : s.rows) {
        if (row.full_width)
            continue;
        for (const GridCell& cell : row.cells) {
            if (cell.span > 1 && !cell.traits.is_spacer && cell.traits.expand_width) {
                for (size_t c = cell.first_column; c < covered_end(cell, columns); ++c)
                    fills[c] = true;
            }
        }
    }
    // Other spanning cells widen their columns only when they do not fit.
    for (const GridRow& row : s.rows) {
        if (row.full_width)
            continue;
        for (const GridCell& cell : row.cells) {
            if (cell.span <= 1 || cell.traits.is_spacer || cell.traits.expand_width)
                continue;
            double width = host.measure_child(cell.node, {}).width;
            size_t end = covered_end(cell, columns);
            size_t count = end - cell.first_column;
            double covered = static_cast<double>(count - 1) * column_spacing;
            size_t filling = 0;
            for (size_t c = cell.first_column; c < end; ++c) {
                covered += natural[c];
                filling += fills[c] ? 1 : 0;
            }
            double excess = width - covered;
            if (!(excess > 0))
                continue;
            size_t sharers = filling > 0 ? filling : count;
            for (size_t c = cell.first_column; c < end; ++c) {
                if (filling == 0 || fills[c])
                    natural[c] += excess / static_cast<double>(sharers);
            }
        }
    }
    // Full-width items.
    bool full_expands = false;
    double full_w = 0;
    for (const GridRow& row : s.rows) {
        if (!row.full_width || row.cells.front().traits.is_spacer)
            continue;
        const GridCell& cell = row.cells.front();
        if (cell.traits.expand_width)
            full_expands = true;
        else
            full_w = max_length(full_w, host.measure_child(cell.node, {}).width);
    }

    // Column widths.
    double gaps_w = static_cast<double>(columns - 1) * column_spacing;
    size_t fill_count = static_cast<size_t>(std::count(fills.begin(), fills.end(), true));
    s.column_width.assign(columns, 0.0);
    if (fill_count > 0 && proposal.width) {
        double fixed = 0;
        for (size_t c = 0; c < columns; ++c)
            fixed += fills[c] ? 0.0 : natural[c];
        double each = free_space(*proposal.width - fixed - gaps_w) / static_cast<double>(fill_count);
        for (size_t c = 0; c < columns; ++c)
            s.column_width[c] = fills[c] ? each : natural[c];
    } else {
        for (size_t c = 0; c < columns; ++c)
            s.column_width[c] = fills[c] ? max_length(fill_width[c], natural[c]) : natural[c];
    }
    double content_w = gaps_w;
    for (double w : s.column_width)
        content_w += w;
    content_w = max_length(full_w, content_w);
    s.width = proposal.width && (fill_count > 0 || full_expands) ? *proposal.width : content_w;

    // Row heights.
    s.row_height.assign(s.rows.size(), 0.0);
    s.cell_sizes.resize(s.rows.size());
    std::vector<bool> fill_row(s.rows.size(), false);
    for (size_t r = 0; r < s.rows.size(); ++r) {
        const GridRow& row = s.rows[r];
        s.cell_sizes[r].assign(row.cells.size(), Size {});
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const GridCell& cell = row.cells[i];
            if (cell.traits.is_spacer)
                continue;
            double area = row.full_width ? s.width : covered_width(s, cell, column_spacing);
            Size size = host.measure_child(cell.node, { area, std::nullopt });
            s.cell_sizes[r][i] = size;
            s.row_height[r] = max_length(s.row_height[r], size.height);
            fill_row[r] = fill_row[r] || cell.traits.expand_height;
        }
    }
    double gaps_h = static_cast<double>(s.rows.size() - 1) * row_spacing;
    size_t fill_rows = static_cast<size_t>(std::count(fill_row.begin(), fill_row.end(), true));
    if (proposal.height && fill_rows > 0) {
        double used = gaps_h;
        for (double h : s.row_height)
            used += h;
        double extra = free_space(*proposal.height - used) / static_cast<double>(fill_rows);
        for (size_t r = 0; r < s.rows.size(); ++r)
            s.row_height[r] += fill_row[r] ? extra : 0.0;
    }

    s.column_x.assign(columns, 0.0);
    for (size_t c = 1; c < columns; ++c)
        s.column_x[c] = s.column_x[c - 1] + s.column_width[c - 1] + column_spacing;
    s.row_y.assign(s.rows.size(), 0.0);
    for (size_t r = 1; r < s.rows.size(); ++r)
        s.row_y[r] = s.row_y[r - 1] + s.row_height[r - 1] + row_spacing;
    s.height = gaps_h;
    for (double h : s.row_height)
        s.height += h;
    return s;
}

Size GridLayout::measure(LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    GridSolution s = grid_solve(host, children, proposal, m_config.row_spacing, m_config.column_spacing);
    return { s.width, s.height };
}

void GridLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    GridSolution s = grid_solve(host, children, SizeProposal { bounds.width, bounds.height },
        m_config.row_spacing, m_config.column_spacing);
    for (size_t r = 0; r < s.rows.size(); ++r) {
        const GridRow& row = s.rows[r];
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const GridCell& cell = row.cells[i];
            if (cell.traits.is_spacer)
                continue;
            double area_x = row.full_width ? 0.0 : s.column_x[cell.first_column];
            double area_w = row.full_width ? s.width : covered_width(s, cell, m_config.column_spacing);
            double row_h = s.row_height[r];
            Size measured = s.cell_sizes[r][i];
            double width = cell.traits.expand_width ? area_w : min_length(measured.width, area_w);
            double height = cell.traits.expand_height ? row_h : min_length(measured.height, row_h);
            double hf = 0;
            double vf = 0;
            if (cell.traits.cell_alignment <= 8) {
                hf = horizontal_factor(cell.traits.cell_alignment);
                vf = vertical_factor(cell.traits.cell_alignment);
            } else {
                hf = horizontal_factor(m_config.alignment);
                switch (row.row_alignment) {
                case 0:
                    vf = 0.0;
                    break;
                case 1:
                    vf = 0.5;
                    break;
                case 2:
                    vf = 1.0;
                    break;
                case 3:
                    vf = 0.5;
                    break;
                default:
                    vf = vertical_factor(m_config.alignment);
                    break;
                }
            }
            host.place_child(cell.node,
                { area_x + (area_w - width) * hf, s.row_y[r] + (row_h - height) * vf, width, height });
        }
    }
}

}
