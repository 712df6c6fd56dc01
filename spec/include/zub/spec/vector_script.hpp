#pragma once

#include <zub/spec/drawing.hpp>

#include <string>
#include <utility>
#include <vector>

namespace zub::spec {

// A draw list flattened for replay: nine f64 words per command, plus the strings (texts, families,
// path data, point lists, gradient stops, dash lists) that some commands append, in command order.
struct VectorScript {
    std::vector<double> commands;
    std::vector<std::string> strings;
};

inline constexpr size_t VECTOR_WORDS = 9;

// Encodes the list; theme colours are resolved against the palette in force.
VectorScript encode_draw_list(const DrawList& commands);

// (h_align, v_align) of a text command's packed alignment word.
std::pair<uint8_t, uint8_t> decode_text_alignment(double code);

// Six-decimal coordinate text ("1.5", "2", "-0.25", "1.234568").
std::string coordinate_text(double x);
// Shortest round-trip text without exponent; "NaN", "inf", "-inf".
std::string plain_number(double x);

// "M x y L x y … Z" and "x,y x,y …" in coordinate form.
std::string path_data_text(const PathSegments& path);
std::string point_list_text(const std::vector<Point>& points);

// A deterministic cache key in 1 .. 2^53 − 1 for a path or polygon.
double geometry_id(const Geometry& geometry);

}
