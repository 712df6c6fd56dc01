#pragma once

// The connection behind a model container and the one interface every statement runs through.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zub/persistence/error.hpp>
#include <zub/persistence/values.hpp>

namespace zub::persistence {

using RowCallback = std::function<void(const Row& row)>;
using ColumnsRowCallback = std::function<void(const std::vector<std::string>& columns, const Row& row)>;

// One open connection. Values are bound to ?1, ?2, … in order; failures are Driver errors.
class Driver {
public:
    virtual ~Driver() = default;

    // Runs one statement that returns no rows; answers the number of rows it changed.
    virtual DbResult<uint64_t> execute(std::string_view sql, std::span<const SqlValue> params) = 0;
    // Runs one statement, calling `each` once per result row in order.
    virtual DbResult<void> query(
        std::string_view sql, std::span<const SqlValue> params, const RowCallback& each)
        = 0;
    virtual DbResult<void> begin() = 0;
    virtual DbResult<void> commit() = 0;
    virtual DbResult<void> rollback() = 0;
    // Runs any number of statements without parameters.
    virtual DbResult<void> execute_batch(std::string_view sql) = 0;
    // As query, with the result's column names; never cached.
    virtual DbResult<void> query_with_columns(
        std::string_view sql, std::span<const SqlValue> params, const ColumnsRowCallback& each)
        = 0;

    // Whether the engine has the FTS5 and R*Tree modules.
    virtual bool has_module(std::string_view name) = 0;
};

// An encryption key: its bytes are overwritten with zeros before its storage is freed.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::vector<uint8_t> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    SecretBytes(SecretBytes&& other) noexcept
        : m_bytes(std::move(other.m_bytes))
    {
    }
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes();
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    void wipe();
    std::vector<uint8_t> m_bytes;
};

// Where a database lives and how its connection is set up.
struct DatabaseConfig {
    std::optional<std::string> path; // none: a private in-memory database
    std::optional<SecretBytes> key;
    uint32_t busy_timeout_ms { 5000 };
    bool wal { true };
    bool foreign_keys { true };
    std::function<void(Driver& driver)> on_open;
    std::function<void(const std::string& line)> trace; // must not throw

    static DatabaseConfig in_memory();
    static DatabaseConfig at_path(std::string path);
    // A file of that name in the application's data directory (created when missing). The name
    // may not be empty or hold a slash, a backslash or two dots in a row.
    static DbResult<DatabaseConfig> app_data(std::string_view file_name);
};

// The application's data directory, or an Unsupported error when the environment names none.
DbResult<std::filesystem::path> data_dir_for_app();

// Opens (creating when missing) the configured database with zub_fold, the busy timeout, foreign
// keys and the write-ahead journal for files.
DbResult<std::unique_ptr<Driver>> open_connection(DatabaseConfig config);

}
