#include <zub/persistence/schema.hpp>

#include <algorithm>

#include <zub/persistence/sql_text.hpp>

namespace zub::persistence {

namespace {

    SqlValue text(const std::string& value) { return SqlValue::text(value); }

    std::string text_or_empty(const Row& row, size_t column)
    {
        SqlValue value = row.get(column);
        return value.as_text() ? *value.as_text() : std::string();
    }

    int64_t int_or_zero(const Row& row, size_t column)
    {
        SqlValue value = row.get(column);
        return value.as_int() ? *value.as_int() : 0;
    }

    std::string upper_ascii(std::string text)
    {
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        return text;
    }

    DbResult<void> run(Driver& driver, const std::string& sql, const Values& params = {})
    {
        DbResult<uint64_t> done = driver.execute(sql, params);
        if (!done)
            return zub::Err { done.error() };
        return {};
    }

}

DbResult<void> create_bookkeeping_table(Driver& driver)
{
    return run(driver,
        "CREATE TABLE IF NOT EXISTS _zub_schema (table_name TEXT PRIMARY KEY, fingerprint TEXT NOT NULL, "
        "version "
        "INTEGER NOT NULL)");
}

DbResult<uint32_t> database_version(Driver& driver)
{
    uint32_t version = 0;
    DbResult<void> done = driver.query("SELECT version FROM _zub_schema WHERE table_name = '_db'", {},
        [&](const Row& row) { version = uint32_t(uint64_t(int_or_zero(row, 0))); });
    if (!done)
        return zub::Err { done.error() };
    return version;
}

namespace {

    DbResult<void> write_version(Driver& driver, uint32_t version)
    {
        return run(driver,
            "INSERT INTO _zub_schema (table_name, fingerprint, version) VALUES ('_db', '', ?) ON "
            "CONFLICT(table_name) DO UPDATE SET version = excluded.version",
            { SqlValue::integer(version) });
    }

    // Writes the version and commits; any failure rolls back.
    DbResult<void> finish_version(Driver& driver, uint32_t version)
    {
        DbResult<void> done = write_version(driver, version);
        if (done)
            done = driver.commit();
        if (!done)
            (void)driver.rollback();
        return done;
    }

}

DbResult<void> apply_migrations(Driver& driver, std::vector<MigrationStage> stages)
{
    uint32_t target = 0;
    for (const MigrationStage& stage : stages)
        target = std::max(target, stage.to);
    DbResult<uint32_t> stored = database_version(driver);
    if (!stored)
        return zub::Err { stored.error() };
    uint32_t current = *stored;
    if (target != 0 && current > target)
        return fail(ErrorKind::Schema,
            "database is at version " + std::to_string(current) + ", newer than this build's "
                + std::to_string(target)
                + " — refusing to open (an old app writing a new schema is how data rots)");
    std::stable_sort(stages.begin(), stages.end(),
        [](const MigrationStage& a, const MigrationStage& b) { return a.from < b.from; });
    for (MigrationStage& stage : stages) {
        if (stage.from == current) {
            if (DbResult<void> begun = driver.begin(); !begun)
                return begun;
            DbResult<void> ran = stage.run ? stage.run(driver) : DbResult<void>();
            if (!ran) {
                (void)driver.rollback();
                return ran;
            }
            if (DbResult<void> done = finish_version(driver, stage.to); !done)
                return done;
            current = stage.to;
        } else if (stage.to > current) {
            return fail(ErrorKind::Schema,
                "migration stage " + std::to_string(stage.from) + "→" + std::to_string(stage.to)
                    + " does not start at the database's version " + std::to_string(current));
        }
    }
    if (target != 0 && current != target) {
        if (DbResult<void> begun = driver.begin(); !begun)
            return begun;
        return finish_version(driver, target);
    }
    return {};
}

DbResult<std::optional<std::string>> stored_fingerprint(Driver& driver, const std::string& table)
{
    std::optional<std::string> found;
    DbResult<void> done = driver.query("SELECT fingerprint FROM _zub_schema WHERE table_name = ?",
        Values { text(table) }, [&](const Row& row) {
            if (const std::string* value = row.at(0).as_text())
                found = *value;
        });
    if (!done)
        return zub::Err { done.error() };
    return found;
}

DbResult<void> store_fingerprint(Driver& driver, const std::string& table, const std::string& fingerprint)
{
    return run(driver,
        "INSERT INTO _zub_schema (table_name, fingerprint, version) VALUES (?, ?, 0) ON CONFLICT(table_name) "
        "DO "
        "UPDATE SET fingerprint = excluded.fingerprint",
        { text(table), text(fingerprint) });
}

DbResult<bool> table_exists(Driver& driver, const std::string& table)
{
    bool seen = false;
    DbResult<void> done = driver.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?",
        Values { text(table) }, [&](const Row&) { seen = true; });
    if (!done)
        return zub::Err { done.error() };
    return seen;
}

DbResult<TableInfo> introspect_table(
    Driver& driver, const std::optional<std::string>& schema, const std::string& table)
{
    TableInfo info;
    DbResult<void> done
        = driver.query(pragma_statement(schema, "table_info", table), {}, [&](const Row& row) {
              info.columns.push_back(ColumnInfo { text_or_empty(row, 1), upper_ascii(text_or_empty(row, 2)),
                  int_or_zero(row, 3) != 0, int_or_zero(row, 5) != 0, std::nullopt });
          });
    if (!done)
        return zub::Err { done.error() };
    done = driver.query(pragma_statement(schema, "foreign_key_list", table), {}, [&](const Row& row) {
        std::string from = text_or_empty(row, 3);
        for (ColumnInfo& column : info.columns)
            if (column.name == from) {
                column.reference = ForeignKeyRef { text_or_empty(row, 2), text_or_empty(row, 4),
                    upper_ascii(text_or_empty(row, 6)) };
                break;
            }
    });
    if (!done)
        return zub::Err { done.error() };
    done = driver.query(pragma_statement(schema, "index_list", table), {}, [&](const Row& row) {
        info.indexes.push_back(
            IndexInfo { text_or_empty(row, 1), text_or_empty(row, 3), int_or_zero(row, 2) != 0, {} });
    });
    if (!done)
        return zub::Err { done.error() };
    for (IndexInfo& index : info.indexes) {
        std::vector<std::pair<int64_t, std::string>> columns;
        done = driver.query(pragma_statement(schema, "index_info", index.name), {},
            [&](const Row& row) { columns.emplace_back(int_or_zero(row, 0), text_or_empty(row, 2)); });
        if (!done)
            return zub::Err { done.error() };
        std::stable_sort(
            columns.begin(), columns.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [seq, name] : columns)
            index.columns.push_back(std::move(name));
    }
    return info;
}

DbResult<std::vector<ForeignKeyViolation>> foreign_key_violations(Driver& driver)
{
    std::vector<ForeignKeyViolation> out;
    DbResult<void> done = driver.query("PRAGMA foreign_key_check", {}, [&](const Row& row) {
        SqlValue rowid = row.get(1);
        out.push_back(ForeignKeyViolation { text_or_empty(row, 0),
            rowid.as_int() ? std::optional<int64_t>(*rowid.as_int()) : std::nullopt, text_or_empty(row, 2),
            int_or_zero(row, 3) });
    });
    if (!done)
        return zub::Err { done.error() };
    return out;
}

DbResult<bool> foreign_keys_enabled(Driver& driver)
{
    bool on = false;
    DbResult<void> done
        = driver.query("PRAGMA foreign_keys", {}, [&](const Row& row) { on = int_or_zero(row, 0) != 0; });
    if (!done)
        return zub::Err { done.error() };
    return on;
}

DbResult<void> reconcile_trigger(Driver& driver, const std::optional<std::string>& schema,
    const std::string& trigger, const std::string& statement)
{
    std::optional<std::string> stored;
    bool found = false;
    DbResult<void> done = driver.query("SELECT sql FROM " + qualified_identifier(schema, "sqlite_master")
            + " WHERE type = 'trigger' AND name = ?",
        Values { text(trigger) }, [&](const Row& row) {
            found = true;
            if (const std::string* sql = row.at(0).as_text())
                stored = *sql;
        });
    if (!done)
        return done;
    if (found && stored == statement)
        return {};
    if (found)
        if (DbResult<void> dropped
            = run(driver, "DROP TRIGGER IF EXISTS " + qualified_identifier(schema, trigger));
            !dropped)
            return dropped;
    return run(driver, statement);
}

SideTableTexts side_table_texts(const ModelDeclaration& d)
{
    SideTableTexts t;
    std::string table = quote_identifier(d.table);
    std::string key = quote_identifier(d.key_column());
    if (!d.fts_columns.empty()) {
        std::string fts = quote_identifier(d.table + "_fts");
        std::string columns = quoted_column_list(d.fts_columns);
        std::string news;
        std::string olds;
        for (size_t i = 0; i < d.fts_columns.size(); ++i) {
            std::string quoted = quote_identifier(d.fts_columns[i]);
            news += (i ? ", new." : "new.") + quoted;
            olds += (i ? ", old." : "old.") + quoted;
        }
        TriggerColumns update = trigger_column_lists(d.key_column(), d.fts_columns);
        t.fts_table = "CREATE VIRTUAL TABLE IF NOT EXISTS " + fts + " USING fts5(" + columns + ", content="
            + quote_literal(d.table) + ", content_rowid=" + quote_literal(d.key_column()) + ")";
        t.fts_insert = "CREATE TRIGGER " + quote_identifier(d.table + "_fts_ai") + " AFTER INSERT ON " + table
            + " BEGIN INSERT INTO " + fts + "(rowid, " + columns + ") VALUES (new." + key + ", " + news
            + "); END";
        t.fts_delete = "CREATE TRIGGER " + quote_identifier(d.table + "_fts_ad") + " AFTER DELETE ON " + table
            + " BEGIN INSERT INTO " + fts + "(" + fts + ", rowid, " + columns + ") VALUES ('delete', old."
            + key + ", " + olds + "); END";
        t.fts_update = "CREATE TRIGGER " + quote_identifier(d.table + "_fts_au") + " AFTER UPDATE OF "
            + update.columns + " ON " + table + " WHEN " + update.condition + " BEGIN INSERT INTO " + fts
            + "(" + fts + ", rowid, " + columns + ") VALUES ('delete', old." + key + ", " + olds
            + "); INSERT INTO " + fts + "(rowid, " + columns + ") VALUES (new." + key + ", " + news
            + "); END";
        t.fts_rebuild = "INSERT INTO " + fts + "(" + fts + ") VALUES ('rebuild')";
    }
    if (d.spatial) {
        std::string geo = quote_identifier(d.table + "_geo");
        std::string lat = quote_identifier(d.spatial->lat);
        std::string lon = quote_identifier(d.spatial->lon);
        std::string box = "new." + key + ", new." + lat + ", new." + lat + ", new." + lon + ", new." + lon;
        t.geo_table = "CREATE VIRTUAL TABLE IF NOT EXISTS " + geo + " USING rtree(" + key
            + ", min_lat, max_lat, min_lon, max_lon)";
        t.geo_insert = "CREATE TRIGGER " + quote_identifier(d.table + "_geo_ai") + " AFTER INSERT ON " + table
            + " BEGIN INSERT OR REPLACE INTO " + geo + " VALUES (" + box + "); END";
        // Delete and insert, no conflict clause: inside an upsert's DO UPDATE the statement's own
        // conflict policy overrides a trigger's OR REPLACE, and the box already there would fail it.
        t.geo_update = "CREATE TRIGGER " + quote_identifier(d.table + "_geo_au") + " AFTER UPDATE OF " + lat
            + ", " + lon + " ON " + table + " BEGIN DELETE FROM " + geo + " WHERE " + key + " = old." + key
            + "; INSERT INTO " + geo + " VALUES (" + box + "); END";
        t.geo_delete = "CREATE TRIGGER " + quote_identifier(d.table + "_geo_ad") + " AFTER DELETE ON " + table
            + " BEGIN DELETE FROM " + geo + " WHERE " + key + " = old." + key + "; END";
        t.geo_fill = "INSERT OR REPLACE INTO " + geo + " SELECT " + key + ", " + lat + ", " + lat + ", " + lon
            + ", " + lon + " FROM " + table;
    }
    return t;
}

namespace {

    // One side table (the full-text index or the spatial index): refused when the engine lacks its
    // module; else the table, then its three triggers, and on first creation the statement that
    // fills it from the rows already there.
    struct SideTable {
        const char* declared; // "fts(…)"
        const char* module; // "FTS5"
        bool engine_has_module;
        std::string name;
        const std::string* create;
        std::pair<std::string, const std::string*> triggers[3];
        const std::string* fill;
    };

    DbResult<void> create_side_table(Driver& driver, const std::string& table, const SideTable& side)
    {
        if (!side.engine_has_module)
            return fail(ErrorKind::Unsupported,
                "`" + table + "` declares " + side.declared + " but this driver's engine has no "
                    + side.module + " — the bundled and cipher engines compile it in");
        DbResult<bool> existed = table_exists(driver, side.name);
        if (!existed)
            return zub::Err { existed.error() };
        if (DbResult<void> done = run(driver, *side.create); !done)
            return done;
        for (const auto& [trigger, statement] : side.triggers)
            if (DbResult<void> done = reconcile_trigger(driver, std::nullopt, trigger, *statement); !done)
                return done;
        if (!*existed)
            if (DbResult<void> done = run(driver, *side.fill); !done)
                return done;
        return {};
    }

}

DbResult<void> create_side_tables(Driver& driver, const ModelDeclaration& d, EngineModules modules)
{
    SideTableTexts t = side_table_texts(d);
    if (!d.fts_columns.empty()) {
        const SideTable fts { "fts(…)", "FTS5", modules.fts5, d.table + "_fts", &t.fts_table,
            { { d.table + "_fts_ai", &t.fts_insert }, { d.table + "_fts_ad", &t.fts_delete },
                { d.table + "_fts_au", &t.fts_update } },
            &t.fts_rebuild };
        if (DbResult<void> done = create_side_table(driver, d.table, fts); !done)
            return done;
    }
    if (d.spatial) {
        const SideTable geo { "spatial(…)", "R*Tree", modules.rtree, d.table + "_geo", &t.geo_table,
            { { d.table + "_geo_ai", &t.geo_insert }, { d.table + "_geo_au", &t.geo_update },
                { d.table + "_geo_ad", &t.geo_delete } },
            &t.geo_fill };
        if (DbResult<void> done = create_side_table(driver, d.table, geo); !done)
            return done;
    }
    return {};
}

}
