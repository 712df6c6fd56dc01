#include <zub/core/text/text_metrics.hpp>

namespace zub::core {

size_t count_chars(std::string_view text)
{
    size_t n = 0;
    for (unsigned char byte : text)
        n += (byte & 0xC0) != 0x80;
    return n;
}

TextMetrics estimate_text_size(std::string_view text, double size)
{
    double n = static_cast<double>(count_chars(text));
    TextMetrics m;
    m.ink_width = m.width = n * 0.6 * size;
    m.ink_height = m.height = 1.2 * size;
    m.baseline = 0.9 * size;
    m.cap_height = 0.7 * size;
    return m;
}

}
