#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zub/model/key.hpp>
#include <zub/model/sql_value.hpp>
#include <zub/persistence/error.hpp>

namespace zub::persistence {

using model::SqlValue;
using Values = std::vector<SqlValue>;

// The debug form of a value inside messages: Null, Int(-7), Real(1.0), Real(1e16), Text("a\"b"),
// Blob([1, 2, 255]).
std::string debug_text(const SqlValue& value);

// A text in double quotes with quotes, backslashes and non-printable characters escaped.
std::string quoted_debug_text(std::string_view text);

// A double in its shortest round-trip form, always with a point or an exponent (1.0, 0.5, 1e16,
// 1.5e-5); NaN, inf and -inf for the others.
std::string real_text(double value);

// Column value to field value; any other kind fails with a Decode error naming what was found.
DbResult<int64_t> decode_i64(SqlValue value);
DbResult<uint32_t> decode_u32(SqlValue value); // the low 32 bits, unchecked
DbResult<bool> decode_bool(SqlValue value);
DbResult<double> decode_f64(SqlValue value); // an Int is widened
DbResult<std::string> decode_text(SqlValue value);

// Pairwise equality of two lists of one length (reals numerically: NaN equals nothing).
bool values_equal(std::span<const SqlValue> a, std::span<const SqlValue> b);

// A copy of the value at `position`, Null past the end.
SqlValue value_at(std::span<const SqlValue> values, size_t position);

// The read-only view of one fetched row handed to query callbacks.
class Row {
public:
    explicit Row(std::span<const SqlValue> values)
        : m_values(values)
    {
    }
    size_t len() const { return m_values.size(); }
    SqlValue get(size_t index) const { return value_at(m_values, index); }
    // The value itself, without a copy; a shared Null past the end.
    const SqlValue& at(size_t index) const
    {
        static const SqlValue null;
        return index < m_values.size() ? m_values[index] : null;
    }
    bool is_empty() const { return m_values.empty(); }
    std::span<const SqlValue> values() const { return m_values; }

private:
    std::span<const SqlValue> m_values;
};

// The values of positions [start, end) of a row.
Values collect_row_values(const Row& row, size_t start, size_t end);

// The bound form of a record key: Int for an integer key, a 16-byte big-endian Blob for a 128-bit
// id, Text for a text; Null for anything else, and for a key no entry stands behind.
SqlValue key_to_sql_value(model::Key key);
Values keys_to_sql_values(std::span<const model::Key> keys);

// The record key a column value names: a non-negative Int, a Text (interned), a 16-byte Blob;
// nothing for any other value.
std::optional<model::Key> key_from_value(const SqlValue& value);

// Text of a Text value; a Decode error for any other kind.
DbResult<std::string> text_from_value(const SqlValue& value);

// One row of "PRAGMA foreign_key_check".
struct ForeignKeyViolation {
    std::string table;
    std::optional<int64_t> rowid;
    std::string parent;
    int64_t fkid { 0 };
    std::string display() const;
};

}
