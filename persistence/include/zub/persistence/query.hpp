#pragma once

// Model queries: a predicate over one model's columns, sort terms and a limit, written as a key-list
// or count select, evaluated in memory for the fallback, and the change set between two key lists.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <zub/model/key.hpp>
#include <zub/persistence/error.hpp>
#include <zub/persistence/values.hpp>

namespace zub::persistence {

enum class Quantifier : uint8_t { Any = 0, All = 1, None = 2, Empty = 3, AtLeast = 4 };

struct Predicate;
using PredicateBox = std::shared_ptr<const Predicate>;

// Column names are static texts; the values of In, NotIn and KeyIn are in ascending order.
struct Predicate {
    struct True { };
    enum class Compare : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
    struct Comparison {
        Compare op;
        std::string_view column;
        SqlValue value;
    };
    struct Contains {
        std::string needle;
        std::string_view column;
        bool folded { false };
    };
    struct StartsWith {
        std::string prefix;
        std::string_view column;
        bool folded { false };
    };
    struct Between {
        SqlValue low;
        SqlValue high;
        std::string_view column;
    };
    struct In {
        Values values;
        std::string_view column;
        bool negated { false };
    };
    struct KeyIn {
        std::vector<model::Key> keys;
    };
    struct Related {
        Quantifier quantifier { Quantifier::Any };
        uint64_t count { 0 };
        std::string_view model;
        std::string_view field;
        std::string_view target;
        PredicateBox child;
    };
    struct And {
        PredicateBox left, right;
    };
    struct Or {
        PredicateBox left, right;
    };
    struct Not {
        PredicateBox child;
    };
    struct Raw {
        std::string sql; // written by code, never from outside input
        Values values;
    };
    struct Matches {
        std::string query;
        std::vector<std::string_view> columns;
    };
    struct WithinBox {
        std::string_view lat, lon;
        double min_lat, max_lat, min_lon, max_lon;
    };
    using Node = std::variant<True, Comparison, Contains, StartsWith, Between, In, KeyIn, Related, And, Or,
        Not, Raw, Matches, WithinBox>;
    Node node { True {} };

    static Predicate always() { return {}; }
    static Predicate eq(std::string_view column, SqlValue value)
    {
        return { Comparison { Compare::Eq, column, std::move(value) } };
    }
    static Predicate ne(std::string_view column, SqlValue value)
    {
        return { Comparison { Compare::Ne, column, std::move(value) } };
    }
    static Predicate lt(std::string_view column, SqlValue value)
    {
        return { Comparison { Compare::Lt, column, std::move(value) } };
    }
    static Predicate le(std::string_view column, SqlValue value)
    {
        return { Comparison { Compare::Le, column, std::move(value) } };
    }
    static Predicate gt(std::string_view column, SqlValue value)
    {
        return { Comparison { Compare::Gt, column, std::move(value) } };
    }
    static Predicate ge(std::string_view column, SqlValue value)
    {
        return { Comparison { Compare::Ge, column, std::move(value) } };
    }
    static Predicate contains(std::string_view column, std::string needle, bool folded = false)
    {
        return { Contains { std::move(needle), column, folded } };
    }
    static Predicate starts_with(std::string_view column, std::string prefix, bool folded = false)
    {
        return { StartsWith { std::move(prefix), column, folded } };
    }
    static Predicate between(std::string_view column, SqlValue low, SqlValue high)
    {
        return { Between { std::move(low), std::move(high), column } };
    }
    static Predicate in(std::string_view column, Values values)
    {
        return { In { std::move(values), column, false } };
    }
    static Predicate not_in(std::string_view column, Values values)
    {
        return { In { std::move(values), column, true } };
    }
    static Predicate key_in(std::vector<model::Key> keys) { return { KeyIn { std::move(keys) } }; }
    static Predicate related(Quantifier quantifier, uint64_t count, std::string_view model,
        std::string_view field, std::string_view target, Predicate child)
    {
        return { Related {
            quantifier, count, model, field, target, std::make_shared<const Predicate>(std::move(child)) } };
    }
    static Predicate both(Predicate left, Predicate right)
    {
        return { And { std::make_shared<const Predicate>(std::move(left)),
            std::make_shared<const Predicate>(std::move(right)) } };
    }
    static Predicate either(Predicate left, Predicate right)
    {
        return { Or { std::make_shared<const Predicate>(std::move(left)),
            std::make_shared<const Predicate>(std::move(right)) } };
    }
    static Predicate negate(Predicate child)
    {
        return { Not { std::make_shared<const Predicate>(std::move(child)) } };
    }
    static Predicate raw(std::string sql, Values values)
    {
        return { Raw { std::move(sql), std::move(values) } };
    }
    static Predicate matches(std::string query, std::vector<std::string_view> columns)
    {
        return { Matches { std::move(query), std::move(columns) } };
    }
    static Predicate within_box(std::string_view lat, std::string_view lon, double min_lat, double max_lat,
        double min_lon, double max_lon)
    {
        return { WithinBox { lat, lon, min_lat, max_lat, min_lon, max_lon } };
    }
    bool is_true() const { return std::holds_alternative<True>(node); }
};

struct SortTerm {
    std::string_view field;
    bool ascending { true };
    bool rank { false };
    static SortTerm asc(std::string_view field) { return { field, true, false }; }
    static SortTerm desc(std::string_view field) { return { field, false, false }; }
    static SortTerm by_rank() { return { {}, true, true }; }
};

struct Query {
    std::optional<uint64_t> limit;
    Predicate predicate;
    std::vector<SortTerm> sort;

    // The predicate, or the conjunction of the current one and `next` (filters nest to the left).
    Query filter(Predicate next) &&;
    Query order_by(SortTerm term) &&;
    Query limited(uint64_t count) &&
    {
        limit = count;
        return std::move(*this);
    }
};

struct QueryError {
    enum class Kind : uint8_t { FoldUnavailable, FoldInFallback, UnwiredRelation, NoFullText };
    Kind kind;
    std::string model;
    std::string field;
    std::string display() const;
    friend bool operator==(const QueryError&, const QueryError&) = default;
};
template <class T> using QueryResult = zub::Result<T, QueryError>;

struct RelationInfo {
    enum class Kind : uint8_t { Forward, Reverse, Join, Child };
    Kind kind { Kind::Forward };
    std::string related_key_column; // Forward, Join, Child
    std::string related_column; // Forward, Reverse, Child
    std::string outer_column; // Forward, Reverse, Child
    std::string join_model; // Join
    std::string join_to_outer; // Join
    std::string join_to_related; // Join
    std::string outer_key_column; // Join
};

// What the writer asks of the models a container holds.
class Catalog {
public:
    virtual ~Catalog() = default;
    virtual std::optional<RelationInfo> relation(std::string_view model, std::string_view field) const = 0;
    virtual std::optional<std::string> key_column(std::string_view model) const = 0;
    virtual std::string table_ref(std::string_view model) const = 0;
    // The full-text table reference and its match column.
    virtual std::optional<std::pair<std::string, std::string>> fulltext(std::string_view model) const = 0;
    virtual std::string fulltext_key_column(std::string_view model) const = 0;
    virtual std::optional<std::string> geo_table(
        std::string_view model, std::string_view lat, std::string_view lon) const = 0;
    virtual bool has_fold() const = 0;
};

struct SqlStatement {
    std::string sql;
    Values params;
};

// The text a full-text search term is matched as: one FTS5 string literal (double quotes, inner
// ones doubled), so that no operator, column filter or prefix mark in it is ever interpreted.
std::string fts5_string_literal(std::string_view text);

QueryResult<std::string> predicate_sql(const Predicate& predicate, std::string_view model,
    std::string_view table, std::string_view quoted_key, const Catalog& catalog, bool ranked, Values& params,
    uint64_t& aliases);
QueryResult<SqlStatement> keys_sql(const Catalog& catalog, std::string_view model, const Query& query);
QueryResult<SqlStatement> count_sql(const Catalog& catalog, std::string_view model, const Query& query);

// ---- in memory ----

// Null < numbers (Int and Real compared numerically, reals in IEEE total order) < Text < Blob.
int compare_values(const SqlValue& a, const SqlValue& b);

// A row read by column name; nothing for a column it does not hold.
class FieldLookup {
public:
    virtual ~FieldLookup() = default;
    virtual const SqlValue* get(std::string_view column) const = 0;
};

// A fallback row: the key first, then the selected columns.
class FetchedRecord : public FieldLookup {
public:
    FetchedRecord(const std::vector<std::string_view>& columns, const Values& row)
        : m_columns(columns)
        , m_row(row)
    {
    }
    const SqlValue* get(std::string_view column) const override;

private:
    const std::vector<std::string_view>& m_columns;
    const Values& m_row;
};

enum class Truth : uint8_t { False = 0, True = 1, Undetermined = 2 };
Truth evaluate(const Predicate& predicate, model::Key key, const FieldLookup& row);

struct RelationDependency {
    std::vector<std::string_view> columns;
    std::string_view model;
    std::string_view field;
    std::string_view target;
};
struct QueryDependencies {
    std::vector<std::string_view> columns;
    std::vector<RelationDependency> relations;
};
QueryDependencies query_dependencies(const Query& query);

struct FallbackPlan {
    std::string sql;
    Values params;
    std::vector<std::string_view> columns; // after the key
};
QueryResult<FallbackPlan> fallback_plan(const Catalog& catalog, std::string_view model, const Query& query);

// ---- change sets ----

struct KeyChange {
    enum class Kind : uint8_t { Insert, Remove, Move };
    Kind kind;
    size_t index; // Insert, Remove: the index; Move: from
    size_t to; // Move
    model::Key key;
    friend bool operator==(const KeyChange&, const KeyChange&) = default;
};
struct KeyDiff {
    enum class Kind : uint8_t { Unchanged, Changes, Reset };
    Kind kind { Kind::Unchanged };
    std::vector<KeyChange> changes;
};
// Compares `keys` with `next`; unless they are equal, `next` becomes `keys`.
KeyDiff diff_keys(std::vector<model::Key>& keys, std::vector<model::Key> next);

}
