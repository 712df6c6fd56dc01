#include <zub/process/utf8.hpp>
#include <zub/spec/styled_codec.hpp>
#include <zub/spec/text_util.hpp>

#include <algorithm>
#include <cctype>

namespace zub::spec {

using zub::process::utf8::hex_digit_value;

std::string styled_to_html(const StyledText& d, const Font& f)
{
    return write_html(d, BaseStyle { f, CODEC_BASE_SIZE });
}
StyledText styled_from_html(std::string_view t, const Font& f)
{
    return read_html(t, BaseStyle { f, CODEC_BASE_SIZE });
}
std::string styled_to_rtf(const StyledText& d, const Font& f)
{
    return write_rtf(d, BaseStyle { f, CODEC_BASE_SIZE });
}
StyledText styled_from_rtf(std::string_view t, const Font& f)
{
    return read_rtf(t, BaseStyle { f, CODEC_BASE_SIZE });
}
std::string styled_to_markdown(const StyledText& d, const Font& f)
{
    return write_markdown(d, BaseStyle { f, CODEC_BASE_SIZE });
}
StyledText styled_from_markdown(std::string_view t, const Font& f)
{
    return read_markdown(t, BaseStyle { f, CODEC_BASE_SIZE });
}

void escape_markup(std::string_view text, std::string& out, bool apostrophe)
{
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\0':
            // No markup reader takes a NUL (Pango refuses the whole text, HTML parsers replace it)
            // and a C string ends at it: it is dropped.
            break;
        case '\'':
            if (apostrophe)
                out += "&#39;";
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
}

std::optional<Rgba> parse_hex_color(std::string_view text)
{
    auto space
        = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    for (char c : text)
        if (hex_digit_value(c) < 0)
            return std::nullopt;
    Rgba out;
    if (text.size() == 3 || text.size() == 4) {
        double v[4] = { 0, 0, 0, 15 };
        for (size_t i = 0; i < text.size(); ++i)
            v[i] = hex_digit_value(text[i]);
        return Rgba { v[0] / 15, v[1] / 15, v[2] / 15, v[3] / 15 };
    }
    if (text.size() == 6 || text.size() == 8) {
        double v[4] = { 0, 0, 0, 255 };
        for (size_t i = 0; i < text.size() / 2; ++i)
            v[i] = hex_digit_value(text[2 * i]) * 16 + hex_digit_value(text[2 * i + 1]);
        return Rgba { v[0] / 255, v[1] / 255, v[2] / 255, v[3] / 255 };
    }
    return std::nullopt;
}

ParagraphAttributes paragraph_attributes_for(const StyledText& document, uint64_t s, uint64_t e)
{
    for (const ParagraphRun& run : document.paragraph_runs)
        if (run.start <= s && run.end >= std::max(s + 1, e))
            return run.attributes;
    return {};
}

}
