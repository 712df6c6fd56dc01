#include "lib/sqlite_driver.hpp"

#include <cstring>

#include <zub/persistence/fold.hpp>
#include <zub/process/utf8.hpp>

namespace zub::persistence {

namespace {

    std::string_view trimmed(std::string_view sql)
    {
        const char* space = " \t\n\r\f\v";
        size_t first = sql.find_first_not_of(space);
        if (first == std::string_view::npos)
            return {};
        size_t last = sql.find_last_not_of(space);
        return sql.substr(first, last - first + 1);
    }

    Error in_statement(std::string message, std::string_view sql)
    {
        return Error::driver(std::move(message) + " in `" + std::string(sql) + "`");
    }

    SqlValue column_value(sqlite3_stmt* statement, int column)
    {
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return SqlValue::integer(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return SqlValue::real(sqlite3_column_double(statement, column));
        case SQLITE_TEXT: {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            int length = sqlite3_column_bytes(statement, column);
            return SqlValue::text(
                process::utf8::decode_lossy(std::string_view(text ? text : "", size_t(length))));
        }
        case SQLITE_BLOB: {
            auto bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
            int length = sqlite3_column_bytes(statement, column);
            return SqlValue::blob(bytes ? SqlValue::Blob(bytes, bytes + length) : SqlValue::Blob {});
        }
        default:
            return SqlValue::null();
        }
    }

    int bind_value(sqlite3_stmt* statement, int index, const SqlValue& value)
    {
        switch (value.kind()) {
        case SqlValue::Kind::Null:
            return sqlite3_bind_null(statement, index);
        case SqlValue::Kind::Int:
            return sqlite3_bind_int64(statement, index, *value.as_int());
        case SqlValue::Kind::Real:
            return sqlite3_bind_double(statement, index, *value.as_real());
        case SqlValue::Kind::Text: {
            const std::string& text = *value.as_text();
            return sqlite3_bind_text64(
                statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        case SqlValue::Kind::Blob: {
            const SqlValue::Blob& bytes = *value.as_blob();
            if (bytes.empty())
                return sqlite3_bind_zeroblob(statement, index, 0);
            return sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        }
        }
        return SQLITE_MISUSE;
    }

    void zub_fold(sqlite3_context* context, int, sqlite3_value** arguments)
    {
        if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) {
            sqlite3_result_null(context);
            return;
        }
        auto text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
        int length = sqlite3_value_bytes(arguments[0]);
        try {
            std::string folded = fold_lower(std::string_view(text ? text : "", size_t(length)));
            sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } catch (const std::bad_alloc&) {
            sqlite3_result_error_nomem(context);
        }
    }

    int trace_statement(unsigned, void* context, void* p, void* x)
    {
        auto& state = *static_cast<SqliteDriver::TraceState*>(context);
        auto statement = static_cast<sqlite3_stmt*>(p);
        auto unexpanded = static_cast<const char*>(x);
        auto report = [&](std::string_view text) {
            if (process::utf8::is_valid(text))
                state.hook(std::string(text));
        };
        std::string_view raw = unexpanded ? std::string_view(unexpanded) : std::string_view();
        if (unexpanded && raw.size() >= 2 && raw.substr(0, 2) == "--" && process::utf8::is_valid(raw)) {
            state.hook(std::string(raw));
            return 0;
        }
        int steps = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 0);
        int runs = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_RUN, 0);
        if (runs != 0 && statement == state.last_statement && steps == state.last_vm_steps) {
            state.hook("-- foreign-key action");
            return 0;
        }
        state.last_statement = statement;
        state.last_vm_steps = steps;
        if (char* expanded = sqlite3_expanded_sql(statement)) {
            report(expanded);
            sqlite3_free(expanded);
            return 0;
        }
        if (unexpanded)
            report(raw);
        return 0;
    }

}

SqliteDriver::SqliteDriver(sqlite3* db)
    : m_db(db)
{
}

SqliteDriver::~SqliteDriver()
{
    for (Cached& entry : m_cache)
        sqlite3_finalize(entry.statement);
    m_cache.clear();
    sqlite3_close_v2(m_db);
    m_trace.reset();
}

std::string SqliteDriver::engine_message() const { return sqlite3_errmsg(m_db); }

void SqliteDriver::install_trace(std::function<void(const std::string&)> hook)
{
    m_trace = std::make_unique<TraceState>();
    m_trace->hook = std::move(hook);
    sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, trace_statement, m_trace.get());
}

std::vector<std::string> SqliteDriver::cached_statements() const
{
    std::vector<std::string> out;
    for (const Cached& entry : m_cache)
        out.push_back(entry.sql);
    return out;
}

DbResult<sqlite3_stmt*> SqliteDriver::prepare(std::string_view sql, bool cached)
{
    std::string_view key = trimmed(sql);
    if (cached) {
        auto found = m_cache_index.find(std::string(key));
        if (found != m_cache_index.end()) {
            sqlite3_stmt* statement = found->second->statement;
            m_cache.erase(found->second);
            m_cache_index.erase(found);
            return statement;
        }
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &statement, &tail);
    if (rc != SQLITE_OK)
        return zub::Err { in_statement(engine_message(), sql) };
    if (!statement)
        return zub::Err { in_statement("no statement", sql) };
    const char* end = sql.data() + sql.size();
    if (tail && tail < end) {
        // A second statement after the first (whitespace and comments alone prepare to nothing).
        sqlite3_stmt* second = nullptr;
        int second_rc = sqlite3_prepare_v2(m_db, tail, int(end - tail), &second, nullptr);
        bool more = second_rc != SQLITE_OK || second != nullptr;
        sqlite3_finalize(second);
        if (more) {
            sqlite3_finalize(statement);
            return zub::Err { in_statement("Multiple statements provided", sql) };
        }
    }
    return statement;
}

void SqliteDriver::give_back(std::string_view sql, sqlite3_stmt* statement, bool cached)
{
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (!cached) {
        sqlite3_finalize(statement);
        return;
    }
    std::string key(trimmed(sql));
    if (m_cache_index.count(key) != 0) { // the same text was prepared again meanwhile (re-entrant use)
        sqlite3_finalize(statement);
        return;
    }
    m_cache.push_front({ key, statement });
    m_cache_index.emplace(std::move(key), m_cache.begin());
    if (m_cache.size() > CACHE_CAPACITY) {
        Cached& oldest = m_cache.back();
        m_cache_index.erase(oldest.sql);
        sqlite3_finalize(oldest.statement);
        m_cache.pop_back();
    }
}

namespace {

    // Binds `params` in order; answers the failure message, or empty text.
    std::string bind_all(sqlite3* db, sqlite3_stmt* statement, std::span<const SqlValue> params)
    {
        int declared = sqlite3_bind_parameter_count(statement);
        size_t given = 0;
        for (const SqlValue& value : params) {
            ++given;
            if (given > size_t(declared))
                break;
            if (bind_value(statement, int(given), value) != SQLITE_OK)
                return sqlite3_errmsg(db);
        }
        if (given != size_t(declared))
            return "Wrong number of parameters passed to query. Got " + std::to_string(given) + ", needed "
                + std::to_string(declared);
        return {};
    }

}

DbResult<uint64_t> SqliteDriver::execute(std::string_view sql, std::span<const SqlValue> params)
{
    DbResult<sqlite3_stmt*> prepared = prepare(sql, true);
    if (!prepared)
        return zub::Err { prepared.error() };
    sqlite3_stmt* statement = *prepared;
    if (std::string bad = bind_all(m_db, statement, params); !bad.empty()) {
        give_back(sql, statement, true);
        return zub::Err { in_statement(std::move(bad), sql) };
    }
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        give_back(sql, statement, true);
        return zub::Err { in_statement("Execute returned results - did you mean to call query?", sql) };
    }
    if (rc != SQLITE_DONE) {
        std::string message = engine_message();
        give_back(sql, statement, true);
        return zub::Err { in_statement(std::move(message), sql) };
    }
    uint64_t changes = uint64_t(sqlite3_changes64(m_db));
    give_back(sql, statement, true);
    return changes;
}

DbResult<void> SqliteDriver::run_rows(std::string_view sql, std::span<const SqlValue> params, bool cached,
    const std::function<void(sqlite3_stmt*, const Row&)>& each)
{
    DbResult<sqlite3_stmt*> prepared = prepare(sql, cached);
    if (!prepared)
        return zub::Err { prepared.error() };
    sqlite3_stmt* statement = *prepared;
    if (std::string bad = bind_all(m_db, statement, params); !bad.empty()) {
        give_back(sql, statement, cached);
        return zub::Err { in_statement(std::move(bad), sql) };
    }
    Values values;
    while (true) {
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            std::string message = engine_message();
            give_back(sql, statement, cached);
            return zub::Err { Error::driver(std::move(message)) };
        }
        int count = sqlite3_column_count(statement);
        values.clear();
        values.reserve(size_t(count));
        for (int column = 0; column < count; ++column)
            values.push_back(column_value(statement, column));
        try {
            each(statement, Row(values));
        } catch (...) {
            give_back(sql, statement, cached);
            throw;
        }
    }
    give_back(sql, statement, cached);
    return {};
}

DbResult<void> SqliteDriver::query(
    std::string_view sql, std::span<const SqlValue> params, const RowCallback& each)
{
    return run_rows(sql, params, true, [&](sqlite3_stmt*, const Row& row) { each(row); });
}

DbResult<void> SqliteDriver::query_with_columns(
    std::string_view sql, std::span<const SqlValue> params, const ColumnsRowCallback& each)
{
    std::optional<std::vector<std::string>> columns;
    return run_rows(sql, params, false, [&](sqlite3_stmt* statement, const Row& row) {
        if (!columns) {
            columns.emplace();
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const char* name = sqlite3_column_name(statement, i);
                columns->push_back(name ? name : "");
            }
        }
        each(*columns, row);
    });
}

DbResult<void> SqliteDriver::begin()
{
    DbResult<uint64_t> done = execute("BEGIN", {});
    if (!done)
        return zub::Err { done.error() };
    return {};
}

DbResult<void> SqliteDriver::commit()
{
    DbResult<uint64_t> done = execute("COMMIT", {});
    if (!done)
        return zub::Err { done.error() };
    return {};
}

DbResult<void> SqliteDriver::rollback()
{
    DbResult<uint64_t> done = execute("ROLLBACK", {});
    if (!done)
        return zub::Err { done.error() };
    return {};
}

DbResult<void> SqliteDriver::execute_batch(std::string_view sql)
{
    std::string text(sql);
    char* message = nullptr;
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string error = message ? message : engine_message();
        sqlite3_free(message);
        return zub::Err { Error::driver(error + " in batch") };
    }
    return {};
}

bool SqliteDriver::has_module(std::string_view name)
{
    bool found = false;
    std::string sql = "SELECT 1 FROM pragma_module_list WHERE name = ?";
    SqlValue param = SqlValue::text(std::string(name));
    DbResult<void> done = query(sql, std::span(&param, 1), [&](const Row&) { found = true; });
    return done && found;
}

DbResult<std::unique_ptr<Driver>> open_connection(DatabaseConfig config)
{
    std::string name = config.path ? *config.path : std::string(":memory:");
    if (size_t nul = name.find('\0'); nul != std::string::npos)
        return fail(ErrorKind::Driver, "nul byte found in provided data at position: " + std::to_string(nul));
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return fail(ErrorKind::Driver, message);
    }
    auto driver = std::make_unique<SqliteDriver>(db);
    if (config.key)
        return fail(ErrorKind::Unsupported, "this build has no encryption — enable the `cipher` feature");
    if (config.trace)
        driver->install_trace(config.trace);
    if (sqlite3_create_function_v2(db, "zub_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, zub_fold,
            nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return fail(ErrorKind::Driver, std::string("registering zub_fold: ") + sqlite3_errmsg(db));
    if (sqlite3_busy_timeout(db, int(std::min<uint32_t>(config.busy_timeout_ms, 2147483647u))) != SQLITE_OK)
        return fail(ErrorKind::Driver, sqlite3_errmsg(db));
    // The start-up pragmas fail with the engine's message alone.
    auto pragma = [&](const char* sql) -> DbResult<void> {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(ErrorKind::Driver, sqlite3_errmsg(db));
        return {};
    };
    if (config.foreign_keys)
        if (DbResult<void> done = pragma("PRAGMA foreign_keys = ON;"); !done)
            return zub::Err { done.error() };
    if (config.wal && config.path)
        if (DbResult<void> done = pragma("PRAGMA journal_mode = WAL;"); !done)
            return zub::Err { done.error() };
    if (config.on_open)
        config.on_open(*driver);
    return std::unique_ptr<Driver>(std::move(driver));
}

}
