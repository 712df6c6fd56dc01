#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <zub/persistence/values.hpp>

namespace zub::persistence {
namespace {

    TEST(Values, DebugTexts)
    {
        struct Case {
            SqlValue value;
            const char* text;
        };
        const Case cases[] = {
            { SqlValue::null(), "Null" },
            { SqlValue::integer(-7), "Int(-7)" },
            { SqlValue::integer(std::numeric_limits<int64_t>::min()), "Int(-9223372036854775808)" },
            { SqlValue::real(1.0), "Real(1.0)" },
            { SqlValue::real(0.1), "Real(0.1)" },
            { SqlValue::real(123.456), "Real(123.456)" },
            { SqlValue::real(1e16), "Real(1e16)" },
            { SqlValue::real(1.5e-5), "Real(1.5e-5)" },
            { SqlValue::real(-0.0), "Real(-0.0)" },
            { SqlValue::real(1e-4), "Real(0.0001)" },
            { SqlValue::real(9999999999999998.0), "Real(9999999999999998.0)" },
            { SqlValue::real(std::nan("")), "Real(NaN)" },
            { SqlValue::real(-INFINITY), "Real(-inf)" },
            { SqlValue::text("a\"b\\c\n\t\r"), "Text(\"a\\\"b\\\\c\\n\\t\\r\")" },
            { SqlValue::text(std::string("x\0y", 3)), "Text(\"x\\0y\")" },
            { SqlValue::text("\x1b é"), "Text(\"\\u{1b} é\")" },
            { SqlValue::blob({ 1, 2, 255 }), "Blob([1, 2, 255])" },
            { SqlValue::blob({}), "Blob([])" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(debug_text(c.value), c.text);
    }

    TEST(Values, DecodingIntoFields)
    {
        EXPECT_EQ(
            decode_i64(SqlValue::real(2.5)).error().display(), "Decode: expected INTEGER, found Real(2.5)");
        EXPECT_EQ(decode_u32(SqlValue::integer(4294967297)).value(), 1u);
        EXPECT_EQ(decode_u32(SqlValue::integer(-1)).value(), 4294967295u);
        EXPECT_TRUE(decode_bool(SqlValue::integer(-3)).value());
        EXPECT_FALSE(decode_bool(SqlValue::integer(0)).value());
        EXPECT_EQ(decode_bool(SqlValue::real(1.0)).error().message, "expected INTEGER, found Real(1.0)");
        EXPECT_EQ(decode_f64(SqlValue::integer(2)).value(), 2.0);
        EXPECT_EQ(decode_f64(SqlValue::null()).error().message, "expected REAL, found Null");
        EXPECT_EQ(decode_text(SqlValue::blob({ 104, 105 })).error().message,
            "expected TEXT, found Blob([104, 105])");
        EXPECT_EQ(decode_text(SqlValue::text("hi")).value(), "hi");
        EXPECT_EQ(
            text_from_value(SqlValue::integer(3)).error().display(), "Decode: expected TEXT, found Int(3)");
    }

    TEST(Values, EqualityIsByKindAndPayload)
    {
        Values nan { SqlValue::real(std::nan("")) };
        EXPECT_FALSE(values_equal(nan, nan));
        EXPECT_FALSE(values_equal(Values { SqlValue::integer(1) }, Values { SqlValue::real(1.0) }));
        EXPECT_TRUE(values_equal(Values { SqlValue::real(0.0) }, Values { SqlValue::real(-0.0) }));
        EXPECT_TRUE(values_equal(Values { SqlValue::text("") }, Values { SqlValue::text("") }));
        EXPECT_FALSE(values_equal(Values { SqlValue::text("a") }, Values { SqlValue::blob({ 'a' }) }));
    }

    TEST(Values, RowsAndViolations)
    {
        Values values { SqlValue::integer(1), SqlValue::text("a") };
        Row row(values);
        EXPECT_EQ(row.len(), 2u);
        EXPECT_EQ(row.get(2), SqlValue::null());
        EXPECT_FALSE(row.is_empty());
        EXPECT_TRUE(Row(std::span<const SqlValue>()).is_empty());
        EXPECT_EQ(collect_row_values(row, 1, 3), (Values { SqlValue::text("a"), SqlValue::null() }));
        EXPECT_TRUE(collect_row_values(row, 2, 1).empty());

        EXPECT_EQ((ForeignKeyViolation { "tracks", 7, "albums", 0 }).display(),
            "foreign key: tracks row 7 references missing albums");
        EXPECT_EQ((ForeignKeyViolation { "tracks", std::nullopt, "albums", 0 }).display(),
            "foreign key: tracks row references missing albums");
    }

    TEST(Values, KeysAndTheirBoundForms)
    {
        model::Id128 id { 0x0102030405060708ull, 0x090A0B0C0D0E0FF0ull };
        model::Key id_key = model::Key::intern(model::KeySource(id));
        SqlValue bound = key_to_sql_value(id_key);
        ASSERT_EQ(bound.kind(), SqlValue::Kind::Blob);
        EXPECT_EQ(
            *bound.as_blob(), (SqlValue::Blob { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xF0 }))
            << "most significant byte first";
        EXPECT_EQ(key_from_value(bound), id_key);
        EXPECT_EQ(key_to_sql_value(*key_from_value(bound)), bound);

        EXPECT_EQ(key_to_sql_value(model::Key(42)), SqlValue::integer(42));
        model::Key text_key = model::Key::intern_text("a title");
        EXPECT_EQ(key_to_sql_value(text_key), SqlValue::text("a title"));
        EXPECT_EQ(key_from_value(SqlValue::text("a title")), text_key);
        EXPECT_EQ(
            key_to_sql_value(model::Key(model::Key::INTERNED_BIT | 0x7FFFFFFFFFFFull)), SqlValue::null())
            << "a key no entry stands behind";
        model::Key pair
            = model::Key::intern(model::KeySource(model::KeyPair { model::Key(1), model::Key(2) }));
        EXPECT_EQ(key_to_sql_value(pair), SqlValue::null());

        EXPECT_EQ(key_from_value(SqlValue::integer(-1)), std::nullopt);
        EXPECT_EQ(key_from_value(SqlValue::blob(SqlValue::Blob(15, 0))), std::nullopt);
        EXPECT_EQ(key_from_value(SqlValue::real(1.0)), std::nullopt);
        EXPECT_EQ(key_from_value(SqlValue::null()), std::nullopt);
        EXPECT_EQ(key_from_value(SqlValue::integer(0)), model::Key(0));

        std::vector<model::Key> keys { model::Key(3), text_key };
        EXPECT_EQ(keys_to_sql_values(keys), (Values { SqlValue::integer(3), SqlValue::text("a title") }));
    }

}
}
