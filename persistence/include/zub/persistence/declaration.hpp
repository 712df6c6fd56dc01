#pragma once

// A persisted model's declaration, its fingerprint and CREATE TABLE text, and the comparison of a
// declaration with the table a file holds: create, alter in place, rebuild, or refuse.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/persistence/error.hpp>
#include <zub/persistence/values.hpp>

namespace zub::persistence {

enum class SqlType : uint8_t { Integer = 0, Real = 1, Text = 2, Blob = 3 };
std::string_view type_word(SqlType type);

// What removing a referenced record does to the records that refer to it; the SQL rules are "SET NULL",
// "CASCADE" and "RESTRICT".
enum class DeleteRule : uint8_t { Nullify = 0, Cascade = 1, Deny = 2 };
std::string_view rule_word(DeleteRule rule);

struct ColumnDeclaration {
    std::string field;
    std::string column;
    SqlType type { SqlType::Integer };
    bool not_null { false };
    bool unique { false };
    // A pooled column is not read back with its record (NULL in its place) and a NULL written to it
    // keeps the stored value; committed values are kept in the container's value pool.
    bool pooled { false };
};

struct SpatialColumns {
    std::string lat;
    std::string lon;
};

struct ModelDeclaration {
    std::string table;
    std::vector<std::string> key_columns;
    std::vector<ColumnDeclaration> columns;
    std::vector<std::string> fts_columns;
    std::optional<SpatialColumns> spatial;
    std::vector<std::vector<std::string>> indexes;
    std::vector<std::vector<std::string>> unique_groups;
    Values default_values; // one per field, from the record type's default record
    uint64_t fingerprint_seed { 0 };

    const std::string& key_column() const { return key_columns.front(); }
};

// A seed for a new declaration: a hash of everything that shapes its table (name, columns with
// types and constraints, key, side tables, indexes).
uint64_t derive_fingerprint_seed(const ModelDeclaration& declaration);

// A reference from a child table's column to another table's key.
struct RelationDeclaration {
    std::string quoted_target; // as written after REFERENCES
    std::string child_table;
    std::string child_column;
    std::string target_name;
    std::string target_table;
    std::string target_key;
    DeleteRule rule { DeleteRule::Nullify };
};

struct ColumnReference {
    std::string quoted_target;
    std::string table;
    std::string column;
    DeleteRule rule { DeleteRule::Nullify };
};

struct DeclaredColumn {
    ColumnDeclaration declared;
    size_t field_position { 0 };
    bool is_key { false };
    std::optional<ColumnReference> reference;
    bool required() const { return declared.not_null || is_key; }
};

std::vector<DeclaredColumn> resolve_columns(
    const ModelDeclaration& declaration, const std::vector<RelationDeclaration>& relations);

// The fingerprint stored for a table: the seed continued over the relations whose child is the
// table, as 16 lower-case hexadecimal digits.
std::string schema_fingerprint_of(
    const ModelDeclaration& declaration, const std::vector<RelationDeclaration>& relations);

// " REFERENCES t(c) ON DELETE rule DEFERRABLE INITIALLY DEFERRED"
std::string references_clause(const ColumnReference& reference);

// "CREATE TABLE {name} (…)" without the STRICT suffix.
std::string create_table_text(std::string_view quoted_name, const std::vector<DeclaredColumn>& columns);

// What introspection reads of an existing table.
struct ForeignKeyRef {
    std::string table;
    std::string to;
    std::string on_delete;
};
struct ColumnInfo {
    std::string name;
    std::string declared_type;
    bool not_null { false };
    bool primary_key { false };
    std::optional<ForeignKeyRef> reference;
};
struct IndexInfo {
    std::string name;
    std::string origin;
    bool unique { false };
    std::vector<std::string> columns;
};
struct TableInfo {
    std::vector<ColumnInfo> columns;
    std::vector<IndexInfo> indexes;
};

struct TableAlteration {
    std::vector<size_t> added_columns;
    std::vector<std::string> dropped_columns;
    std::vector<std::string> dropped_indexes;
    std::vector<std::string> unique_columns;
};

struct IndexSpec {
    std::string name;
    std::vector<std::string> columns;
    bool unique { false };
};

// The managed indexes a table wants: one per relation column and declared index, one unique index
// per column named in `unique_columns` and per unique group.
std::vector<IndexSpec> managed_index_specs(const ModelDeclaration& declaration,
    const std::vector<DeclaredColumn>& columns, const std::vector<std::string>& unique_columns);

// Compares the declaration with an existing table: an alteration (possibly empty), nothing for a
// rebuild, or the Schema refusal naming the column.
DbResult<std::optional<TableAlteration>> plan_alteration(const ModelDeclaration& declaration,
    const std::vector<DeclaredColumn>& columns, const TableInfo& existing);

}
