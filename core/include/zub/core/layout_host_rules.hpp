#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <zub/core/geometry/size.hpp>

// Rules every layout host follows, kept here so that each host (the node tree, test hosts) applies
// the same ones.
namespace zub::core {

inline constexpr uint64_t unspecified_axis_key = UINT64_MAX;

// Key of one proposed axis: ten times the value rounded half away from zero, negative and NaN as 0,
// saturating; an unspecified axis has the all-ones key. Proposals that round to the same tenth share
// a cache entry.
uint64_t measure_key(std::optional<double> axis);

// A node's remembered answers to recent proposals: at most four, in insertion order.
class MeasureCache {
public:
    static constexpr size_t capacity = 4;

    std::optional<Size> find(SizeProposal proposal) const;
    // Appends the answer; when four are already held the cache is emptied first.
    void store(SizeProposal proposal, Size size);
    void clear() { m_count = 0; }
    size_t size() const { return m_count; }

private:
    struct Entry {
        uint64_t width_key;
        uint64_t height_key;
        Size size;
    };
    std::array<Entry, capacity> m_entries {};
    size_t m_count { 0 };
};

// The rectangle a right-to-left node of that width gives its child: x becomes width − x − rect width.
Rect mirrored_rect(Rect rect, double node_width);

// Key of a node's cached baseline answer: width and height truncated to non-negative integers.
struct BaselineKey {
    uint64_t width;
    uint64_t height;
    friend bool operator==(const BaselineKey&, const BaselineKey&) = default;
};
BaselineKey baseline_key(double width, double height);

// Whether storing a content size should also reveal the trailing end of the content: only for a
// right-to-left node whose content width now exceeds its width + 0.5 while the previously stored
// content width did not (or none was stored).
bool reveals_trailing_end(bool right_to_left, double node_width, double content_width,
    std::optional<double> previous_content_width);

}
