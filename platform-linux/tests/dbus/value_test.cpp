#include <gtest/gtest.h>

#include <limits>

#include <zub/platform/dbus/value.hpp>

namespace zub::platform {
namespace {

    using V = DbusValue;

    V nest_variants(V value, int times)
    {
        for (int i = 0; i < times; ++i)
            value = V::variant(std::move(value));
        return value;
    }

    TEST(DbusValue, IntegerAccessorWidensEveryIntegerThatFits)
    {
        struct Case {
            const char* name;
            V value;
            std::optional<int64_t> expected;
        };
        const Case cases[] = {
            { "byte", V::Byte { 255 }, 255 },
            { "int16 -1", V::Int16 { -1 }, -1 },
            { "uint16", V::UInt16 { 65535 }, 65535 },
            { "int32 min", V::Int32 { std::numeric_limits<int32_t>::min() },
                std::numeric_limits<int32_t>::min() },
            { "uint32 max", V::UInt32 { 4294967295u }, 4294967295 },
            { "int64 min", V::Int64 { std::numeric_limits<int64_t>::min() },
                std::numeric_limits<int64_t>::min() },
            { "uint64 2^63-1", V::UInt64 { 9223372036854775807ull }, 9223372036854775807ll },
            { "uint64 2^63", V::UInt64 { 9223372036854775808ull }, std::nullopt },
            { "variant of variant of byte", nest_variants(V::Byte { 7 }, 2), 7 },
            { "bool", V::Bool { true }, std::nullopt },
            { "double", V::Double { 1.0 }, std::nullopt },
            { "string", V::String { "1" }, std::nullopt },
            { "struct", V::Struct { { V::Int32 { 1 } } }, std::nullopt },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.value.as_i64(), c.expected);
        }
    }

    TEST(DbusValue, TextAndContainerAccessorsLookThroughVariants)
    {
        EXPECT_EQ(V(V::ObjectPath { "/a/b" }).as_str(), "/a/b");
        EXPECT_EQ(V(V::Signature { "a{sv}" }).as_string(), "a{sv}");
        EXPECT_EQ(nest_variants(V::String { "x" }, 3).as_str(), "x");
        EXPECT_EQ(V(V::Int32 { 5 }).as_str(), std::nullopt);

        V array = V::array("i", { V::Int32 { 1 }, V::Int32 { 2 } });
        ASSERT_NE(V::variant(array).as_array(), nullptr);
        EXPECT_EQ(V::variant(array).as_array()->size(), 2u);
        EXPECT_EQ(array.as_struct(), nullptr);
        V fields = V::Struct { { V::Byte { 1 }, V::String { "s" } } };
        ASSERT_NE(fields.as_struct(), nullptr);
        EXPECT_EQ(fields.as_struct()->at(1), V(V::String { "s" }));
        EXPECT_EQ(fields.as_array(), nullptr);
    }

    TEST(DbusValue, SignatureOfEachKind)
    {
        struct Case {
            V value;
            std::string signature;
        };
        const Case cases[] = {
            { V::Byte { 1 }, "y" },
            { V::Bool { false }, "b" },
            { V::Int16 { 1 }, "n" },
            { V::UInt16 { 1 }, "q" },
            { V::Int32 { 1 }, "i" },
            { V::UInt32 { 1 }, "u" },
            { V::Int64 { 1 }, "x" },
            { V::UInt64 { 1 }, "t" },
            { V::Double { 1 }, "d" },
            { V::String { "" }, "s" },
            { V::ObjectPath { "/" }, "o" },
            { V::Signature { "" }, "g" },
            { V::variant(V::Int32 { 1 }), "v" },
            { V::array("{sv}", {}), "a{sv}" },
            // The stored element signature counts, not the items.
            { V::array("s", { V::Int32 { 1 } }), "as" },
            { V::Struct { { V::Byte { 1 }, V::variant(V::Byte { 2 }) } }, "(yv)" },
            { V::DictEntry(V::String { "k" }, V::array("ay", {})), "{saay}" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.signature);
            EXPECT_EQ(c.value.signature(), c.signature);
        }
    }

    TEST(DbusValue, ConformanceToASingleCompleteType)
    {
        struct Case {
            const char* name;
            V value;
            const char* type;
            bool conforms;
        };
        const Case cases[] = {
            { "basic", V::Int32 { 1 }, "i", true },
            { "basic against another code", V::Int32 { 1 }, "u", false },
            { "basic against a longer type", V::Int32 { 1 }, "ii", false },
            { "variant", V::variant(V::Int32 { 1 }), "v", true },
            { "array by its element signature", V::array("s", { V::Int32 { 1 } }), "as", true },
            { "array of another element", V::array("s", {}), "ai", false },
            { "struct", V::Struct { { V::Byte { 1 }, V::String { "x" } } }, "(ys)", true },
            { "struct with a field too many in the type", V::Struct { { V::Byte { 1 } } }, "(ys)", false },
            { "struct with a field too few in the type", V::Struct { { V::Byte { 1 }, V::Byte { 2 } } },
                "(y)", false },
            { "struct with a mismatching field", V::Struct { { V::Byte { 1 } } }, "(s)", false },
            { "struct against a non-struct", V::Struct { { V::Byte { 1 } } }, "y", false },
            { "struct with no fields", V::Struct { {} }, "()", false },
            { "struct with no fields against anything", V::Struct { {} }, "(y)", false },
            { "dict entry", V::DictEntry(V::String { "k" }, V::variant(V::Byte { 1 })), "{sv}", true },
            { "dict entry with the wrong value", V::DictEntry(V::String { "k" }, V::Byte { 1 }), "{sv}",
                false },
            { "dict entry with the wrong key", V::DictEntry(V::Int32 { 1 }, V::Byte { 1 }), "{sy}", false },
            { "dict entry against a bad type", V::DictEntry(V::Int32 { 1 }, V::Byte { 1 }), "{(}", false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.value.matches_signature(c.type), c.conforms);
        }
    }

    TEST(DbusValue, BuildersKeepOrderAndFilterByWantedNames)
    {
        V bytes = V::byte_array(std::string("\x00\xff", 2));
        EXPECT_EQ(bytes, V::array("y", { V::Byte { 0 }, V::Byte { 255 } }));

        std::vector<std::pair<std::string, V>> pairs;
        pairs.emplace_back("b", V::Int32 { 2 });
        pairs.emplace_back("a", V::String { "one" });
        pairs.emplace_back("c", V::Bool { true });
        V all = V::dict_sv(pairs);
        EXPECT_EQ(all,
            V::array("{sv}",
                { V::DictEntry(V::String { "b" }, V::variant(V::Int32 { 2 })),
                    V::DictEntry(V::String { "a" }, V::variant(V::String { "one" })),
                    V::DictEntry(V::String { "c" }, V::variant(V::Bool { true })) }));
        EXPECT_EQ(V::dict_sv(pairs, {}), all);
        V some = V::dict_sv(pairs, { "c", "b", "z" });
        EXPECT_EQ(some,
            V::array("{sv}",
                { V::DictEntry(V::String { "b" }, V::variant(V::Int32 { 2 })),
                    V::DictEntry(V::String { "c" }, V::variant(V::Bool { true })) }));
    }

    TEST(DbusValue, CopiesAreDeepAndIndependent)
    {
        V original
            = V::Struct { { V::variant(V::String { "inner" }), V::DictEntry(V::Byte { 1 }, V::Byte { 2 }) } };
        V copy = original;
        EXPECT_EQ(copy, original);
        auto& fields = copy.get_if<V::Struct>()->fields;
        fields[0].get_if<V::Variant>()->inner() = V::String { "changed" };
        fields[1].get_if<V::DictEntry>()->value() = V::Byte { 9 };
        EXPECT_NE(copy, original);
        EXPECT_EQ(original.as_struct()->at(0).as_str(), "inner");
        EXPECT_EQ(original.as_struct()->at(1).get_if<V::DictEntry>()->value(), V(V::Byte { 2 }));
    }

}
}
