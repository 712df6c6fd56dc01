#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the platform tells about text: the size of a measured run and the installed font families.
namespace zub::core {

// The size of a run of text in one font, in the unit of the font size: the ink rectangle, the
// logical width and height, the baseline and the cap height.
struct TextMetrics {
    double ink_x { 0 };
    double ink_y { 0 };
    double ink_width { 0 };
    double ink_height { 0 };
    double width { 0 };
    double height { 0 };
    double baseline { 0 };
    double cap_height { 0 };

    friend bool operator==(const TextMetrics&, const TextMetrics&) = default;
};

// One face of a family; the weight is the index of the nine named weights (0 Ultra Light … 8 Black).
struct FontFace {
    std::string name;
    bool italic { false };
    uint8_t weight { 3 };

    friend bool operator==(const FontFace&, const FontFace&) = default;
};

struct FontFamily {
    std::string name;
    std::vector<FontFace> faces;

    friend bool operator==(const FontFamily&, const FontFamily&) = default;
};

// Number of Unicode scalar values: the bytes that are not UTF-8 continuation bytes.
size_t count_chars(std::string_view text);

// A measurement stand-in for when no platform can measure: 0.6 × size per code point wide, one line
// 1.2 × size high, baseline at 0.9 × size, cap height 0.7 × size.
TextMetrics estimate_text_size(std::string_view text, double size);

}
