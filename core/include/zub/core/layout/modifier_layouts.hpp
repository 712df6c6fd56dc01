#pragma once

#include <zub/core/layout/layout.hpp>

// Small layouts of modifier wrapper nodes: they size or position the wrapper's first child (the aspect
// box places every child; the reserved-size layout uses the first two). No flattening.
namespace zub::core {

struct Insets {
    double top { 0 };
    double leading { 0 };
    double bottom { 0 };
    double trailing { 0 };
};

class InsetLayout final : public Layout {
public:
    explicit InsetLayout(Insets insets)
        : m_insets(insets)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    Insets m_insets;
};

class AlignLayout final : public Layout {
public:
    explicit AlignLayout(uint8_t alignment)
        : m_alignment(alignment)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    uint8_t m_alignment;
};

class FillLayout final : public Layout {
public:
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;
};

class MaxWidthLayout final : public Layout {
public:
    explicit MaxWidthLayout(double max_width)
        : m_max(max_width)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    double m_max;
};

class MinWidthLayout final : public Layout {
public:
    explicit MinWidthLayout(double min_width)
        : m_min(min_width)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    double m_min;
};

class MinHeightLayout final : public Layout {
public:
    explicit MinHeightLayout(double min_height)
        : m_min(min_height)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    double m_min;
};

// Keeps width ÷ height at the ratio without measuring its children.
class AspectLayout final : public Layout {
public:
    explicit AspectLayout(double ratio)
        : m_ratio(ratio)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    double m_ratio;
};

class ExpandLayout final : public Layout {
public:
    ExpandLayout(bool fill_width, bool fill_height)
        : m_fill_width(fill_width)
        , m_fill_height(fill_height)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    bool m_fill_width;
    bool m_fill_height;
};

class FixedFrameLayout final : public Layout {
public:
    FixedFrameLayout(std::optional<double> width, std::optional<double> height)
        : m_width(width)
        , m_height(height)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    std::optional<double> m_width;
    std::optional<double> m_height;
};

// The first child is the content; the second a never-shown label whose size is reserved, so the
// wrapper does not resize when the content's text changes.
class ReservedSizeLayout final : public Layout {
public:
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;
};

}
