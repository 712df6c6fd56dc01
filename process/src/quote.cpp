#include <zub/process/quote.hpp>

namespace zub::process {

namespace {

    constexpr char HEX[] = "0123456789abcdef";

    // Escapes one byte the way both quoting forms share; the quote character of the form is
    // escaped by the caller.
    void append_escaped(std::string& out, unsigned char byte)
    {
        switch (byte) {
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\0':
            out += "\\0";
            return;
        default:
            break;
        }
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\u{";
            if (byte >= 0x10)
                out += HEX[byte >> 4];
            out += HEX[byte & 15];
            out += '}';
            return;
        }
        out += static_cast<char>(byte);
    }

    // The byte length of the UTF-8 sequence a lead byte starts (1 for anything that is not a lead).
    size_t sequence_length(unsigned char lead)
    {
        if (lead >= 0xF0 && lead <= 0xF4)
            return 4;
        if (lead >= 0xE0)
            return lead <= 0xEF ? 3 : 1;
        if (lead >= 0xC2)
            return 2;
        return 1;
    }

}

std::string quoted(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char ch : text) {
        if (ch == '"')
            out += "\\\"";
        else
            append_escaped(out, static_cast<unsigned char>(ch));
    }
    out += '"';
    return out;
}

std::string quoted_char(std::string_view text)
{
    std::string out = "'";
    if (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text[0]);
        const size_t length = sequence_length(lead);
        if (lead == '\'')
            out += "\\'";
        else if (length > 1 && length <= text.size())
            out.append(text.substr(0, length));
        else
            append_escaped(out, lead);
    }
    out += '\'';
    return out;
}

}
