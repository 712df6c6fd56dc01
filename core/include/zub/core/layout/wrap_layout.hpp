#pragma once

#include <zub/core/layout/layout.hpp>

namespace zub::core {

enum class WrapMode : uint8_t {
    Wrap = 0,
    EvenColumns = 1,
};

// One line of a wrap layout: children [first, end) and the line's height.
struct WrapLine {
    size_t first { 0 };
    size_t end { 0 };
    double height { 0 };
    friend bool operator==(const WrapLine&, const WrapLine&) = default;
};

struct WrapLines {
    std::vector<Size> sizes;
    std::vector<WrapLine> lines;
};

// Flows children into lines that break when the next child does not fit (expanding children grow to
// fill their line), or, in even-columns mode, into equal-width columns whose count follows from the
// widest child.
class WrapLayout final : public Layout {
public:
    struct Config {
        double spacing { 0 };
        double line_spacing { 0 };
        // Vertical placement inside a line: 0 top, 1 centre, 2 bottom, 3 centre.
        uint8_t line_alignment { 0 };
        WrapMode mode { WrapMode::Wrap };
    };

    explicit WrapLayout(Config config)
        : m_config(config)
    {
    }

    Size measure(
        LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal) override;
    void place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds) override;

private:
    Config m_config;
};

// Sizes and lines of (already flattened) children for a width, or for no width limit.
WrapLines wrap_lines(WrapMode mode, LayoutHost& host, const std::vector<NodeId>& children, double spacing,
    std::optional<double> width);

}
