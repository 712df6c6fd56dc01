#pragma once

// The pure building blocks of the layer's SQL text. Every identifier passes through
// quote_identifier; values are bound to "?" placeholders, except column defaults (default_literal).

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zub/model/key.hpp>
#include <zub/persistence/values.hpp>

namespace zub::persistence {

// The name in double quotes, every double quote inside doubled.
std::string quote_identifier(std::string_view name);
// The quoted schema, a full stop and the quoted name; the quoted name alone without a schema.
std::string qualified_identifier(const std::optional<std::string>& schema, std::string_view name);
// "PRAGMA name(table)" or "PRAGMA schema.name(table)", the table (or index) quoted.
std::string pragma_statement(
    const std::optional<std::string>& schema, std::string_view pragma, std::string_view table);
// The text in single quotes, every single quote inside doubled.
std::string quote_literal(std::string_view text);

// The literal after DEFAULT: NULL, 42, 3.0, 'it''s', X'0aff'; a Schema error for NaN and infinities.
DbResult<std::string> default_literal(const SqlValue& value);

// Whether an index is one the layer made for `table`: "zub_idx_{table}_…" or "zub_uidx_{table}_…".
bool is_managed_index_name(std::string_view index, std::string_view table);

// The column list and change condition of an update trigger: the first column, then the others
// that differ from it.
struct TriggerColumns {
    std::string columns;
    std::string condition;
};
TriggerColumns trigger_column_lists(std::string_view first, std::span<const std::string> further);

// The identifier a statement of the layer's own begins with ("tasks" of "\"tasks\" SET …"), or
// nothing when the text does not begin with a complete quoted identifier.
std::optional<std::string> leading_quoted_identifier(std::string_view text);

// A condition text and its positional parameters.
struct KeyCondition {
    std::string text;
    Values params;
};

// Writes the condition that selects the rows of a list of keys.
class KeyConditionWriter {
public:
    virtual ~KeyConditionWriter() = default;
    virtual KeyCondition condition(std::span<const model::Key> keys) const = 0;
};

// One registered model table, as the statements see it.
struct TableDescriptor {
    std::string table;
    std::optional<std::string> schema;
    std::vector<std::string> columns; // declared order, keys included
    std::vector<std::string> key_columns;
    std::vector<bool> deferred; // by column position; past the end: not deferred
    std::shared_ptr<const KeyConditionWriter> composite_key_writer; // keys of more than one column

    bool is_deferred(size_t column) const { return column < deferred.size() && deferred[column]; }
    bool is_key(std::string_view column) const;
    std::string quoted_table() const { return qualified_identifier(schema, table); }
};

// The quoted names joined by ", ".
std::string quoted_column_list(std::span<const std::string> names);

// "INSERT INTO t (cols) VALUES (?, …), … ON CONFLICT(keys) DO UPDATE SET …" for `rows` rows.
std::string upsert_statement(const TableDescriptor& table, size_t rows);
// One assignment per non-key column: "c = excluded.c", or "c = COALESCE(excluded.c, c)" deferred.
std::vector<std::string> update_assignments(const TableDescriptor& table);
// The quoted columns joined by ", ", NULL in the place of a deferred column.
std::string select_column_list(const TableDescriptor& table);

// "{col} IN (?, ?)" for a one-column key, with the keys bound in order.
KeyCondition in_list_condition(std::string_view quoted_column, std::span<const model::Key> keys);
// The writer of a table's key condition: IN for one key column, parenthesised conditions joined by
// " OR " through the table's own writer otherwise.
std::shared_ptr<const KeyConditionWriter> key_condition_writer(const TableDescriptor& table);

}
