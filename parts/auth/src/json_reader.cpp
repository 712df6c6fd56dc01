#include "json_reader.hpp"

#include <zub/auth/json_value.hpp>

#include <vector>

namespace zub::auth::detail {

std::string position_suffix(std::string_view body, size_t consumed)
{
    consumed = std::min(consumed, body.size());
    size_t line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < consumed; ++i) {
        if (body[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(consumed - line_start);
}

size_t skip_white_space(std::string_view body, size_t from)
{
    while (from < body.size()
        && (body[from] == ' ' || body[from] == '\t' || body[from] == '\n' || body[from] == '\r'))
        ++from;
    return from;
}

std::string quoted(std::string_view text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (std::uint8_t(c) < 0x20 || c == 0x7f) {
                out += "\\u00";
                out += digits[std::uint8_t(c) >> 4];
                out += digits[std::uint8_t(c) & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string describe_string(std::string_view text) { return "string " + quoted(text); }

std::string describe_number(std::string_view text, bool is_float)
{
    return std::string(is_float ? "floating point `" : "integer `") + std::string(text) + "`";
}

namespace {

    bool contains(std::string_view text, std::string_view part)
    {
        return text.find(part) != std::string_view::npos;
    }

    // Whether the byte before the closing bracket just taken, white space aside, is a comma.
    bool comma_before_close(std::string_view body, size_t consumed)
    {
        if (consumed == 0 || consumed > body.size())
            return false;
        char close = body[consumed - 1];
        if (close != ']' && close != '}')
            return false;
        for (size_t i = consumed - 1; i-- > 0;) {
            char c = body[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                continue;
            return c == ',';
        }
        return false;
    }

    // Whether the bad word that ends at `consumed` starts like true, false or null.
    bool starts_literal(std::string_view body, size_t consumed)
    {
        if (consumed == 0 || consumed > body.size())
            return false;
        size_t start = consumed - 1;
        while (start > 0 && body[start - 1] >= 'a' && body[start - 1] <= 'z')
            --start;
        return body[start] == 't' || body[start] == 'f' || body[start] == 'n';
    }

}

std::string parse_error_message(
    const nlohmann::json::exception& error, std::string_view body, size_t consumed, OpenContainer open)
{
    std::string_view what = error.what();
    if (contains(what, "missing closing quote"))
        return "EOF while parsing a string";
    if (contains(what, "control character"))
        return "control character (\\u0000-\\u001F) found while parsing a string";
    if (contains(what, "after backslash") || contains(what, "must be followed by 4 hex digits"))
        return "invalid escape";
    if (contains(what, "surrogate U+D800..U+DBFF"))
        return "lone leading surrogate in hex escape";
    if (contains(what, "surrogate U+DC00..U+DFFF") || contains(what, "ill-formed UTF-8"))
        return "invalid unicode code point";
    if (contains(what, "invalid number"))
        return "invalid number";
    if (contains(what, "invalid literal"))
        return starts_literal(body, consumed) ? "expected ident" : "expected value";
    if (contains(what, "unexpected end of input")) {
        size_t last = body.find_last_not_of(" \t\n\r");
        if (last != std::string_view::npos && (body[last] == ':' || body[last] == ','))
            return "EOF while parsing a value";
        switch (open) {
        case OpenContainer::Object:
            return "EOF while parsing an object";
        case OpenContainer::List:
            return "EOF while parsing a list";
        case OpenContainer::None:
            return "EOF while parsing a value";
        }
    }
    if (comma_before_close(body, consumed))
        return "trailing comma";
    if (contains(what, "expected ':'"))
        return "expected `:`";
    if (contains(what, "parsing object key"))
        return "key must be a string";
    if (contains(what, "parsing object"))
        return "expected `,` or `}`";
    if (contains(what, "parsing array"))
        return "expected `,` or `]`";
    return "expected value";
}

namespace {

    constexpr size_t MAX_DEPTH = 128;

    bool is_digit(std::string_view body, size_t at)
    {
        return at < body.size() && body[at] >= '0' && body[at] <= '9';
    }

    // The end of the well-formed JSON number starting at `at`.
    size_t number_end(std::string_view body, size_t at)
    {
        if (at < body.size() && body[at] == '-')
            ++at;
        if (at < body.size() && body[at] == '0')
            ++at;
        else
            while (is_digit(body, at))
                ++at;
        if (at + 1 < body.size() && body[at] == '.' && is_digit(body, at + 1)) {
            ++at;
            while (is_digit(body, at))
                ++at;
        }
        if (at < body.size() && (body[at] == 'e' || body[at] == 'E')) {
            size_t exponent = at + 1;
            if (exponent < body.size() && (body[exponent] == '+' || body[exponent] == '-'))
                ++exponent;
            if (is_digit(body, exponent)) {
                at = exponent;
                while (is_digit(body, at))
                    ++at;
            }
        }
        return at;
    }

    // Builds the tree; stops at the end of the first value so that the caller can look at what
    // follows it.
    class TreeBuilder {
    public:
        TreeBuilder(std::string_view body, const size_t& consumed)
            : m_body(body)
            , m_consumed(consumed)
        {
        }

        bool null() { return put(nullptr); }
        bool boolean(bool value) { return put(value); }
        bool number_integer(std::int64_t value) { return put(value); }
        bool number_unsigned(std::uint64_t value) { return put(value); }
        bool number_float(double value, const std::string&) { return put(value); }
        bool string(std::string& value) { return put(std::move(value)); }
        bool binary(nlohmann::json::binary_t&) { return false; }
        bool start_object(size_t) { return open(nlohmann::json::object()); }
        bool start_array(size_t) { return open(nlohmann::json::array()); }
        bool key(std::string& name)
        {
            m_key = std::move(name);
            return true;
        }
        bool end_object() { return close(); }
        bool end_array() { return close(); }
        bool parse_error(size_t, const std::string&, const nlohmann::json::exception& error)
        {
            OpenContainer open = m_stack.empty() ? OpenContainer::None
                : m_stack.back()->is_object()    ? OpenContainer::Object
                                                 : OpenContainer::List;
            m_error = parse_error_message(error, m_body, m_consumed, open);
            m_error_at = m_consumed;
            return false;
        }

        nlohmann::json m_root;
        bool m_done { false };
        std::string m_error;
        size_t m_error_at { 0 };

    private:
        // Places a value where the parser stands and answers where it now lives.
        nlohmann::json* place(nlohmann::json value)
        {
            if (m_stack.empty()) {
                m_root = std::move(value);
                return &m_root;
            }
            nlohmann::json& parent = *m_stack.back();
            if (parent.is_object()) {
                nlohmann::json& slot = parent[m_key];
                slot = std::move(value);
                return &slot;
            }
            parent.push_back(std::move(value));
            return &parent.back();
        }

        bool put(nlohmann::json value)
        {
            place(std::move(value));
            return finished();
        }

        bool open(nlohmann::json container)
        {
            if (m_stack.size() >= MAX_DEPTH) {
                m_error = "recursion limit exceeded";
                m_error_at = m_consumed;
                return false;
            }
            m_stack.push_back(place(std::move(container)));
            return true;
        }

        bool close()
        {
            m_stack.pop_back();
            return finished();
        }

        bool finished()
        {
            if (!m_stack.empty())
                return true;
            m_done = true;
            return false;
        }

        std::string_view m_body;
        const size_t& m_consumed;
        std::vector<nlohmann::json*> m_stack;
        std::string m_key;
    };

}

Result<nlohmann::json, std::string> read_json_value(std::string_view body)
{
    if (body.starts_with("\xEF\xBB\xBF"))
        return Err { "expected value" + position_suffix(body, 1) };
    size_t consumed = 0;
    TreeBuilder builder(body, consumed);
    CountingIterator first(body.data(), body.data(), &consumed);
    CountingIterator last(body.data() + body.size(), body.data(), &consumed);
    nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, false);
    if (!builder.m_done) {
        std::string message = builder.m_error.empty() ? "EOF while parsing a value" : builder.m_error;
        return Err { message + position_suffix(body, builder.m_error_at) };
    }
    // After a number the parser has taken one byte more to see where it ends.
    size_t end = builder.m_root.is_number() ? number_end(body, skip_white_space(body, 0)) : consumed;
    size_t tail = skip_white_space(body, end);
    if (tail < body.size())
        return Err { "trailing characters" + position_suffix(body, tail + 1) };
    return std::move(builder.m_root);
}

}

namespace zub::auth {

Result<nlohmann::json, std::string> read_json_value(std::string_view body)
{
    return detail::read_json_value(body);
}

}
