#pragma once

#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include <sqlite3.h>

#include <zub/persistence/driver.hpp>

namespace zub::persistence {

// The driver over one SQLite connection, with a cache of the 16 statements used last.
class SqliteDriver final : public Driver {
public:
    static constexpr size_t CACHE_CAPACITY = 16;

    explicit SqliteDriver(sqlite3* db);
    ~SqliteDriver() override;
    SqliteDriver(const SqliteDriver&) = delete;
    SqliteDriver& operator=(const SqliteDriver&) = delete;

    DbResult<uint64_t> execute(std::string_view sql, std::span<const SqlValue> params) override;
    DbResult<void> query(
        std::string_view sql, std::span<const SqlValue> params, const RowCallback& each) override;
    DbResult<void> begin() override;
    DbResult<void> commit() override;
    DbResult<void> rollback() override;
    DbResult<void> execute_batch(std::string_view sql) override;
    DbResult<void> query_with_columns(
        std::string_view sql, std::span<const SqlValue> params, const ColumnsRowCallback& each) override;
    bool has_module(std::string_view name) override;

    // The texts of the cached statements, most recently used first.
    std::vector<std::string> cached_statements() const;

    struct TraceState {
        std::function<void(const std::string&)> hook;
        sqlite3_stmt* last_statement { nullptr };
        int last_vm_steps { -1 };
    };
    void install_trace(std::function<void(const std::string&)> hook);
    sqlite3* handle() const { return m_db; }

private:
    struct Cached {
        std::string sql;
        sqlite3_stmt* statement;
    };
    DbResult<sqlite3_stmt*> prepare(std::string_view sql, bool cached);
    void give_back(std::string_view sql, sqlite3_stmt* statement, bool cached);
    DbResult<void> run_rows(std::string_view sql, std::span<const SqlValue> params, bool cached,
        const std::function<void(sqlite3_stmt*, const Row&)>& each);
    std::string engine_message() const;

    sqlite3* m_db;
    std::list<Cached> m_cache; // most recently used first
    std::unordered_map<std::string, std::list<Cached>::iterator> m_cache_index;
    std::unique_ptr<TraceState> m_trace;
};

}
