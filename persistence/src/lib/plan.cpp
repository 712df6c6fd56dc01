#include <zub/persistence/declaration.hpp>

#include <algorithm>
#include <cstdio>

#include <zub/persistence/sql_text.hpp>

namespace zub::persistence {

namespace {

    constexpr uint64_t FNV_BASIS = 0xCBF29CE484222325ull;
    constexpr uint64_t MULTIPLIER = 0x1000000001B3ull;

    void mix(uint64_t& state, std::string_view bytes)
    {
        for (char c : bytes)
            state = (state ^ uint8_t(c)) * MULTIPLIER;
    }

    void mix_field(uint64_t& state, std::string_view bytes)
    {
        mix(state, bytes);
        mix(state, std::string_view("\0", 1));
    }

    Error refusal(const std::string& table, const std::string& column, const std::string& reason)
    {
        return Error { ErrorKind::Schema,
            "`" + table + "`.`" + column + "`: " + reason
                + "; this is not a change the container can make to an existing table, and it refuses to "
                  "open "
                  "rather than guess (a staged migration can make it)" };
    }

}

std::string_view type_word(SqlType type)
{
    switch (type) {
    case SqlType::Integer:
        return "INTEGER";
    case SqlType::Real:
        return "REAL";
    case SqlType::Text:
        return "TEXT";
    case SqlType::Blob:
        return "BLOB";
    }
    return "BLOB";
}

std::string_view rule_word(DeleteRule rule)
{
    switch (rule) {
    case DeleteRule::Nullify:
        return "SET NULL";
    case DeleteRule::Cascade:
        return "CASCADE";
    case DeleteRule::Deny:
        return "RESTRICT";
    }
    return "RESTRICT";
}

uint64_t derive_fingerprint_seed(const ModelDeclaration& d)
{
    uint64_t state = FNV_BASIS;
    mix_field(state, "table");
    mix_field(state, d.table);
    for (const std::string& key : d.key_columns) {
        mix_field(state, "key");
        mix_field(state, key);
    }
    for (const ColumnDeclaration& c : d.columns) {
        mix_field(state, "column");
        mix_field(state, c.column);
        mix_field(state, type_word(c.type));
        mix_field(state, c.not_null ? "not null" : "null");
        mix_field(state, c.unique ? "unique" : "-");
    }
    for (const std::string& column : d.fts_columns) {
        mix_field(state, "fts");
        mix_field(state, column);
    }
    if (d.spatial) {
        mix_field(state, "spatial");
        mix_field(state, d.spatial->lat);
        mix_field(state, d.spatial->lon);
    }
    for (const auto& index : d.indexes) {
        mix_field(state, "index");
        for (const std::string& column : index)
            mix_field(state, column);
    }
    for (const auto& group : d.unique_groups) {
        mix_field(state, "unique group");
        for (const std::string& column : group)
            mix_field(state, column);
    }
    return state;
}

std::vector<DeclaredColumn> resolve_columns(
    const ModelDeclaration& declaration, const std::vector<RelationDeclaration>& relations)
{
    std::vector<DeclaredColumn> out;
    for (size_t i = 0; i < declaration.columns.size(); ++i) {
        DeclaredColumn column;
        column.declared = declaration.columns[i];
        column.field_position = i;
        column.is_key = column.declared.column == declaration.key_column();
        for (const RelationDeclaration& relation : relations) {
            if (relation.child_table == declaration.table
                && relation.child_column == column.declared.column) {
                column.reference = ColumnReference { relation.quoted_target, relation.target_table,
                    relation.target_key, relation.rule };
                break;
            }
        }
        out.push_back(std::move(column));
    }
    return out;
}

std::string schema_fingerprint_of(
    const ModelDeclaration& declaration, const std::vector<RelationDeclaration>& relations)
{
    uint64_t state = declaration.fingerprint_seed;
    for (const RelationDeclaration& relation : relations) {
        if (relation.child_table != declaration.table)
            continue;
        mix(state, relation.child_column);
        mix(state, relation.target_name);
        mix(state, rule_word(relation.rule));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(state));
    return text;
}

std::string references_clause(const ColumnReference& reference)
{
    return " REFERENCES " + reference.quoted_target + "(" + quote_identifier(reference.column)
        + ") ON DELETE " + std::string(rule_word(reference.rule)) + " DEFERRABLE INITIALLY DEFERRED";
}

std::string create_table_text(std::string_view quoted_name, const std::vector<DeclaredColumn>& columns)
{
    std::string out = "CREATE TABLE " + std::string(quoted_name) + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        const DeclaredColumn& c = columns[i];
        if (i > 0)
            out += ", ";
        out += quote_identifier(c.declared.column) + " " + std::string(type_word(c.declared.type));
        if (c.is_key) {
            out += " PRIMARY KEY";
        } else {
            if (c.declared.not_null)
                out += " NOT NULL";
            if (c.declared.unique)
                out += " UNIQUE";
        }
        if (c.reference)
            out += references_clause(*c.reference);
    }
    return out + ")";
}

namespace {

    std::string joined(const std::vector<std::string>& names, std::string_view separator)
    {
        std::string out;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0)
                out += separator;
            out += names[i];
        }
        return out;
    }

}

std::vector<IndexSpec> managed_index_specs(const ModelDeclaration& d,
    const std::vector<DeclaredColumn>& columns, const std::vector<std::string>& unique_columns)
{
    std::vector<IndexSpec> out;
    for (const DeclaredColumn& c : columns)
        if (c.reference)
            out.push_back({ "zub_idx_" + d.table + "_" + c.declared.column, { c.declared.column }, false });
    for (const auto& index : d.indexes)
        out.push_back({ "zub_idx_" + d.table + "_" + joined(index, "_"), index, false });
    for (const std::string& column : unique_columns)
        out.push_back({ "zub_uidx_" + d.table + "_" + column, { column }, true });
    for (const auto& group : d.unique_groups)
        out.push_back({ "zub_uidx_" + d.table + "_" + joined(group, "_"), group, true });
    return out;
}

DbResult<std::optional<TableAlteration>> plan_alteration(
    const ModelDeclaration& d, const std::vector<DeclaredColumn>& columns, const TableInfo& existing)
{
    TableAlteration alteration;
    bool rebuild = false;
    auto find_column = [&](const std::string& name) -> const ColumnInfo* {
        for (const ColumnInfo& info : existing.columns)
            if (info.name == name)
                return &info;
        return nullptr;
    };

    for (const DeclaredColumn& column : columns) {
        const std::string& name = column.declared.column;
        std::string type(type_word(column.declared.type));
        SqlValue fallback = value_at(d.default_values, column.field_position);
        const ColumnInfo* e = find_column(name);
        if (e) {
            if (e->declared_type != type) {
                if (column.is_key)
                    return zub::Err { refusal(d.table, name,
                        "the key column is " + e->declared_type + " in the file and " + type
                            + " in the declaration") };
                rebuild = true;
            }
            if (e->primary_key != column.is_key)
                return zub::Err { refusal(d.table, name,
                    column.is_key ? "declared as the key but not the file's primary key"
                                  : "the file's primary key but not the declared key") };
            if (!e->primary_key && e->not_null != column.declared.not_null) {
                if (column.declared.not_null && fallback.is_null())
                    return zub::Err { refusal(d.table, name,
                        "the column becomes NOT NULL while its default value in the record type stores NULL, "
                        "so the "
                        "file's NULLs cannot be filled") };
                rebuild = true; // nullability differs
            }
            bool wanted = column.declared.unique && !column.is_key;
            bool has_constraint = false;
            bool has_managed = false;
            std::string managed_name = "zub_uidx_" + d.table + "_" + name;
            for (const IndexInfo& index : existing.indexes) {
                bool just_this = index.columns.size() == 1 && index.columns[0] == name;
                if (index.origin == "u" && just_this)
                    has_constraint = true;
                if (index.name == managed_name && index.unique && just_this)
                    has_managed = true;
            }
            if (wanted && !has_constraint)
                alteration.unique_columns.push_back(name);
            else if (!wanted && has_constraint)
                rebuild = true; // carries UNIQUE but is not declared unique
            else if (!wanted && has_managed)
                alteration.dropped_indexes.push_back(managed_name);
            bool same_reference = !column.reference && !e->reference;
            if (column.reference && e->reference)
                same_reference = e->reference->table == column.reference->table
                    && e->reference->to == column.reference->column
                    && e->reference->on_delete == rule_word(column.reference->rule);
            if (!same_reference)
                rebuild = true; // the foreign key differs
        } else {
            if (column.is_key)
                return zub::Err { refusal(d.table, name, "the declared key column is not in the file") };
            if (column.required() && fallback.is_null())
                return zub::Err { refusal(d.table, name,
                    "a required column whose default value in the record type stores NULL cannot be added to "
                    "existing rows") };
            if (column.required() && column.reference) {
                rebuild = true; // required foreign-key column added
            } else {
                alteration.added_columns.push_back(column.field_position);
                if (column.declared.unique)
                    alteration.unique_columns.push_back(name);
            }
        }
    }

    for (const ColumnInfo& e : existing.columns) {
        bool declared = false;
        for (const DeclaredColumn& column : columns)
            if (column.declared.column == e.name)
                declared = true;
        if (declared)
            continue;
        if (e.primary_key)
            return zub::Err { refusal(d.table, e.name, "the file's primary key is not declared") };
        bool constrained = e.reference.has_value();
        for (const IndexInfo& index : existing.indexes) {
            if (index.origin == "u" && index.columns.size() == 1 && index.columns[0] == e.name)
                constrained = true;
            if (index.origin == "c" && !is_managed_index_name(index.name, d.table))
                for (const std::string& c : index.columns)
                    if (c == e.name)
                        constrained = true;
        }
        if (constrained)
            rebuild = true; // constrained column dropped
        else
            alteration.dropped_columns.push_back(e.name);
    }

    for (const IndexInfo& index : existing.indexes)
        if (index.origin == "u" && index.columns.size() > 1)
            rebuild = true; // undeclared multi-column UNIQUE constraint

    std::vector<IndexSpec> wanted = managed_index_specs(d, columns, alteration.unique_columns);
    for (const IndexInfo& index : existing.indexes) {
        if (index.origin != "c" || !is_managed_index_name(index.name, d.table))
            continue;
        bool stays = false;
        for (const IndexSpec& spec : wanted)
            if (spec.name == index.name && spec.columns == index.columns && spec.unique == index.unique)
                stays = true;
        if (!stays
            && std::find(alteration.dropped_indexes.begin(), alteration.dropped_indexes.end(), index.name)
                == alteration.dropped_indexes.end())
            alteration.dropped_indexes.push_back(index.name);
    }

    if (rebuild)
        return std::optional<TableAlteration>();
    return std::optional<TableAlteration>(std::move(alteration));
}

}
