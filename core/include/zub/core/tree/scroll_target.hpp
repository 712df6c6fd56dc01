#pragma once

#include <string>
#include <variant>

namespace zub::core {

// Where scroll_to moves a scroll container or a list. Leading is the start edge (left in
// left-to-right, right in right-to-left), Trailing the end edge.
struct ScrollTarget {
    struct Top { };
    struct Bottom { };
    struct Leading { };
    struct Trailing { };
    struct Offset {
        double x { 0.0 }, y { 0.0 };
    };
    struct Element {
        std::string id;
    };
    std::variant<Top, Bottom, Leading, Trailing, Offset, Element> to;
};

}
