#pragma once

#include <zub/spec/drawing.hpp>

namespace zub::spec {

// The vertical two-colour gradient: from the top colour at the top edge of the filled shape to the
// bottom colour at its bottom edge, the same across its width.
inline LinearGradient vertical_gradient(Rgba top, Rgba bottom)
{
    return LinearGradient { { { 0.0, Color::rgba(top) }, { 1.0, Color::rgba(bottom) } }, { 0.5, 0.0 },
        { 0.5, 1.0 } };
}

}
