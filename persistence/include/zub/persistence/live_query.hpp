#pragma once

// A query a view watches: its ordered keys (or its count) stay current as the container commits,
// refreshes and sees edits, and every change of the result bumps its trigger once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zub/model/key.hpp>
#include <zub/persistence/error.hpp>
#include <zub/persistence/query.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::persistence {

class ModelContainer;

// SQL written by the application itself, with the tables it reads.
struct RawQuery {
    std::string sql;
    Values params;
    std::vector<std::string> tables;
};

// The changes of a key list not yet taken by a view: none, entries to apply in order, or a reset
// (reload the whole list).
struct ChangeLog {
    enum class Kind : uint8_t { Absent, Changes, Reset };
    Kind kind { Kind::Absent };
    std::vector<KeyChange> changes;
};

class LiveQuery {
public:
    ~LiveQuery();
    LiveQuery(const LiveQuery&) = delete;
    LiveQuery& operator=(const LiveQuery&) = delete;

    // The current keys (or count) for a reader: a stale query is brought up to date first, and the
    // reading computation subscribes to the trigger.
    std::vector<model::Key> keys(ModelContainer& container);
    uint64_t count(ModelContainer& container);
    // The failure of the latest run (tracked), cleared by the next successful one.
    std::optional<Error> error() const { return m_error.get(); }

    reactive::Signal<uint64_t> trigger() const { return m_trigger; }
    reactive::Signal<std::optional<Error>> error_signal() const { return m_error; }
    // Hands the pending changes to a view, leaving none.
    ChangeLog take_changes() { return std::exchange(m_log, ChangeLog {}); }

    // The results as they stand, untracked and without a re-run.
    const std::vector<model::Key>& current_keys() const { return m_keys; }
    uint64_t current_count() const { return m_count; }
    bool is_stale() const { return m_stale; }
    bool reruns_after_commit() const { return m_rerun_after_commit; }
    const std::string& table() const { return m_table; }

    // Runs the query again and publishes what changed.
    void rerun(ModelContainer& container);

private:
    friend class ModelContainer;
    LiveQuery() = default;

    std::optional<RawQuery> m_raw;
    Query m_query;
    QueryDependencies m_dependencies;
    std::string m_table;
    model::Key m_collection;
    bool m_count_mode { false };
    reactive::ScopeKey m_scope;
    reactive::Signal<uint64_t> m_trigger;
    reactive::Signal<std::optional<Error>> m_error;
    std::vector<model::Key> m_keys;
    uint64_t m_count { 0 };
    ChangeLog m_log;
    bool m_stale { false };
    bool m_rerun_after_commit { false };
};

}
