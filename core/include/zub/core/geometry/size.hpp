#pragma once

#include <optional>

namespace zub::core {

// A size in layout units (the units of node frames).
struct Size {
    double width { 0 };
    double height { 0 };

    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle in the coordinate space of the node being laid out (origin at its top-left corner).
struct Rect {
    double x { 0 };
    double y { 0 };
    double width { 0 };
    double height { 0 };

    friend bool operator==(const Rect&, const Rect&) = default;
};

// The space a parent offers. A specified axis is the space offered on it; an unspecified axis means no
// limit, and the child answers its ideal size there.
struct SizeProposal {
    std::optional<double> width;
    std::optional<double> height;

    static SizeProposal unspecified() { return {}; }
    static SizeProposal exactly(double width, double height) { return { width, height }; }

    friend bool operator==(const SizeProposal&, const SizeProposal&) = default;
};

}
