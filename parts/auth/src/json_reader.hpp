#pragma once

#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <zub/reactive/result.hpp>

// What the sign-in readers share on top of nlohmann-json's SAX parser: a byte position that the
// handlers can see, positions as lines and columns, and the reader's messages.
namespace zub::auth::detail {

// An input iterator over the body that publishes how many bytes the parser has taken.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, const char* start, size_t* consumed)
        : m_at(at)
        , m_start(start)
        , m_consumed(consumed)
    {
    }
    reference operator*() const { return *m_at; }
    CountingIterator& operator++()
    {
        ++m_at;
        *m_consumed = size_t(m_at - m_start);
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return m_at == other.m_at; }

private:
    const char* m_at;
    const char* m_start;
    size_t* m_consumed;
};

// " at line L column C" for the position after `consumed` bytes of `body` (both from 1; the
// column is that of the last byte taken).
std::string position_suffix(std::string_view body, size_t consumed);

// The offset of the first byte after `from` that is not JSON white space.
size_t skip_white_space(std::string_view body, size_t from);

// "a b" descriptions of values in the reader's messages: "null", "boolean `true`", "integer
// `5`", "floating point `1.5`", "string \"x\"", "map", "sequence".
std::string describe_string(std::string_view text);
std::string describe_number(std::string_view text, bool is_float);

// `text` in double quotes with special characters escaped.
std::string quoted(std::string_view text);

// Where a parse error met the reader: inside an object, a list, or at the top.
enum class OpenContainer { None, Object, List };

// The reader's message for one of the parser's errors. `body` and `consumed` (the bytes the parser
// has taken) let it tell a trailing comma and a misspelt literal.
std::string parse_error_message(
    const nlohmann::json::exception& error, std::string_view body, size_t consumed, OpenContainer open);

// One JSON value as a tree (for the JWS header and payload), nested at most 128 levels; duplicate
// members keep the last value. Fails with the reader's message and position.
Result<nlohmann::json, std::string> read_json_value(std::string_view body);

}
