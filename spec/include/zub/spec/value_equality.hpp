#pragma once

#include <zub/spec/color.hpp>
#include <zub/spec/drawing.hpp>

// The tests the bindings of colours and fills make before pushing a new value to a node: a value
// that is not equal to the one applied last is pushed again.
namespace zub::spec {

// Different tags are never equal; literals and light/dark pairs compare component by component
// with IEEE equality (a NaN is never equal); roles are equal when the role is the same and both
// opacities are absent, or both present and equal. Colour's operator== is this test.
bool colour_eq(const Color& a, const Color& b);

// The three colour tags form one group and each gradient its own; fills of different groups are
// unequal. Colours need the same tag and colour_eq; gradients the same stops (offsets by IEEE
// equality, colours by colour_eq) and the same numbers of their kind: start and end of a linear
// one, centre and radius of a radial one, centre and start angle of a conic one.
bool fill_eq(const Paint& a, const Paint& b);

}
