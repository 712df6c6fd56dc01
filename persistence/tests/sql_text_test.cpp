#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <zub/persistence/sql_text.hpp>

namespace zub::persistence {
namespace {

    TableDescriptor tasks_table()
    {
        return TableDescriptor { "tasks", std::nullopt, { "id", "title", "done" }, { "id" }, {}, nullptr };
    }

    TEST(SqlText, Identifiers)
    {
        EXPECT_EQ(quote_identifier(""), "\"\"");
        EXPECT_EQ(quote_identifier("\""), "\"\"\"\"");
        EXPECT_EQ(quote_identifier("ab\"cde").size(), 9u);
        EXPECT_EQ(quote_identifier("it's"), "\"it's\"");
        EXPECT_EQ(qualified_identifier(std::nullopt, "t"), "\"t\"");
        EXPECT_EQ(qualified_identifier(std::string(), "t"), "\"\".\"t\"");
        EXPECT_EQ(qualified_identifier(std::string("aux"), "t"), "\"aux\".\"t\"");
        EXPECT_EQ(pragma_statement(std::nullopt, "table_info", "a\"b"), "PRAGMA table_info(\"a\"\"b\")");
        EXPECT_EQ(
            pragma_statement(std::string("aux"), "index_list", "t"), "PRAGMA \"aux\".index_list(\"t\")");
        EXPECT_EQ(quote_literal("it's"), "'it''s'");
    }

    TEST(SqlText, DefaultLiterals)
    {
        struct Case {
            SqlValue value;
            const char* literal;
        };
        const Case cases[] = {
            { SqlValue::null(), "NULL" },
            { SqlValue::integer(3), "3" },
            { SqlValue::integer(std::numeric_limits<int64_t>::min()), "-9223372036854775808" },
            { SqlValue::real(3), "3.0" },
            { SqlValue::real(-0.0), "-0.0" },
            { SqlValue::real(0.5), "0.5" },
            { SqlValue::real(-2.25), "-2.25" },
            { SqlValue::real(1e16), "1e16" },
            { SqlValue::real(1e-5), "1e-5" },
            { SqlValue::text(""), "''" },
            { SqlValue::text("it's a"), "'it''s a'" },
            { SqlValue::blob({}), "X''" },
            { SqlValue::blob({ 0x0a, 0xff }), "X'0aff'" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(default_literal(c.value).value(), c.literal);
        EXPECT_EQ(default_literal(SqlValue::text("it's!")).value().size(), 8u);
        for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity() }) {
            Error error = default_literal(SqlValue::real(bad)).error();
            EXPECT_EQ(error.kind, ErrorKind::Schema);
            EXPECT_EQ(error.message, real_text(bad) + " has no SQL literal to use as a column default");
        }
    }

    TEST(SqlText, Upserts)
    {
        EXPECT_EQ(upsert_statement(tasks_table(), 2),
            "INSERT INTO \"tasks\" (\"id\", \"title\", \"done\") VALUES (?, ?, ?), (?, ?, ?) ON "
            "CONFLICT(\"id\") "
            "DO UPDATE SET \"title\" = excluded.\"title\", \"done\" = excluded.\"done\"");

        TableDescriptor keys_only { "tags", std::nullopt, { "id" }, { "id" }, {}, nullptr };
        EXPECT_EQ(upsert_statement(keys_only, 1),
            "INSERT INTO \"tags\" (\"id\") VALUES (?) ON CONFLICT(\"id\") DO NOTHING");

        TableDescriptor deferred { "notes", std::string("aux"), { "id", "body" }, { "id" }, { false, true },
            nullptr };
        EXPECT_EQ(upsert_statement(deferred, 1),
            "INSERT INTO \"aux\".\"notes\" (\"id\", \"body\") VALUES (?, ?) ON CONFLICT(\"id\") DO UPDATE "
            "SET "
            "\"body\" = COALESCE(excluded.\"body\", \"body\")");
        EXPECT_EQ(select_column_list(deferred), "\"id\", NULL");

        std::string wide = upsert_statement(deferred, 450);
        EXPECT_EQ(std::count(wide.begin(), wide.end(), '?'), 900);
        EXPECT_EQ(std::count(wide.begin(), wide.end(), '('), 450 + 3);
    }

    TEST(SqlText, ManagedIndexNames)
    {
        EXPECT_FALSE(is_managed_index_name("zub_idx_tasks", "tasks"));
        EXPECT_TRUE(is_managed_index_name("zub_uidx_tasks_title", "tasks"));
        EXPECT_TRUE(is_managed_index_name("zub_idx_tasks_done", "tasks"));
        EXPECT_FALSE(is_managed_index_name("zub_idx_tasksx_a", "tasks"));
        EXPECT_FALSE(is_managed_index_name("by_title", "tasks"));
        EXPECT_FALSE(is_managed_index_name("ZUB_IDX_tasks_a", "tasks"));
    }

    TEST(SqlText, TriggerColumnLists)
    {
        std::vector<std::string> title { "title" };
        TriggerColumns lists = trigger_column_lists("id", title);
        EXPECT_EQ(lists.columns, "\"id\", \"title\"");
        EXPECT_EQ(lists.condition, "new.\"id\" IS NOT old.\"id\" OR new.\"title\" IS NOT old.\"title\"");
        std::vector<std::string> repeats { "id", "a", "a" };
        EXPECT_EQ(trigger_column_lists("id", repeats).columns, "\"id\", \"a\", \"a\"");
    }

    TEST(SqlText, LeadingQuotedIdentifiers)
    {
        struct Case {
            const char* text;
            std::optional<std::string> name;
        };
        const Case cases[] = {
            { "\"tasks\" SET x = 1", "tasks" },
            { "\"aux\".\"tasks\"", "aux" },
            { "\"a\"\"b\" (", "a\"b" },
            { "\"\" x", "" },
            { "\"tasks\"", "tasks" },
            { "tasks", std::nullopt },
            { "", std::nullopt },
            { "\"", std::nullopt },
            { "\"unterminated", std::nullopt },
            { "\"ends doubled\"\"", std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(leading_quoted_identifier(c.text), c.name) << c.text;
    }

    TEST(SqlText, KeyConditions)
    {
        std::vector<model::Key> keys { model::Key(3), model::Key(7) };
        auto writer = key_condition_writer(tasks_table());
        KeyCondition in = writer->condition(keys);
        EXPECT_EQ(in.text, "\"id\" IN (?, ?)");
        EXPECT_EQ(in.params, (Values { SqlValue::integer(3), SqlValue::integer(7) }));
        EXPECT_EQ(writer->condition({}).text, "\"id\" IN ()");

        struct PairWriter final : KeyConditionWriter {
            KeyCondition condition(std::span<const model::Key> one) const override
            {
                return { "\"a\" = ? AND \"b\" = ?",
                    { SqlValue::integer(int64_t(one[0].word())), SqlValue::integer(0) } };
            }
        };
        TableDescriptor composite { "pairs", std::nullopt, { "a", "b" }, { "a", "b" }, {},
            std::make_shared<PairWriter>() };
        KeyCondition ors = key_condition_writer(composite)->condition(keys);
        EXPECT_EQ(ors.text, "(\"a\" = ? AND \"b\" = ?) OR (\"a\" = ? AND \"b\" = ?)");
        EXPECT_EQ(ors.params,
            (Values {
                SqlValue::integer(3), SqlValue::integer(0), SqlValue::integer(7), SqlValue::integer(0) }));
        EXPECT_EQ(key_condition_writer(composite)->condition({}).text, "");
    }

}
}
