#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "persistence/collections.hpp"
#include <zub/persistence/catalog.hpp>
#include <zub/persistence/container.hpp>
#include <zub/persistence/query.hpp>

namespace zub::persistence {
namespace {

    using P = Predicate;
    using vitrello::Track;

    // Tracks with their side tables, artists linked to tracks, playlists joined to tracks.
    ModelCatalog sample_catalog(bool fold = true)
    {
        ModelCatalog catalog;
        catalog.entries.push_back(CatalogEntry::build("tracks", std::nullopt, "tracks", "id", true,
            std::make_pair(std::string("lat"), std::string("lon"))));
        catalog.entries.push_back(
            CatalogEntry::build("artists", std::nullopt, "artists", "id", false, std::nullopt));
        catalog.entries.push_back(
            CatalogEntry::build("playlists", std::nullopt, "playlists", "id", false, std::nullopt));
        catalog.entries.push_back(
            CatalogEntry::build("entries", std::nullopt, "entries", "id", false, std::nullopt));
        catalog.links.push_back(
            LinkRelation { "tracks", "artist", "artist_id", "artists", "id", "tracks", "id" });
        catalog.joins.push_back(JoinRelation {
            "entries", "tracks", "playlists", "id", "playlists", "id", "track_id", "playlist_id", "tracks" });
        catalog.fold = fold;
        return catalog;
    }

    std::string sql_of(const QueryResult<SqlStatement>& statement)
    {
        return statement ? statement->sql : "error: " + statement.error().display();
    }

    TEST(QueryBuilder, WritesEachPredicateWithBoundValues)
    {
        ModelCatalog catalog = sample_catalog();
        const std::string select = "SELECT \"tracks\".\"id\" FROM \"tracks\"";
        const std::string order = " ORDER BY \"tracks\".\"id\" ASC";
        struct Case {
            const char* name;
            Query query;
            std::string sql;
            Values params;
        };
        std::vector<Case> cases;
        cases.push_back({ "the default query", Query {}, select + order, {} });
        cases.push_back({ "Eq NULL", Query {}.filter(P::eq("title", SqlValue::null())),
            select + " WHERE \"tracks\".\"title\" IS NULL" + order, {} });
        cases.push_back({ "Ne NULL", Query {}.filter(P::ne("title", SqlValue::null())),
            select + " WHERE \"tracks\".\"title\" IS NOT NULL" + order, {} });
        cases.push_back({ "Lt NULL binds NULL", Query {}.filter(P::lt("plays", SqlValue::null())),
            select + " WHERE \"tracks\".\"plays\" < ?" + order, { SqlValue::null() } });
        cases.push_back({ "In []", Query {}.filter(P::in("plays", {})), select + " WHERE 0" + order, {} });
        cases.push_back({ "NotIn []", Query {}.filter(P::not_in("plays", {})),
            select + " WHERE \"tracks\".\"plays\" IS NOT NULL" + order, {} });
        cases.push_back({ "KeyIn []", Query {}.filter(P::key_in({})), select + " WHERE 0" + order, {} });
        cases.push_back(
            { "In two", Query {}.filter(P::in("plays", { SqlValue::integer(1), SqlValue::integer(5) })),
                select + " WHERE \"tracks\".\"plays\" IN (?, ?)" + order,
                { SqlValue::integer(1), SqlValue::integer(5) } });
        cases.push_back({ "StartsWith counts characters", Query {}.filter(P::starts_with("title", "é")),
            select + " WHERE substr(\"tracks\".\"title\", 1, ?) = ?" + order,
            { SqlValue::integer(1), SqlValue::text("é") } });
        cases.push_back({ "StartsWith folded", Query {}.filter(P::starts_with("title", "ÉC", true)),
            select + " WHERE substr(zub_fold(\"tracks\".\"title\"), 1, ?) = ?" + order,
            { SqlValue::integer(2), SqlValue::text("éc") } });
        cases.push_back({ "Contains folded", Query {}.filter(P::contains("title", "ΟΔΟΣ", true)),
            select + " WHERE instr(zub_fold(\"tracks\".\"title\"), ?) > 0" + order,
            { SqlValue::text("οδος") } });
        cases.push_back({ "three filters nest to the left",
            Query {}
                .filter(P::gt("plays", SqlValue::integer(1)))
                .filter(P::always())
                .filter(P::eq("starred", SqlValue::integer(1))),
            select + " WHERE ((\"tracks\".\"plays\" > ? AND 1) AND \"tracks\".\"starred\" = ?)" + order,
            { SqlValue::integer(1), SqlValue::integer(1) } });
        cases.push_back({ "Not, Or and Between",
            Query {}.filter(P::negate(P::either(P::between("lat", SqlValue::real(1), SqlValue::real(2)),
                P::raw("length(title) > ?", { SqlValue::integer(3) })))),
            select + " WHERE NOT ((\"tracks\".\"lat\" BETWEEN ? AND ? OR (length(title) > ?)))" + order,
            { SqlValue::real(1), SqlValue::real(2), SqlValue::integer(3) } });
        cases.push_back(
            { "WithinBox uses the box table", Query {}.filter(P::within_box("lat", "lon", 1, 2, 3, 4)),
                select
                    + " WHERE (\"tracks\".\"id\" IN (SELECT \"id\" FROM \"tracks_geo\" WHERE max_lat >= ? "
                      "AND min_lat <= ? "
                      "AND max_lon >= ? AND min_lon <= ?) AND (\"tracks\".\"lat\" BETWEEN ? AND ? AND "
                      "\"tracks\".\"lon\" "
                      "BETWEEN ? AND ?))"
                    + order,
                { SqlValue::real(1), SqlValue::real(2), SqlValue::real(3), SqlValue::real(4),
                    SqlValue::real(1), SqlValue::real(2), SqlValue::real(3), SqlValue::real(4) } });
        cases.push_back({ "WithinBox on other columns is exact only",
            Query {}.filter(P::within_box("lon", "lat", 1, 2, 3, 4)),
            select + " WHERE (\"tracks\".\"lon\" BETWEEN ? AND ? AND \"tracks\".\"lat\" BETWEEN ? AND ?)"
                + order,
            { SqlValue::real(1), SqlValue::real(2), SqlValue::real(3), SqlValue::real(4) } });
        cases.push_back({ "Matches", Query {}.filter(P::matches("blue", { "title" })),
            select
                + " WHERE \"tracks\".\"id\" IN (SELECT rowid FROM \"tracks_fts\" WHERE \"tracks_fts\" MATCH "
                  "?)"
                + order,
            { SqlValue::text("\"blue\"") } });
        cases.push_back({ "a rank term joins on the first Matches",
            Query {}
                .filter(P::either(P::matches("a", { "title" }), P::negate(P::matches("b", { "title" }))))
                .order_by(SortTerm::by_rank())
                .order_by(SortTerm::desc("plays"))
                .limited(0),
            "SELECT \"tracks\".\"id\" FROM \"tracks\" JOIN \"tracks_fts\" AS zub_rank ON zub_rank.rowid = "
            "\"tracks\".\"id\" AND zub_rank.\"tracks_fts\" MATCH ? WHERE (1 OR NOT (1)) ORDER BY "
            "zub_rank.rank, "
            "\"tracks\".\"plays\" DESC, \"tracks\".\"id\" ASC LIMIT 0",
            { SqlValue::text("\"a\"") } });
        cases.push_back({ "sibling relations take the next aliases",
            Query {}
                .filter(P::related(
                    Quantifier::Any, 0, "tracks", "artist", "artists", P::eq("name", SqlValue::text("x"))))
                .filter(P::related(Quantifier::None, 0, "tracks", "artist", "artists", P::always())),
            select
                + " WHERE (EXISTS (SELECT 1 FROM \"artists\" AS zub_r0 WHERE zub_r0.\"id\" = "
                  "\"tracks\".\"artist_id\" AND "
                  "(zub_r0.\"name\" = ?)) AND NOT EXISTS (SELECT 1 FROM \"artists\" AS zub_r1 WHERE "
                  "zub_r1.\"id\" = "
                  "\"tracks\".\"artist_id\" AND (1)))"
                + order,
            { SqlValue::text("x") } });
        cases.push_back({ "a join relation first is zub_r0 and zub_j1",
            Query {}.filter(P::related(
                Quantifier::All, 0, "tracks", "playlists", "playlists", P::gt("size", SqlValue::integer(2)))),
            select
                + " WHERE NOT EXISTS (SELECT 1 FROM \"entries\" AS zub_j1 JOIN \"playlists\" AS zub_r0 ON "
                  "zub_r0.\"id\" "
                  "= zub_j1.\"playlist_id\" WHERE zub_j1.\"track_id\" = \"tracks\".\"id\" AND "
                  "(zub_r0.\"size\" > ?) IS "
                  "NOT TRUE)"
                + order,
            { SqlValue::integer(2) } });
        cases.push_back({ "AtLeast binds its count, not the child",
            Query {}.filter(P::related(
                Quantifier::AtLeast, 3, "tracks", "artist", "artists", P::eq("name", SqlValue::text("x")))),
            select
                + " WHERE (SELECT COUNT(*) FROM \"artists\" AS zub_r0 WHERE zub_r0.\"id\" = "
                  "\"tracks\".\"artist_id\") >= ?"
                + order,
            { SqlValue::integer(3) } });
        cases.push_back({ "a reverse relation's key is its related column",
            Query {}.filter(P::related(Quantifier::Empty, 0, "artists", "tracks", "tracks", P::always())),
            "SELECT \"artists\".\"id\" FROM \"artists\" WHERE NOT EXISTS (SELECT 1 FROM \"tracks\" AS zub_r0 "
            "WHERE "
            "zub_r0.\"artist_id\" = \"artists\".\"id\") ORDER BY \"artists\".\"id\" ASC",
            {} });
        for (Case& c : cases) {
            std::string model
                = c.sql.find("FROM \"artists\" WHERE") != std::string::npos ? "artists" : "tracks";
            QueryResult<SqlStatement> statement = keys_sql(catalog, model, c.query);
            ASSERT_TRUE(statement) << c.name << ": " << statement.error().display();
            EXPECT_EQ(statement->sql, c.sql) << c.name;
            EXPECT_EQ(statement->params, c.params) << c.name;
        }

        auto count = count_sql(catalog, "tracks", Query {}.order_by(SortTerm::by_rank()).limited(5));
        ASSERT_TRUE(count);
        EXPECT_EQ(count->sql, "SELECT COUNT(*) FROM \"tracks\"") << "no WHERE for True, no order, no limit";
    }

    TEST(QueryBuilder, RefusesWhatItCannotWrite)
    {
        ModelCatalog catalog = sample_catalog(false);
        struct Case {
            const char* name;
            const char* model;
            Query query;
            const char* text;
        };
        const Case cases[] = {
            { "folded without zub_fold", "tracks", Query {}.filter(P::contains("title", "a", true)),
                "case-insensitive predicate needs the driver's zub_fold function" },
            { "an unknown relation", "tracks",
                Query {}.filter(P::related(Quantifier::Any, 0, "tracks", "owner", "users", P::always())),
                "`tracks.owner` is not a wired relation of this container" },
            { "matches without full text", "artists", Query {}.filter(P::matches("x", { "name" })),
                "matches()/rank() needs a #[model(fts(\xE2\x80\xA6))] declaration" },
            { "rank without a Matches node", "tracks", Query {}.order_by(SortTerm::by_rank()),
                "matches()/rank() needs a #[model(fts(\xE2\x80\xA6))] declaration" },
            { "an unregistered model", "nobody", Query {}, "`.` is not a wired relation of this container" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(sql_of(keys_sql(catalog, c.model, c.query)), std::string("error: ") + c.text) << c.name;
    }

    TEST(QueryCatalog, AnswersFromItsSnapshot)
    {
        ModelCatalog catalog = sample_catalog();
        EXPECT_EQ(catalog.table_ref("it\"s"), "\"it\"\"s\"");
        EXPECT_EQ(catalog.key_column("nobody"), std::nullopt);
        EXPECT_EQ(catalog.fulltext("nobody"), std::nullopt);
        EXPECT_EQ(catalog.fulltext_key_column("nobody"), "rowid");
        EXPECT_EQ(catalog.geo_table("tracks", "lon", "lat"), std::nullopt);
        EXPECT_EQ(catalog.geo_table("tracks", "lat", "lon"), "\"tracks_geo\"");

        CatalogEntry qualified = CatalogEntry::build("tracks", "main", "tracks", "id", true, std::nullopt);
        EXPECT_EQ(qualified.table_ref, "\"main\".\"tracks\"");
        EXPECT_EQ(qualified.fulltext,
            std::make_pair(std::string("\"main\".\"tracks_fts\""), std::string("\"tracks_fts\"")));

        EXPECT_EQ(catalog.relation("tracks", "artist")->kind, RelationInfo::Kind::Forward);
        std::optional<RelationInfo> reverse = catalog.relation("artists", "tracks");
        ASSERT_TRUE(reverse);
        EXPECT_EQ(reverse->kind, RelationInfo::Kind::Reverse);
        EXPECT_EQ(reverse->related_column, "artist_id");
        EXPECT_EQ(reverse->outer_column, "id");
        std::optional<RelationInfo> join = catalog.relation("playlists", "tracks");
        ASSERT_TRUE(join) << "a join with an inverse answers from its target";
        EXPECT_EQ(join->join_to_outer, "playlist_id");
        EXPECT_EQ(join->join_to_related, "track_id");

        catalog.joins[0].inverse.reset();
        EXPECT_FALSE(catalog.relation("playlists", "tracks"));
        catalog.children.push_back(ChildRelation { "artists", "albums", "id", "albums", "artist_id" });
        catalog.children.push_back(ChildRelation { "artists", "albums", "id", "tracks", "artist_id" });
        EXPECT_FALSE(catalog.relation("artists", "albums")) << "an unregistered child ends the search";
        catalog.children.erase(catalog.children.begin());
        std::optional<RelationInfo> child = catalog.relation("artists", "albums");
        ASSERT_TRUE(child);
        EXPECT_EQ(child->kind, RelationInfo::Kind::Child);
        EXPECT_EQ(child->related_key_column, "id");
    }

    // The written SQL and the in-memory fallback agree on a file of tracks.
    TEST(QueryBuilder, TheSqlAndTheFallbackGiveTheSameKeys)
    {
        auto opened = ModelContainer::open(DatabaseConfig::in_memory(), ContainerSchema().model<Track>());
        ASSERT_TRUE(opened) << opened.error().display();
        std::shared_ptr<ModelContainer> container = *opened;
        const char* rows[] = {
            "(1, 'Blue Moon', 5, 0, 10.0, 20.0)",
            "(2, 'École', 3, 1, 11.0, 21.0)",
            "(3, 'blue note', 3, 1, -5.0, 179.0)",
            "(4, 'Éclair', 0, 0, 0.0, -179.5)",
            "(5, 'moon', 12, 1, 10.5, 20.5)",
            "(6, '', 1, 0, 45.0, 90.0)",
        };
        for (const char* row : rows)
            ASSERT_TRUE(container->with_connection(
                [&](Driver& d) { return d.execute(std::string("INSERT INTO tracks VALUES ") + row, {}); }));
        ModelCatalog catalog = container->catalog();
        const Query queries[] = {
            Query {},
            Query {}.filter(P::eq("plays", SqlValue::integer(3))),
            Query {}.filter(P::ge("plays", SqlValue::real(3.0))).order_by(SortTerm::desc("plays")),
            Query {}
                .filter(P::in("plays", { SqlValue::integer(0), SqlValue::integer(3), SqlValue::integer(12) }))
                .limited(2),
            Query {}.filter(P::not_in("plays", { SqlValue::integer(3) })),
            Query {}.filter(P::key_in({ model::Key(2), model::Key(5), model::Key(9) })),
            Query {}.filter(P::starts_with("title", "É")),
            Query {}.filter(P::contains("title", "oo")).filter(P::eq("starred", SqlValue::integer(1))),
            Query {}.filter(P::negate(P::between("lat", SqlValue::integer(0), SqlValue::real(10.5)))),
            Query {}.filter(
                P::either(P::eq("title", SqlValue::text("moon")), P::lt("plays", SqlValue::integer(1)))),
            Query {}
                .filter(P::within_box("lat", "lon", 9.0, 12.0, 19.0, 22.0))
                .order_by(SortTerm::asc("title")),
            Query {}.filter(P::within_box("lat", "lon", -10.0, 10.0, 170.0, -170.0)),
            Query {}.filter(P::matches("blue", { "title" })).order_by(SortTerm::asc("plays")),
        };
        for (const Query& query : queries) {
            auto statement = keys_sql(catalog, "tracks", query);
            ASSERT_TRUE(statement) << statement.error().display();
            auto sql_rows = container->query_rows(statement->sql, statement->params);
            ASSERT_TRUE(sql_rows) << statement->sql << ": " << sql_rows.error().display();
            std::vector<model::Key> from_sql;
            for (const Values& row : *sql_rows)
                from_sql.push_back(*key_from_value(row.at(0)));

            auto plan = fallback_plan(catalog, "tracks", query);
            ASSERT_TRUE(plan) << plan.error().display();
            auto fallback_rows = container->query_rows(plan->sql, plan->params);
            ASSERT_TRUE(fallback_rows) << plan->sql << ": " << fallback_rows.error().display();
            std::vector<model::Key> from_memory;
            for (const Values& row : *fallback_rows) {
                model::Key key = *key_from_value(row.at(0));
                if (evaluate(query.predicate, key, FetchedRecord(plan->columns, row)) == Truth::True)
                    from_memory.push_back(key);
            }
            size_t matching = from_memory.size();
            if (query.limit && from_memory.size() > *query.limit)
                from_memory.resize(*query.limit);
            EXPECT_EQ(from_sql, from_memory) << statement->sql;

            auto count = count_sql(catalog, "tracks", query);
            ASSERT_TRUE(count);
            auto counted = container->query_rows(count->sql, count->params);
            ASSERT_TRUE(counted);
            EXPECT_EQ(counted->at(0).at(0), SqlValue::integer(int64_t(matching))) << count->sql;
        }

        auto across = keys_sql(catalog, "tracks", queries[11]);
        ASSERT_TRUE(across);
        auto none = container->query_rows(across->sql, across->params);
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->empty()) << "a box from 170 to -170 is not wrapped across the antimeridian";

        // Without zub_fold the folded conjunct is decided in memory, both sides lower-cased.
        Query folded
            = Query {}.filter(P::contains("title", "ÉCO", true)).filter(P::gt("plays", SqlValue::integer(0)));
        catalog.fold = false;
        auto plan = fallback_plan(catalog, "tracks", folded);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->sql,
            "SELECT \"tracks\".\"id\", \"tracks\".\"title\", \"tracks\".\"plays\" FROM \"tracks\" WHERE "
            "\"tracks\".\"plays\" > ? ORDER BY \"tracks\".\"id\" ASC");
        auto folded_rows = container->query_rows(plan->sql, plan->params);
        ASSERT_TRUE(folded_rows);
        std::vector<model::Key> matched;
        for (const Values& row : *folded_rows)
            if (evaluate(folded.predicate, *key_from_value(row[0]), FetchedRecord(plan->columns, row))
                == Truth::True)
                matched.push_back(*key_from_value(row[0]));
        EXPECT_EQ(matched, std::vector<model::Key> { model::Key(2) });
        auto refused = fallback_plan(catalog, "tracks",
            Query {}.filter(P::related(
                Quantifier::Any, 0, "tracks", "artist", "artists", P::starts_with("name", "a", true))));
        ASSERT_FALSE(refused);
        EXPECT_EQ(
            refused.error().display(), "case-insensitive predicate needs the driver's zub_fold function");
    }

    // Search text is one FTS5 string: whatever it holds is matched as words, never as syntax.
    TEST(QueryBuilder, FullTextSearchTextIsMatchedLiterally)
    {
        auto opened = ModelContainer::open(DatabaseConfig::in_memory(), ContainerSchema().model<Track>());
        ASSERT_TRUE(opened);
        std::shared_ptr<ModelContainer> container = *opened;
        const char* rows[] = {
            "(1, 'rock or roll', 0, 0, 0, 0)",
            "(2, 'rock', 0, 0, 0, 0)",
            "(3, 'near the sea', 0, 0, 0, 0)",
            "(4, 'title: blue', 0, 0, 0, 0)",
            "(5, 'it''s \"quoted\"', 0, 0, 0, 0)",
        };
        for (const char* row : rows)
            ASSERT_TRUE(container->with_connection(
                [&](Driver& d) { return d.execute(std::string("INSERT INTO tracks VALUES ") + row, {}); }));
        ModelCatalog catalog = container->catalog();
        struct Case {
            const char* text;
            std::vector<model::Key> keys;
        };
        const Case cases[] = {
            { "rock OR", { model::Key(1) } },
            { "NEAR(the", { model::Key(3) } },
            { "roc*", {} },
            { "-rock", { model::Key(1), model::Key(2) } },
            { "title:blue", { model::Key(4) } },
            { "^rock", { model::Key(1), model::Key(2) } },
            { "\"quoted", { model::Key(5) } },
            { "it's", { model::Key(5) } },
            { "\"", {} },
            { "", {} },
        };
        for (const Case& c : cases) {
            for (bool ranked : { false, true }) {
                Query query = Query {}.filter(P::matches(c.text, { "title" }));
                if (ranked)
                    query = std::move(query).order_by(SortTerm::by_rank());
                auto statement = keys_sql(catalog, "tracks", query);
                ASSERT_TRUE(statement);
                auto found = container->query_rows(statement->sql, statement->params);
                ASSERT_TRUE(found) << c.text << ": " << found.error().display();
                std::vector<model::Key> keys;
                for (const Values& row : *found)
                    keys.push_back(*key_from_value(row[0]));
                if (ranked) // best match first: compare the members
                    std::sort(keys.begin(), keys.end(),
                        [](model::Key a, model::Key b) { return a.word() < b.word(); });
                EXPECT_EQ(keys, c.keys) << c.text << (ranked ? " (ranked)" : "");
            }
        }
        EXPECT_EQ(fts5_string_literal("say \"hi\""), "\"say \"\"hi\"\"\"");
    }

}
}
