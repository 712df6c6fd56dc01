#include <zub/persistence/sql_text.hpp>

#include <cmath>
#include <cstdio>

namespace zub::persistence {

std::string quote_identifier(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string qualified_identifier(const std::optional<std::string>& schema, std::string_view name)
{
    if (schema)
        return quote_identifier(*schema) + "." + quote_identifier(name);
    return quote_identifier(name);
}

std::string pragma_statement(
    const std::optional<std::string>& schema, std::string_view pragma, std::string_view table)
{
    std::string out = "PRAGMA ";
    if (schema)
        out += quote_identifier(*schema) + ".";
    out += pragma;
    out += "(" + quote_identifier(table) + ")";
    return out;
}

std::string quote_literal(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

DbResult<std::string> default_literal(const SqlValue& value)
{
    switch (value.kind()) {
    case SqlValue::Kind::Null:
        return std::string("NULL");
    case SqlValue::Kind::Int:
        return std::to_string(*value.as_int());
    case SqlValue::Kind::Real: {
        double real = *value.as_real();
        if (!std::isfinite(real))
            return fail(
                ErrorKind::Schema, real_text(real) + " has no SQL literal to use as a column default");
        return real_text(real);
    }
    case SqlValue::Kind::Text:
        return quote_literal(*value.as_text());
    case SqlValue::Kind::Blob: {
        std::string out = "X'";
        for (uint8_t byte : *value.as_blob()) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            out += hex;
        }
        return out + "'";
    }
    }
    return std::string("NULL");
}

bool is_managed_index_name(std::string_view index, std::string_view table)
{
    for (std::string_view prefix : { std::string_view("zub_idx_"), std::string_view("zub_uidx_") }) {
        std::string wanted = std::string(prefix) + std::string(table) + "_";
        if (index.substr(0, wanted.size()) == wanted)
            return true;
    }
    return false;
}

TriggerColumns trigger_column_lists(std::string_view first, std::span<const std::string> further)
{
    std::vector<std::string_view> names { first };
    for (const std::string& name : further)
        if (name != first)
            names.push_back(name);
    TriggerColumns out;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string quoted = quote_identifier(names[i]);
        if (i > 0) {
            out.columns += ", ";
            out.condition += " OR ";
        }
        out.columns += quoted;
        out.condition += "new." + quoted + " IS NOT old." + quoted;
    }
    return out;
}

std::optional<std::string> leading_quoted_identifier(std::string_view text)
{
    if (text.size() < 2 || text[0] != '"')
        return std::nullopt;
    std::string out;
    size_t at = 1;
    while (at < text.size()) {
        char c = text[at];
        if (c != '"') {
            out += c;
            ++at;
            continue;
        }
        if (at + 1 == text.size())
            return out;
        if (text[at + 1] == '"') {
            out += '"';
            at += 2;
            continue;
        }
        return out;
    }
    return std::nullopt;
}

bool TableDescriptor::is_key(std::string_view column) const
{
    for (const std::string& key : key_columns)
        if (key == column)
            return true;
    return false;
}

std::string quoted_column_list(std::span<const std::string> names)
{
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += quote_identifier(names[i]);
    }
    return out;
}

std::vector<std::string> update_assignments(const TableDescriptor& table)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const std::string& column = table.columns[i];
        if (table.is_key(column))
            continue;
        std::string quoted = quote_identifier(column);
        if (table.is_deferred(i))
            out.push_back(quoted + " = COALESCE(excluded." + quoted + ", " + quoted + ")");
        else
            out.push_back(quoted + " = excluded." + quoted);
    }
    return out;
}

std::string upsert_statement(const TableDescriptor& table, size_t rows)
{
    std::string group = "(";
    for (size_t i = 0; i < table.columns.size(); ++i)
        group += i == 0 ? "?" : ", ?";
    group += ")";
    std::string out
        = "INSERT INTO " + table.quoted_table() + " (" + quoted_column_list(table.columns) + ") VALUES ";
    out.reserve(out.size() + rows * (group.size() + 2) + 128);
    for (size_t row = 0; row < std::max<size_t>(rows, 1); ++row) {
        if (row > 0)
            out += ", ";
        out += group;
    }
    out += " ON CONFLICT(" + quoted_column_list(table.key_columns) + ") ";
    std::vector<std::string> assignments = update_assignments(table);
    if (assignments.empty())
        return out + "DO NOTHING";
    out += "DO UPDATE SET ";
    for (size_t i = 0; i < assignments.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += assignments[i];
    }
    return out;
}

std::string select_column_list(const TableDescriptor& table)
{
    std::string out;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += table.is_deferred(i) ? std::string("NULL") : quote_identifier(table.columns[i]);
    }
    return out;
}

KeyCondition in_list_condition(std::string_view quoted_column, std::span<const model::Key> keys)
{
    KeyCondition out;
    out.text = std::string(quoted_column) + " IN (";
    for (size_t i = 0; i < keys.size(); ++i)
        out.text += i == 0 ? "?" : ", ?";
    out.text += ")";
    out.params = keys_to_sql_values(keys);
    return out;
}

namespace {

    class InListWriter final : public KeyConditionWriter {
    public:
        explicit InListWriter(std::string quoted)
            : m_quoted(std::move(quoted))
        {
        }
        KeyCondition condition(std::span<const model::Key> keys) const override
        {
            return in_list_condition(m_quoted, keys);
        }

    private:
        std::string m_quoted;
    };

    class OrOfKeyConditions final : public KeyConditionWriter {
    public:
        explicit OrOfKeyConditions(std::shared_ptr<const KeyConditionWriter> one)
            : m_one(std::move(one))
        {
        }
        KeyCondition condition(std::span<const model::Key> keys) const override
        {
            KeyCondition out;
            for (size_t i = 0; i < keys.size(); ++i) {
                KeyCondition one = m_one ? m_one->condition(keys.subspan(i, 1)) : KeyCondition {};
                if (i > 0)
                    out.text += " OR ";
                out.text += "(" + one.text + ")";
                for (SqlValue& value : one.params)
                    out.params.push_back(std::move(value));
            }
            return out;
        }

    private:
        std::shared_ptr<const KeyConditionWriter> m_one;
    };

}

std::shared_ptr<const KeyConditionWriter> key_condition_writer(const TableDescriptor& table)
{
    if (table.key_columns.size() == 1)
        return std::make_shared<InListWriter>(quote_identifier(table.key_columns[0]));
    return std::make_shared<OrOfKeyConditions>(table.composite_key_writer);
}

}
