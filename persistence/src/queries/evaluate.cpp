#include <zub/persistence/query.hpp>

#include <algorithm>
#include <bit>
#include <cstring>

#include <zub/persistence/fold.hpp>
#include <zub/persistence/sql_text.hpp>

namespace zub::persistence {

namespace {

    int value_class(const SqlValue& v)
    {
        switch (v.kind()) {
        case SqlValue::Kind::Null:
            return 0;
        case SqlValue::Kind::Int:
        case SqlValue::Kind::Real:
            return 1;
        case SqlValue::Kind::Text:
            return 2;
        case SqlValue::Kind::Blob:
            return 3;
        }
        return 0;
    }

    // IEEE 754 total order on the bit patterns.
    int compare_reals(double a, double b)
    {
        auto key = [](double d) {
            int64_t bits = std::bit_cast<int64_t>(d);
            return bits < 0 ? int64_t(uint64_t(bits) ^ 0x7FFFFFFFFFFFFFFFull) : bits;
        };
        int64_t x = key(a), y = key(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }

    template <class Bytes> int compare_bytes(const Bytes& a, const Bytes& b)
    {
        size_t common = std::min(a.size(), b.size());
        if (common > 0)
            if (int c = std::memcmp(a.data(), b.data(), common); c != 0)
                return c < 0 ? -1 : 1;
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    }

    // Same variant and same value; a NaN equals nothing.
    bool same_value(const SqlValue& a, const SqlValue& b) { return a == b; }

    bool member(const Values& sorted, const SqlValue& value)
    {
        auto at = std::partition_point(sorted.begin(), sorted.end(),
            [&](const SqlValue& element) { return compare_values(element, value) < 0; });
        for (; at != sorted.end() && compare_values(*at, value) == 0; ++at)
            if (same_value(*at, value))
                return true;
        return false;
    }

    Truth of(bool b) { return b ? Truth::True : Truth::False; }
    Truth both(Truth a, Truth b)
    {
        if (a == Truth::False || b == Truth::False)
            return Truth::False;
        if (a == Truth::Undetermined || b == Truth::Undetermined)
            return Truth::Undetermined;
        return Truth::True;
    }
    Truth either(Truth a, Truth b)
    {
        if (a == Truth::True || b == Truth::True)
            return Truth::True;
        if (a == Truth::Undetermined || b == Truth::Undetermined)
            return Truth::Undetermined;
        return Truth::False;
    }

    const SqlValue* present(const FieldLookup& row, std::string_view column)
    {
        const SqlValue* value = row.get(column);
        return value && !value->is_null() ? value : nullptr;
    }

    Truth coordinate_within(const FieldLookup& row, std::string_view column, double low, double high)
    {
        const SqlValue* value = present(row, column);
        if (!value)
            return Truth::Undetermined;
        double d;
        if (const int64_t* i = value->as_int())
            d = double(*i);
        else if (const double* r = value->as_real())
            d = *r;
        else
            return Truth::False;
        return of(d >= low && d <= high);
    }

    void add_column(std::vector<std::string_view>& columns, std::string_view column)
    {
        if (std::find(columns.begin(), columns.end(), column) == columns.end())
            columns.push_back(column);
    }

    void collect_columns(const Predicate& predicate, std::vector<std::string_view>& columns)
    {
        using P = Predicate;
        std::visit(
            [&](const auto& node) {
                using N = std::decay_t<decltype(node)>;
                if constexpr (
                    std::is_same_v<N,
                        P::Comparison> || std::is_same_v<N, P::Contains> || std::is_same_v<N, P::StartsWith> || std::is_same_v<N, P::Between> || std::is_same_v<N, P::In>)
                    add_column(columns, node.column);
                else if constexpr (std::is_same_v<N, P::WithinBox>) {
                    add_column(columns, node.lat);
                    add_column(columns, node.lon);
                } else if constexpr (std::is_same_v<N, P::Matches>) {
                    for (std::string_view column : node.columns)
                        add_column(columns, column);
                } else if constexpr (std::is_same_v<N, P::And> || std::is_same_v<N, P::Or>) {
                    collect_columns(*node.left, columns);
                    collect_columns(*node.right, columns);
                } else if constexpr (std::is_same_v<N, P::Not>)
                    collect_columns(*node.child, columns);
            },
            predicate.node);
    }

    void collect_relations(const Predicate& predicate, std::vector<RelationDependency>& relations)
    {
        using P = Predicate;
        std::visit(
            [&](const auto& node) {
                using N = std::decay_t<decltype(node)>;
                if constexpr (std::is_same_v<N, P::Related>) {
                    RelationDependency dependency { {}, node.model, node.field, node.target };
                    collect_columns(*node.child, dependency.columns);
                    relations.push_back(std::move(dependency));
                    collect_relations(*node.child, relations);
                } else if constexpr (std::is_same_v<N, P::And> || std::is_same_v<N, P::Or>) {
                    collect_relations(*node.left, relations);
                    collect_relations(*node.right, relations);
                } else if constexpr (std::is_same_v<N, P::Not>)
                    collect_relations(*node.child, relations);
            },
            predicate.node);
    }

    // Whether the predicate holds a node of the kind `test` accepts, relation children included.
    template <class Test> bool holds(const Predicate& predicate, Test test)
    {
        using P = Predicate;
        if (test(predicate))
            return true;
        return std::visit(
            [&](const auto& node) {
                using N = std::decay_t<decltype(node)>;
                if constexpr (std::is_same_v<N, P::And> || std::is_same_v<N, P::Or>)
                    return holds(*node.left, test) || holds(*node.right, test);
                else if constexpr (std::is_same_v<N, P::Not> || std::is_same_v<N, P::Related>)
                    return holds(*node.child, test);
                else
                    return false;
            },
            predicate.node);
    }

    bool is_folded(const Predicate& p)
    {
        if (const auto* c = std::get_if<Predicate::Contains>(&p.node))
            return c->folded;
        if (const auto* s = std::get_if<Predicate::StartsWith>(&p.node))
            return s->folded;
        return false;
    }

    void conjuncts(const Predicate& predicate, std::vector<const Predicate*>& out)
    {
        if (const auto* node = std::get_if<Predicate::And>(&predicate.node)) {
            conjuncts(*node->left, out);
            conjuncts(*node->right, out);
            return;
        }
        out.push_back(&predicate);
    }

}

int compare_values(const SqlValue& a, const SqlValue& b)
{
    int ca = value_class(a), cb = value_class(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    switch (ca) {
    case 1: {
        const int64_t* ia = a.as_int();
        const int64_t* ib = b.as_int();
        if (ia && ib)
            return *ia < *ib ? -1 : *ia > *ib ? 1 : 0;
        double da = ia ? double(*ia) : *a.as_real();
        double db = ib ? double(*ib) : *b.as_real();
        return compare_reals(da, db);
    }
    case 2:
        return compare_bytes(*a.as_text(), *b.as_text());
    case 3:
        return compare_bytes(*a.as_blob(), *b.as_blob());
    default:
        return 0;
    }
}

const SqlValue* FetchedRecord::get(std::string_view column) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i] == column)
            return i + 1 < m_row.size() ? &m_row[i + 1] : nullptr;
    return nullptr;
}

Truth evaluate(const Predicate& predicate, model::Key key, const FieldLookup& row)
{
    using P = Predicate;
    return std::visit(
        [&](const auto& node) -> Truth {
            using N = std::decay_t<decltype(node)>;
            if constexpr (
                std::is_same_v<N,
                    P::True> || std::is_same_v<N, P::Related> || std::is_same_v<N, P::Raw> || std::is_same_v<N, P::Matches>) {
                return Truth::True;
            } else if constexpr (std::is_same_v<N, P::Comparison>) {
                const SqlValue* value = present(row, node.column);
                if (node.value.is_null() && (node.op == P::Compare::Eq || node.op == P::Compare::Ne))
                    return of((value == nullptr) == (node.op == P::Compare::Eq));
                if (!value)
                    return Truth::Undetermined;
                switch (node.op) {
                case P::Compare::Eq:
                    return of(same_value(*value, node.value));
                case P::Compare::Ne:
                    return of(!same_value(*value, node.value));
                case P::Compare::Lt:
                    return of(compare_values(*value, node.value) < 0);
                case P::Compare::Le:
                    return of(compare_values(*value, node.value) <= 0);
                case P::Compare::Gt:
                    return of(compare_values(*value, node.value) > 0);
                case P::Compare::Ge:
                    return of(compare_values(*value, node.value) >= 0);
                }
                return Truth::Undetermined;
            } else if constexpr (std::is_same_v<N, P::Contains> || std::is_same_v<N, P::StartsWith>) {
                const SqlValue* value = present(row, node.column);
                const std::string* text = value ? value->as_text() : nullptr;
                if (!text)
                    return Truth::Undetermined;
                std::string haystack = node.folded ? fold_lower(*text) : *text;
                if constexpr (std::is_same_v<N, P::Contains>) {
                    std::string needle = node.folded ? fold_lower(node.needle) : node.needle;
                    return of(haystack.find(needle) != std::string::npos);
                } else {
                    std::string prefix = node.folded ? fold_lower(node.prefix) : node.prefix;
                    return of(haystack.rfind(prefix, 0) == 0);
                }
            } else if constexpr (std::is_same_v<N, P::Between>) {
                const SqlValue* value = present(row, node.column);
                if (!value)
                    return Truth::Undetermined;
                return of(compare_values(*value, node.low) >= 0 && compare_values(*value, node.high) <= 0);
            } else if constexpr (std::is_same_v<N, P::In>) {
                const SqlValue* value = present(row, node.column);
                if (!value)
                    return Truth::Undetermined;
                return of(member(node.values, *value) != node.negated);
            } else if constexpr (std::is_same_v<N, P::KeyIn>) {
                return of(std::binary_search(node.keys.begin(), node.keys.end(), key,
                    [](model::Key a, model::Key b) { return a.word() < b.word(); }));
            } else if constexpr (std::is_same_v<N, P::And>) {
                return both(evaluate(*node.left, key, row), evaluate(*node.right, key, row));
            } else if constexpr (std::is_same_v<N, P::Or>) {
                return either(evaluate(*node.left, key, row), evaluate(*node.right, key, row));
            } else if constexpr (std::is_same_v<N, P::Not>) {
                Truth child = evaluate(*node.child, key, row);
                return child == Truth::Undetermined ? child : of(child == Truth::False);
            } else if constexpr (std::is_same_v<N, P::WithinBox>) {
                return both(coordinate_within(row, node.lat, node.min_lat, node.max_lat),
                    coordinate_within(row, node.lon, node.min_lon, node.max_lon));
            }
        },
        predicate.node);
}

QueryDependencies query_dependencies(const Query& query)
{
    QueryDependencies out;
    collect_columns(query.predicate, out.columns);
    for (const SortTerm& term : query.sort)
        if (!term.rank)
            add_column(out.columns, term.field);
    collect_relations(query.predicate, out.relations);
    return out;
}

QueryResult<FallbackPlan> fallback_plan(const Catalog& catalog, std::string_view model, const Query& query)
{
    if (holds(query.predicate,
            [](const Predicate& p) { return std::holds_alternative<Predicate::Related>(p.node); })
        && holds(query.predicate, is_folded))
        return zub::Err { QueryError { QueryError::Kind::FoldInFallback, {}, {} } };
    std::optional<std::string> key_column = catalog.key_column(model);
    if (!key_column)
        return zub::Err { QueryError { QueryError::Kind::UnwiredRelation, {}, {} } };
    std::string key = quote_identifier(*key_column);
    std::string t = catalog.table_ref(model);
    FallbackPlan plan;
    std::vector<const Predicate*> parts;
    conjuncts(query.predicate, parts);
    uint64_t aliases = 0;
    std::string where;
    for (const Predicate* part : parts) {
        if (holds(*part, is_folded))
            continue;
        QueryResult<std::string> text
            = predicate_sql(*part, model, t, key, catalog, false, plan.params, aliases);
        if (!text)
            return zub::Err { text.error() };
        if (*text == "1")
            continue;
        where += (where.empty() ? "" : " AND ") + *text;
    }
    plan.columns = query_dependencies(query).columns;
    plan.sql = "SELECT " + t + "." + key;
    for (std::string_view column : plan.columns)
        plan.sql += ", " + t + "." + quote_identifier(column);
    plan.sql += " FROM " + t;
    if (!where.empty())
        plan.sql += " WHERE " + where;
    plan.sql += " ORDER BY ";
    for (const SortTerm& term : query.sort)
        if (!term.rank)
            plan.sql += t + "." + quote_identifier(term.field) + (term.ascending ? " ASC, " : " DESC, ");
    plan.sql += t + "." + key + " ASC";
    return plan;
}

}
