#pragma once

// The value of the transform modifier: an offset, a scale and a rotation that pivot on an anchor
// point of the node's frame. The tree hands it to the backend as its transform value.
namespace zub::spec {

struct Transform {
    double translate_x { 0.0 }; // pixels
    double translate_y { 0.0 };
    double scale_x { 1.0 };
    double scale_y { 1.0 };
    double rotation { 0.0 }; // degrees, clockwise on screen
    double anchor_x { 0.5 }; // fractions of the node's width and height
    double anchor_y { 0.5 };

    // No offset, no scaling, no rotation, anchored at the centre.
    bool is_identity() const
    {
        return translate_x == 0.0 && translate_y == 0.0 && scale_x == 1.0 && scale_y == 1.0 && rotation == 0.0
            && anchor_x == 0.5 && anchor_y == 0.5;
    }
    friend bool operator==(const Transform&, const Transform&) = default;
};

}
