#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include <zub/persistence/query.hpp>

namespace zub::persistence {
namespace {

    using P = Predicate;
    using K = KeyChange::Kind;

    model::Key key(char name) { return model::Key(uint64_t(name)); }
    std::vector<model::Key> keys(std::string_view names)
    {
        std::vector<model::Key> out;
        for (char c : names)
            out.push_back(key(c));
        return out;
    }

    TEST(KeyDiff, TurnsTwoKeyListsIntoAChangeSetOrAReset)
    {
        struct Case {
            const char* old_keys;
            const char* new_keys;
            KeyDiff::Kind kind;
            std::vector<KeyChange> changes;
        };
        const Case cases[] = {
            { "abc", "ac", KeyDiff::Kind::Changes, { { K::Remove, 1, 0, key('b') } } },
            { "abc", "cab", KeyDiff::Kind::Changes, { { K::Move, 2, 0, key('c') } } },
            { "abc", "bca", KeyDiff::Kind::Changes, { { K::Move, 0, 2, key('a') } } },
            { "abcd", "badc", KeyDiff::Kind::Reset, {} },
            { "ab", "abx", KeyDiff::Kind::Changes, { { K::Insert, 2, 0, key('x') } } },
            { "xa", "ay", KeyDiff::Kind::Changes,
                { { K::Remove, 0, 0, key('x') }, { K::Insert, 1, 0, key('y') } } },
            { "abcd", "d", KeyDiff::Kind::Changes,
                { { K::Remove, 2, 0, key('c') }, { K::Remove, 1, 0, key('b') },
                    { K::Remove, 0, 0, key('a') } } },
            { "", "ab", KeyDiff::Kind::Changes,
                { { K::Insert, 0, 0, key('a') }, { K::Insert, 1, 0, key('b') } } },
            { "abc", "abc", KeyDiff::Kind::Unchanged, {} },
        };
        for (const Case& c : cases) {
            std::vector<model::Key> stored = keys(c.old_keys);
            KeyDiff diff = diff_keys(stored, keys(c.new_keys));
            std::string name = std::string(c.old_keys) + " -> " + c.new_keys;
            EXPECT_EQ(diff.kind, c.kind) << name;
            EXPECT_EQ(diff.changes, c.changes) << name;
            EXPECT_EQ(stored, keys(c.new_keys)) << name;

            // Applying the changes to the old list gives the new one.
            if (diff.kind != KeyDiff::Kind::Changes)
                continue;
            std::vector<model::Key> applied = keys(c.old_keys);
            for (const KeyChange& change : diff.changes) {
                if (change.kind == K::Remove) {
                    ASSERT_EQ(applied.at(change.index), change.key) << name;
                    applied.erase(applied.begin() + std::ptrdiff_t(change.index));
                } else if (change.kind == K::Insert) {
                    applied.insert(applied.begin() + std::ptrdiff_t(change.index), change.key);
                } else {
                    ASSERT_EQ(applied.at(change.index), change.key) << name;
                    applied.erase(applied.begin() + std::ptrdiff_t(change.index));
                    applied.insert(applied.begin() + std::ptrdiff_t(change.to), change.key);
                }
            }
            EXPECT_EQ(applied, keys(c.new_keys)) << name;
        }
    }

    class Row : public FieldLookup {
    public:
        std::map<std::string_view, SqlValue> values;
        const SqlValue* get(std::string_view column) const override
        {
            auto found = values.find(column);
            return found == values.end() ? nullptr : &found->second;
        }
    };

    TEST(InMemory, ValuesOrderAndPredicatesDecideInThreeWays)
    {
        double nan = std::numeric_limits<double>::quiet_NaN();
        EXPECT_LT(compare_values(SqlValue::null(), SqlValue::integer(-5)), 0);
        EXPECT_LT(compare_values(SqlValue::real(1e300), SqlValue::text("")), 0);
        EXPECT_LT(compare_values(SqlValue::text("zz"), SqlValue::blob({})), 0);
        EXPECT_EQ(compare_values(SqlValue::integer(1), SqlValue::real(1.0)), 0);
        EXPECT_LT(compare_values(SqlValue::real(-0.0), SqlValue::real(0.0)), 0);
        EXPECT_GT(compare_values(SqlValue::real(nan), SqlValue::real(1e300)), 0);
        EXPECT_LT(compare_values(SqlValue::real(-nan), SqlValue::real(-1e300)), 0);
        EXPECT_LT(compare_values(SqlValue::text("ab"), SqlValue::text("abc")), 0);
        EXPECT_GT(compare_values(SqlValue::text("b"), SqlValue::text("abc")), 0);

        Row row;
        row.values = { { "n", SqlValue::integer(1) }, { "t", SqlValue::text("ÉCOLE") },
            { "empty", SqlValue::null() }, { "lat", SqlValue::integer(10) },
            { "lon", SqlValue::text("east") } };
        struct Case {
            const char* name;
            Predicate predicate;
            Truth truth;
        };
        const Case cases[] = {
            { "Eq NULL on a NULL column", P::eq("empty", SqlValue::null()), Truth::True },
            { "Eq NULL on a missing column", P::eq("missing", SqlValue::null()), Truth::True },
            { "Ne NULL on a NULL column", P::ne("empty", SqlValue::null()), Truth::False },
            { "Lt on a NULL column", P::lt("empty", SqlValue::integer(3)), Truth::Undetermined },
            { "Int 1 Le Real 1.0", P::le("n", SqlValue::real(1.0)), Truth::True },
            { "Int 1 Between Real 1.0 and 1.0", P::between("n", SqlValue::real(1.0), SqlValue::real(1.0)),
                Truth::True },
            { "Int 1 is not Eq Real 1.0", P::eq("n", SqlValue::real(1.0)), Truth::False },
            { "Int 1 is not In [Real 1.0]", P::in("n", { SqlValue::real(1.0) }), Truth::False },
            { "Int 1 In [0, 1, 2]",
                P::in("n", { SqlValue::integer(0), SqlValue::integer(1), SqlValue::integer(2) }),
                Truth::True },
            { "NotIn on a missing column", P::not_in("missing", { SqlValue::integer(1) }),
                Truth::Undetermined },
            { "folded Contains", P::contains("t", "éco", true), Truth::True },
            { "plain Contains", P::contains("t", "éco"), Truth::False },
            { "folded StartsWith", P::starts_with("t", "Éc", true), Truth::True },
            { "Contains on a number", P::contains("n", "1"), Truth::Undetermined },
            { "KeyIn", P::key_in({ model::Key(2), model::Key(7), model::Key(9) }), Truth::True },
            { "a box over a text coordinate", P::within_box("lat", "lon", 0, 20, 0, 20), Truth::False },
            { "a box over a missing coordinate", P::within_box("lat", "missing", 0, 20, 0, 20),
                Truth::Undetermined },
            { "And with Undetermined", P::both(P::always(), P::lt("empty", SqlValue::integer(1))),
                Truth::Undetermined },
            { "And with False",
                P::both(P::eq("n", SqlValue::integer(2)), P::lt("empty", SqlValue::integer(1))),
                Truth::False },
            { "Or with True",
                P::either(P::lt("empty", SqlValue::integer(1)), P::eq("n", SqlValue::integer(1))),
                Truth::True },
            { "Not keeps Undetermined", P::negate(P::lt("empty", SqlValue::integer(1))),
                Truth::Undetermined },
            { "Not swaps", P::negate(P::eq("n", SqlValue::integer(1))), Truth::False },
            { "Raw is decided in SQL", P::raw("0", {}), Truth::True },
        };
        for (const Case& c : cases)
            EXPECT_EQ(evaluate(c.predicate, model::Key(7), row), c.truth) << c.name;
    }

    TEST(InMemory, ALiveQueryDependsOnTheColumnsAndRelationsItReads)
    {
        Query query = Query {}
                          .filter(P::either(
                              P::eq("title", SqlValue::text("a")), P::within_box("lat", "lon", 0, 1, 0, 1)))
                          .filter(P::related(Quantifier::Any, 0, "tracks", "artist", "artists",
                              P::both(P::eq("name", SqlValue::text("x")),
                                  P::related(Quantifier::Empty, 0, "artists", "labels", "labels",
                                      P::eq("city", SqlValue::null())))))
                          .filter(P::matches("q", { "title", "notes" }))
                          .order_by(SortTerm::by_rank())
                          .order_by(SortTerm::desc("plays"))
                          .order_by(SortTerm::asc("lat"));
        QueryDependencies dependencies = query_dependencies(query);
        EXPECT_EQ(dependencies.columns,
            (std::vector<std::string_view> { "title", "lat", "lon", "notes", "plays" }));
        ASSERT_EQ(dependencies.relations.size(), 2u);
        EXPECT_EQ(dependencies.relations[0].columns, std::vector<std::string_view> { "name" });
        EXPECT_EQ(dependencies.relations[0].target, "artists");
        EXPECT_EQ(dependencies.relations[1].field, "labels");
        EXPECT_EQ(dependencies.relations[1].columns, std::vector<std::string_view> { "city" });
    }

}
}
