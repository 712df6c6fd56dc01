#pragma once

// The bookkeeping table, database versions and migration stages, fingerprints, catalogue
// look-ups and trigger reconciliation, over one connection.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <zub/persistence/declaration.hpp>
#include <zub/persistence/driver.hpp>

namespace zub::persistence {

// One step of the application's own data migration, from one database version to the next.
struct MigrationStage {
    std::function<DbResult<void>(Driver& driver)> run;
    uint32_t from { 0 };
    uint32_t to { 0 };
};

DbResult<void> create_bookkeeping_table(Driver& driver);
// The version in the "_db" row of _zub_schema, 0 without one.
DbResult<uint32_t> database_version(Driver& driver);
// Runs the stages that start at the database's version, each in its own transaction.
DbResult<void> apply_migrations(Driver& driver, std::vector<MigrationStage> stages);

DbResult<std::optional<std::string>> stored_fingerprint(Driver& driver, const std::string& table);
DbResult<void> store_fingerprint(Driver& driver, const std::string& table, const std::string& fingerprint);

DbResult<bool> table_exists(Driver& driver, const std::string& table);
DbResult<TableInfo> introspect_table(
    Driver& driver, const std::optional<std::string>& schema, const std::string& table);
DbResult<std::vector<ForeignKeyViolation>> foreign_key_violations(Driver& driver);
DbResult<bool> foreign_keys_enabled(Driver& driver);

// Leaves the trigger when its stored text is `statement` byte for byte; else drops it (when there is
// one) and runs `statement`.
DbResult<void> reconcile_trigger(Driver& driver, const std::optional<std::string>& schema,
    const std::string& trigger, const std::string& statement);

// The full-text and bounding-box side tables of a model with their triggers, filled when new.
struct EngineModules {
    bool fts5 { false };
    bool rtree { false };
};
DbResult<void> create_side_tables(Driver& driver, const ModelDeclaration& declaration, EngineModules modules);

// The side-table statements of a model, as they stand in the file.
struct SideTableTexts {
    std::string fts_table, fts_insert, fts_delete, fts_update, fts_rebuild;
    std::string geo_table, geo_insert, geo_update, geo_delete, geo_fill;
};
SideTableTexts side_table_texts(const ModelDeclaration& declaration);

// Brings an existing or missing table to the declaration inside the caller's transaction (opened
// with BEGIN) and commits it; on failure the transaction is left open for the caller to roll back.
struct MigrationPlan {
    std::string fingerprint;
    bool check_foreign_keys { false };
    std::optional<TableAlteration> alteration;
    std::optional<TableInfo> existing;
};
DbResult<void> create_table(Driver& driver, const ModelDeclaration& declaration,
    const std::vector<DeclaredColumn>& columns, const MigrationPlan& plan, EngineModules modules);

}
