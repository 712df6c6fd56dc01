#include <zub/persistence/schema.hpp>
#include <zub/persistence/sql_text.hpp>

namespace zub::persistence {

namespace {

    DbResult<void> run(Driver& driver, const std::string& sql, const Values& params = {})
    {
        DbResult<uint64_t> done = driver.execute(sql, params);
        if (!done)
            return zub::Err { done.error() };
        return {};
    }

    // The table first as STRICT; an engine that refuses STRICT tables gets the plain statement.
    DbResult<void> create_model_table(
        Driver& driver, const std::string& quoted, const std::vector<DeclaredColumn>& columns)
    {
        std::string text = create_table_text(quoted, columns);
        if (run(driver, text + " STRICT"))
            return {};
        return run(driver, text);
    }

    DbResult<void> drop_stale_full_text(Driver& driver, const std::string& table)
    {
        DbResult<bool> exists = table_exists(driver, table + "_fts");
        if (!exists)
            return zub::Err { exists.error() };
        if (!*exists)
            return {};
        for (const char* suffix : { "ai", "ad", "au" })
            if (DbResult<void> done
                = run(driver, "DROP TRIGGER IF EXISTS " + quote_identifier(table + "_fts_" + suffix));
                !done)
                return done;
        if (DbResult<void> done = run(driver, "DROP TABLE " + quote_identifier(table + "_fts")); !done)
            return done;
        return run(driver, "DROP TABLE IF EXISTS " + quote_identifier(table + "_fts_keys"));
    }

    DbResult<void> alter_in_place(Driver& driver, const ModelDeclaration& d,
        const std::vector<DeclaredColumn>& columns, const TableAlteration& alteration)
    {
        std::string table = quote_identifier(d.table);
        for (const std::string& index : alteration.dropped_indexes)
            if (DbResult<void> done = run(driver, "DROP INDEX IF EXISTS " + quote_identifier(index)); !done)
                return done;
        for (size_t position : alteration.added_columns) {
            const DeclaredColumn& column = columns.at(position);
            SqlValue fallback = value_at(d.default_values, column.field_position);
            std::string quoted = quote_identifier(column.declared.column);
            std::string sql = "ALTER TABLE " + table + " ADD COLUMN " + quoted + " "
                + std::string(type_word(column.declared.type));
            if (column.declared.not_null) {
                DbResult<std::string> literal = default_literal(fallback);
                if (!literal)
                    return zub::Err { literal.error() };
                sql += " NOT NULL DEFAULT " + *literal;
            }
            if (column.reference)
                sql += references_clause(*column.reference);
            if (DbResult<void> done = run(driver, sql); !done)
                return done;
            if (!fallback.is_null() && !column.declared.not_null)
                if (DbResult<void> done
                    = run(driver, "UPDATE " + table + " SET " + quoted + " = ?", { fallback });
                    !done)
                    return done;
        }
        for (const std::string& column : alteration.dropped_columns)
            if (DbResult<void> done
                = run(driver, "ALTER TABLE " + table + " DROP COLUMN " + quote_identifier(column));
                !done)
                return done;
        return {};
    }

    DbResult<void> rebuild(Driver& driver, const ModelDeclaration& d,
        const std::vector<DeclaredColumn>& columns, const TableInfo& existing)
    {
        std::string table = quote_identifier(d.table);
        std::string fresh = quote_identifier(d.table + "_new");
        auto declared = [&](const std::string& name) {
            for (const DeclaredColumn& column : columns)
                if (column.declared.column == name)
                    return true;
            return false;
        };
        std::vector<std::string> indexes;
        DbResult<void> listed = driver.query("SELECT name, sql FROM \"sqlite_master\" WHERE type = 'index' "
                                             "AND tbl_name = ? AND sql IS NOT NULL",
            Values { SqlValue::text(d.table) }, [&](const Row& row) {
                SqlValue name_value = row.get(0);
                std::string name = name_value.as_text() ? *name_value.as_text() : std::string();
                if (is_managed_index_name(name, d.table))
                    return;
                const IndexInfo* info = nullptr;
                for (const IndexInfo& index : existing.indexes)
                    if (index.name == name)
                        info = &index;
                if (!info)
                    return;
                for (const std::string& column : info->columns)
                    if (!declared(column))
                        return;
                if (const std::string* sql = row.at(1).as_text())
                    indexes.push_back(*sql);
            });
        if (!listed)
            return listed;
        std::vector<std::string> triggers;
        listed = driver.query(
            "SELECT sql FROM \"sqlite_master\" WHERE type = 'trigger' AND tbl_name = ? AND sql IS NOT "
            "NULL ORDER BY rowid",
            Values { SqlValue::text(d.table) }, [&](const Row& row) {
                if (const std::string* sql = row.at(0).as_text())
                    triggers.push_back(*sql);
            });
        if (!listed)
            return listed;

        auto wrapped = [&]() -> DbResult<void> {
            if (DbResult<void> done = run(driver, "DROP TABLE IF EXISTS " + fresh); !done)
                return done;
            if (DbResult<void> done = create_model_table(driver, fresh, columns); !done)
                return done;
            std::string names;
            std::string sources;
            for (size_t i = 0; i < columns.size(); ++i) {
                const DeclaredColumn& column = columns[i];
                std::string quoted = quote_identifier(column.declared.column);
                DbResult<std::string> literal
                    = default_literal(value_at(d.default_values, column.field_position));
                if (!literal)
                    return zub::Err { literal.error() };
                const ColumnInfo* old = nullptr;
                for (const ColumnInfo& info : existing.columns)
                    if (info.name == column.declared.column)
                        old = &info;
                std::string source;
                if (!old)
                    source = *literal;
                else if (column.required() && !old->not_null)
                    source = "COALESCE(" + quoted + ", " + *literal + ")";
                else
                    source = quoted;
                names += (i ? ", " : "") + quoted;
                sources += (i ? ", " : "") + source;
            }
            if (DbResult<void> done = run(
                    driver, "INSERT INTO " + fresh + " (" + names + ") SELECT " + sources + " FROM " + table);
                !done)
                return done;
            if (DbResult<void> done = run(driver, "DROP TABLE " + table); !done)
                return done;
            if (DbResult<void> done = driver.execute_batch("PRAGMA legacy_alter_table = ON"); !done)
                return done;
            DbResult<void> renamed = run(driver, "ALTER TABLE " + fresh + " RENAME TO " + table);
            if (DbResult<void> done = driver.execute_batch("PRAGMA legacy_alter_table = OFF"); !done)
                return done;
            if (!renamed)
                return renamed;
            for (const std::string& index : indexes)
                if (DbResult<void> done = run(driver, index); !done)
                    return done;
            return {};
        };
        if (DbResult<void> done = wrapped(); !done)
            return fail(done.error().kind, "rebuilding `" + d.table + "`: " + done.error().message);
        for (const std::string& trigger : triggers)
            (void)run(driver, trigger); // a trigger that no longer fits the table is left out
        return {};
    }

}

DbResult<void> create_table(Driver& driver, const ModelDeclaration& d,
    const std::vector<DeclaredColumn>& columns, const MigrationPlan& plan, EngineModules modules)
{
    if (DbResult<void> done = drop_stale_full_text(driver, d.table); !done)
        return done;
    std::vector<std::string> unique_columns;
    if (!plan.existing) {
        if (DbResult<void> done = create_model_table(driver, quote_identifier(d.table), columns); !done)
            return done;
    } else if (plan.alteration) {
        if (DbResult<void> done = alter_in_place(driver, d, columns, *plan.alteration); !done)
            return done;
        unique_columns = plan.alteration->unique_columns;
    } else {
        if (DbResult<void> done = rebuild(driver, d, columns, *plan.existing); !done)
            return done;
    }
    for (const IndexSpec& index : managed_index_specs(d, columns, unique_columns)) {
        std::string sql = std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS "
            + quote_identifier(index.name) + " ON " + quote_identifier(d.table) + "("
            + quoted_column_list(index.columns) + ")";
        if (DbResult<void> done = run(driver, sql); !done)
            return done;
    }
    if (plan.check_foreign_keys) {
        DbResult<std::vector<ForeignKeyViolation>> violations = foreign_key_violations(driver);
        if (!violations)
            return zub::Err { violations.error() };
        if (!violations->empty())
            return fail(ErrorKind::Schema,
                "rebuilding `" + d.table + "` leaves " + std::to_string(violations->size())
                    + " row(s) with a dangling foreign key (" + violations->front().display()
                    + "); the file is unchanged");
    }
    if (DbResult<void> done = create_side_tables(driver, d, modules); !done)
        return done;
    if (DbResult<void> done = store_fingerprint(driver, d.table, plan.fingerprint); !done)
        return done;
    return driver.commit();
}

}
