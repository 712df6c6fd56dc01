#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <zub/script_protocol/json.hpp>

namespace zub::script {

// A decoding failure on its way out of the codec. `positioned` is set when the message already
// ends with the reader's " at line L column C"; otherwise the road that caught it adds what it has.
struct DecodeFailure {
    std::string message;
    bool positioned { false };
};

[[noreturn]] void fail(std::string message);

// A pull reader over the JSON text of one request line. Nesting of arrays and objects is limited
// to 128 levels over the whole text. Syntax errors are thrown as positioned DecodeFailures with
// the messages automation clients know ("EOF while parsing a value", "trailing characters",
// "recursion limit exceeded", ...).
class JsonText {
public:
    static constexpr int MAX_DEPTH = 128;

    explicit JsonText(std::string_view text)
        : m_text(text)
    {
    }

    // Skips white space (space, tab, line feed, carriage return) and returns the next byte, or -1
    // at the end of the text.
    int skip_space()
    {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return static_cast<unsigned char>(c);
            ++m_pos;
        }
        return -1;
    }
    void advance() { ++m_pos; }
    bool at_end() const { return m_pos >= m_text.size(); }

    // Reads a whole value (any kind) into a JSON value; a repeated object key keeps its later
    // value. "-0", fractions, exponents and integers beyond 64 bits are floating point.
    Json read_value();
    // Reads and checks a whole value without keeping it.
    void skip_value();
    // Reads a string value; requires the next byte to be '"'.
    std::string read_string();

    // Reads an object key (the next byte must be '"') and the ':' behind it is left for
    // `expect_colon`, so that a caller can refuse a repeated key before its value.
    std::string read_key();
    void expect_colon();

    // Reads the next value far enough to describe it in a type error: an array or an object is
    // left unread and stands for itself as an empty one ("sequence", "map"); a scalar is read.
    Json read_for_description();

    // Counts one level of nesting for the array or object whose bracket is next.
    void enter();
    void leave() { --m_depth; }

    // After the members or elements of an object or array: consumes the ',' and the white space
    // behind it and returns true, or consumes the closing bracket and returns false.
    bool next_member(char closing);

    // The message with the position of the last byte read (" at line L column C").
    std::string here(std::string_view message) const { return with_position(message, m_pos); }
    // The message with the position of the next byte.
    std::string ahead(std::string_view message) const
    {
        return with_position(message, m_pos < m_text.size() ? m_pos + 1 : m_pos);
    }
    [[noreturn]] void fail_here(std::string_view message) const;
    [[noreturn]] void fail_ahead(std::string_view message) const;

private:
    std::string with_position(std::string_view message, size_t consumed) const;
    Json read_number();
    void skip_number();
    void read_literal(std::string_view word);
    template <bool Keep> void scan_string(std::string* out);

    std::string_view m_text;
    size_t m_pos { 0 };
    int m_depth { 0 };
};

}
