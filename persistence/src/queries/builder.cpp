#include <zub/persistence/query.hpp>

#include <zub/persistence/fold.hpp>
#include <zub/persistence/sql_text.hpp>

namespace zub::persistence {

namespace {

    size_t scalar_count(std::string_view utf8)
    {
        size_t count = 0;
        for (unsigned char c : utf8)
            if ((c & 0xC0) != 0x80)
                ++count;
        return count;
    }

    std::string column_of(std::string_view table, std::string_view column)
    {
        return std::string(table) + "." + quote_identifier(column);
    }

    std::string placeholders(size_t count)
    {
        std::string out;
        for (size_t i = 0; i < count; ++i)
            out += i == 0 ? "?" : ", ?";
        return out;
    }

    const char* comparison_word(Predicate::Compare op)
    {
        switch (op) {
        case Predicate::Compare::Eq:
            return " = ?";
        case Predicate::Compare::Ne:
            return " <> ?";
        case Predicate::Compare::Lt:
            return " < ?";
        case Predicate::Compare::Le:
            return " <= ?";
        case Predicate::Compare::Gt:
            return " > ?";
        case Predicate::Compare::Ge:
            return " >= ?";
        }
        return " = ?";
    }

    QueryError no_fulltext() { return QueryError { QueryError::Kind::NoFullText, {}, {} }; }

    // The query text of the first Matches node, depth first, left before right.
    const Predicate::Matches* first_match(const Predicate& predicate)
    {
        return std::visit(
            [](const auto& node) -> const Predicate::Matches* {
                using N = std::decay_t<decltype(node)>;
                if constexpr (std::is_same_v<N, Predicate::Matches>)
                    return &node;
                else if constexpr (std::is_same_v<N, Predicate::And> || std::is_same_v<N, Predicate::Or>) {
                    if (const Predicate::Matches* found = first_match(*node.left))
                        return found;
                    return first_match(*node.right);
                } else if constexpr (std::is_same_v<N, Predicate::Not>)
                    return first_match(*node.child);
                else
                    return nullptr;
            },
            predicate.node);
    }

    std::string order_terms(
        std::string_view table, std::string_view key, const std::vector<SortTerm>& sort, bool ranks)
    {
        std::string out;
        for (const SortTerm& term : sort) {
            if (term.rank) {
                if (ranks)
                    out += "zub_rank.rank, ";
                continue;
            }
            out += column_of(table, term.field) + (term.ascending ? " ASC, " : " DESC, ");
        }
        return out + std::string(table) + "." + std::string(key) + " ASC";
    }

}

std::string QueryError::display() const
{
    switch (kind) {
    case Kind::FoldUnavailable:
    case Kind::FoldInFallback:
        return "case-insensitive predicate needs the driver's zub_fold function";
    case Kind::UnwiredRelation:
        return "`" + model + "." + field + "` is not a wired relation of this container";
    case Kind::NoFullText:
        return "matches()/rank() needs a #[model(fts(\xE2\x80\xA6))] declaration";
    }
    return {};
}

Query Query::filter(Predicate next) &&
{
    predicate
        = predicate.is_true() ? std::move(next) : Predicate::both(std::move(predicate), std::move(next));
    return std::move(*this);
}

Query Query::order_by(SortTerm term) &&
{
    sort.push_back(term);
    return std::move(*this);
}

std::string fts5_string_literal(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

QueryResult<std::string> predicate_sql(const Predicate& predicate, std::string_view model, std::string_view t,
    std::string_view key, const Catalog& catalog, bool ranked, Values& params, uint64_t& aliases)
{
    using P = Predicate;
    auto child_sql = [&](const Predicate& child) {
        return predicate_sql(child, model, t, key, catalog, ranked, params, aliases);
    };
    return std::visit(
        [&](const auto& node) -> QueryResult<std::string> {
            using N = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<N, P::True>) {
                return std::string("1");
            } else if constexpr (std::is_same_v<N, P::Comparison>) {
                bool null = node.value.is_null();
                if (node.op == P::Compare::Eq && null)
                    return column_of(t, node.column) + " IS NULL";
                if (node.op == P::Compare::Ne && null)
                    return column_of(t, node.column) + " IS NOT NULL";
                params.push_back(node.value);
                return column_of(t, node.column) + comparison_word(node.op);
            } else if constexpr (std::is_same_v<N, P::Contains>) {
                if (node.folded) {
                    if (!catalog.has_fold())
                        return zub::Err { QueryError { QueryError::Kind::FoldUnavailable, {}, {} } };
                    params.push_back(SqlValue::text(fold_lower(node.needle)));
                    return "instr(zub_fold(" + column_of(t, node.column) + "), ?) > 0";
                }
                params.push_back(SqlValue::text(node.needle));
                return "instr(" + column_of(t, node.column) + ", ?) > 0";
            } else if constexpr (std::is_same_v<N, P::StartsWith>) {
                if (node.folded) {
                    if (!catalog.has_fold())
                        return zub::Err { QueryError { QueryError::Kind::FoldUnavailable, {}, {} } };
                    std::string lowered = fold_lower(node.prefix);
                    params.push_back(SqlValue::integer(int64_t(scalar_count(lowered))));
                    params.push_back(SqlValue::text(std::move(lowered)));
                    return "substr(zub_fold(" + column_of(t, node.column) + "), 1, ?) = ?";
                }
                params.push_back(SqlValue::integer(int64_t(scalar_count(node.prefix))));
                params.push_back(SqlValue::text(node.prefix));
                return "substr(" + column_of(t, node.column) + ", 1, ?) = ?";
            } else if constexpr (std::is_same_v<N, P::Between>) {
                params.push_back(node.low);
                params.push_back(node.high);
                return column_of(t, node.column) + " BETWEEN ? AND ?";
            } else if constexpr (std::is_same_v<N, P::In>) {
                if (node.values.empty())
                    return node.negated ? column_of(t, node.column) + " IS NOT NULL" : std::string("0");
                params.insert(params.end(), node.values.begin(), node.values.end());
                return column_of(t, node.column) + (node.negated ? " NOT IN (" : " IN (")
                    + placeholders(node.values.size()) + ")";
            } else if constexpr (std::is_same_v<N, P::KeyIn>) {
                if (node.keys.empty())
                    return std::string("0");
                for (model::Key k : node.keys)
                    params.push_back(key_to_sql_value(k));
                return std::string(t) + "." + std::string(key) + " IN (" + placeholders(node.keys.size())
                    + ")";
            } else if constexpr (std::is_same_v<N, P::And> || std::is_same_v<N, P::Or>) {
                QueryResult<std::string> left = child_sql(*node.left);
                if (!left)
                    return left;
                QueryResult<std::string> right = child_sql(*node.right);
                if (!right)
                    return right;
                return "(" + *left + (std::is_same_v<N, P::And> ? " AND " : " OR ") + *right + ")";
            } else if constexpr (std::is_same_v<N, P::Not>) {
                QueryResult<std::string> child = child_sql(*node.child);
                if (!child)
                    return child;
                return "NOT (" + *child + ")";
            } else if constexpr (std::is_same_v<N, P::Raw>) {
                params.insert(params.end(), node.values.begin(), node.values.end());
                return "(" + node.sql + ")";
            } else if constexpr (std::is_same_v<N, P::Matches>) {
                if (ranked)
                    return std::string("1");
                std::optional<std::pair<std::string, std::string>> fts = catalog.fulltext(model);
                if (!fts)
                    return zub::Err { no_fulltext() };
                std::string fk = catalog.fulltext_key_column(model);
                params.push_back(SqlValue::text(fts5_string_literal(node.query)));
                return std::string(t) + "." + std::string(key) + " IN (SELECT " + fk + " FROM " + fts->first
                    + " WHERE " + fts->second + " MATCH ?)";
            } else if constexpr (std::is_same_v<N, P::WithinBox>) {
                auto bounds = [&] {
                    for (double v : { node.min_lat, node.max_lat, node.min_lon, node.max_lon })
                        params.push_back(SqlValue::real(v));
                };
                bounds();
                std::string exact = "(" + column_of(t, node.lat) + " BETWEEN ? AND ? AND "
                    + column_of(t, node.lon) + " BETWEEN ? AND ?)";
                std::optional<std::string> geo = catalog.geo_table(model, node.lat, node.lon);
                if (!geo)
                    return exact;
                bounds();
                return "(" + std::string(t) + "." + std::string(key) + " IN (SELECT " + std::string(key)
                    + " FROM " + *geo
                    + " WHERE max_lat >= ? AND min_lat <= ? AND max_lon >= ? AND min_lon <= ?) AND " + exact
                    + ")";
            } else if constexpr (std::is_same_v<N, P::Related>) {
                std::optional<RelationInfo> relation = catalog.relation(node.model, node.field);
                if (!relation)
                    return zub::Err { QueryError { QueryError::Kind::UnwiredRelation, std::string(node.model),
                        std::string(node.field) } };
                std::string alias = "zub_r" + std::to_string(aliases++);
                std::string related = catalog.table_ref(node.target);
                std::string from;
                std::string correlation;
                std::string related_key;
                if (relation->kind == RelationInfo::Kind::Join) {
                    std::string join_alias = "zub_j" + std::to_string(aliases++);
                    from = catalog.table_ref(relation->join_model) + " AS " + join_alias + " JOIN " + related
                        + " AS " + alias + " ON " + alias + "."
                        + quote_identifier(relation->related_key_column) + " = " + join_alias + "."
                        + quote_identifier(relation->join_to_related);
                    correlation = join_alias + "." + quote_identifier(relation->join_to_outer) + " = "
                        + std::string(t) + "." + quote_identifier(relation->outer_key_column);
                    related_key = relation->related_key_column;
                } else {
                    from = related + " AS " + alias;
                    correlation = alias + "." + quote_identifier(relation->related_column) + " = "
                        + std::string(t) + "." + quote_identifier(relation->outer_column);
                    related_key = relation->kind == RelationInfo::Kind::Reverse
                        ? relation->related_column
                        : relation->related_key_column;
                }
                switch (node.quantifier) {
                case Quantifier::Empty:
                    return "NOT EXISTS (SELECT 1 FROM " + from + " WHERE " + correlation + ")";
                case Quantifier::AtLeast:
                    params.push_back(SqlValue::integer(int64_t(node.count)));
                    return "(SELECT COUNT(*) FROM " + from + " WHERE " + correlation + ") >= ?";
                default:
                    break;
                }
                QueryResult<std::string> child = predicate_sql(*node.child, node.target, alias,
                    quote_identifier(related_key), catalog, ranked, params, aliases);
                if (!child)
                    return child;
                std::string body
                    = "SELECT 1 FROM " + from + " WHERE " + correlation + " AND (" + *child + ")";
                if (node.quantifier == Quantifier::Any)
                    return "EXISTS (" + body + ")";
                if (node.quantifier == Quantifier::All)
                    return "NOT EXISTS (" + body + " IS NOT TRUE)";
                return "NOT EXISTS (" + body + ")";
            }
        },
        predicate.node);
}

QueryResult<SqlStatement> keys_sql(const Catalog& catalog, std::string_view model, const Query& query)
{
    std::optional<std::string> key_column = catalog.key_column(model);
    if (!key_column)
        return zub::Err { QueryError { QueryError::Kind::UnwiredRelation, {}, {} } };
    std::string key = quote_identifier(*key_column);
    std::string t = catalog.table_ref(model);
    SqlStatement statement;
    std::string from = t;
    bool ranked = std::any_of(query.sort.begin(), query.sort.end(), [](const SortTerm& s) { return s.rank; });
    if (ranked) {
        std::optional<std::pair<std::string, std::string>> fts = catalog.fulltext(model);
        if (!fts)
            return zub::Err { no_fulltext() };
        const Predicate::Matches* match = first_match(query.predicate);
        if (!match)
            return zub::Err { no_fulltext() };
        statement.params.push_back(SqlValue::text(fts5_string_literal(match->query)));
        from = t + " JOIN " + fts->first + " AS zub_rank ON zub_rank." + catalog.fulltext_key_column(model)
            + " = " + t + "." + key + " AND zub_rank." + fts->second + " MATCH ?";
    }
    uint64_t aliases = 0;
    QueryResult<std::string> where
        = predicate_sql(query.predicate, model, t, key, catalog, ranked, statement.params, aliases);
    if (!where)
        return zub::Err { where.error() };
    statement.sql = "SELECT " + t + "." + key + " FROM " + from;
    if (*where != "1")
        statement.sql += " WHERE " + *where;
    statement.sql += " ORDER BY " + order_terms(t, key, query.sort, true);
    if (query.limit)
        statement.sql += " LIMIT " + std::to_string(*query.limit);
    return statement;
}

QueryResult<SqlStatement> count_sql(const Catalog& catalog, std::string_view model, const Query& query)
{
    std::optional<std::string> key_column = catalog.key_column(model);
    if (!key_column)
        return zub::Err { QueryError { QueryError::Kind::UnwiredRelation, {}, {} } };
    std::string key = quote_identifier(*key_column);
    std::string t = catalog.table_ref(model);
    SqlStatement statement;
    uint64_t aliases = 0;
    QueryResult<std::string> where
        = predicate_sql(query.predicate, model, t, key, catalog, false, statement.params, aliases);
    if (!where)
        return zub::Err { where.error() };
    statement.sql = "SELECT COUNT(*) FROM " + t;
    if (*where != "1")
        statement.sql += " WHERE " + *where;
    return statement;
}

}
