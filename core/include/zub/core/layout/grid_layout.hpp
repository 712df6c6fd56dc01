#pragma once

#include <zub/core/layout/layout.hpp>

namespace zub::core {

struct GridCell {
    size_t first_column { 0 };
    size_t span { 1 };
    NodeId node { 0 };
    LayoutTraits traits;
};

struct GridRow {
    std::vector<GridCell> cells;
    bool full_width { false };
    uint8_t row_alignment { no_alignment };
};

struct GridSolution {
    std::vector<GridRow> rows;
    std::vector<double> column_x;
    std::vector<double> column_width;
    std::vector<double> row_y;
    std::vector<double> row_height;
    // Per row, the measured size of each of its cells.
    std::vector<std::vector<Size>> cell_sizes;
    double width { 0 };
    double height { 0 };
};

// Rows of cells in shared columns. A child is a grid row (its children are the cells) or a full-width
// item spanning every column. Cells may span columns; columns and rows may fill the offered space.
class GridLayout final : public Layout {
public:
    struct Config {
        double row_spacing { 0 };
        double column_spacing { 0 };
        // Alignment index used by cells without their own.
        uint8_t alignment { 0 };
    };

    explicit GridLayout(Config config)
        : m_config(config)
    {
    }

    Size measure(
        LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal) override;
    void place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds) override;

private:
    Config m_config;
};

GridSolution grid_solve(LayoutHost& host, const std::vector<NodeId>& children, SizeProposal proposal,
    double row_spacing, double column_spacing);

}
