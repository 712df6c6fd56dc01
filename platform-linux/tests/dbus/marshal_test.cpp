#include <gtest/gtest.h>

#include <zub/platform/dbus/marshal.hpp>

namespace zub::platform {
namespace {

    using V = DbusValue;
    using Bytes = std::vector<uint8_t>;

    Bytes encoded(const V& value)
    {
        Writer writer;
        auto result = encode_value(writer, value);
        EXPECT_TRUE(result) << result.error();
        return writer.bytes();
    }

    std::string encode_failure(const V& value)
    {
        Writer writer;
        auto result = encode_value(writer, value);
        if (result)
            return "(encoded)";
        EXPECT_EQ(result.error().kind(), DbusError::Kind::Protocol);
        return result.error().text();
    }

    Result<V, DbusError> decoded(const Bytes& bytes, std::string_view signature, bool big_endian = false)
    {
        Reader reader(bytes, big_endian);
        return decode_value(reader, signature);
    }

    V nest_variants(V value, int times)
    {
        for (int i = 0; i < times; ++i)
            value = V::variant(std::move(value));
        return value;
    }

    TEST(DbusMarshal, WireBytesOfValues)
    {
        struct Case {
            const char* name;
            V value;
            Bytes bytes;
        };
        const Case cases[] = {
            { "struct pads its word", V::Struct { { V::Byte { 1 }, V::UInt32 { 2 } } },
                { 1, 0, 0, 0, 2, 0, 0, 0 } },
            { "empty array of i has no padding", V::array("i", {}), { 0, 0, 0, 0 } },
            { "empty array of x pads to eight", V::array("x", {}), { 0, 0, 0, 0, 0, 0, 0, 0 } },
            { "variant of a string", V::variant(V::String { "a" }), { 1, 's', 0, 0, 1, 0, 0, 0, 'a', 0 } },
            { "bool is a word", V::Bool { true }, { 1, 0, 0, 0 } },
            { "int16 little-endian", V::Int16 { -2 }, { 0xfe, 0xff } },
            { "uint64", V::UInt64 { 0x0102030405060708ull }, { 8, 7, 6, 5, 4, 3, 2, 1 } },
            { "double", V::Double { 1.0 }, { 0, 0, 0, 0, 0, 0, 0xf0, 0x3f } },
            { "signature is unaligned", V::Signature { "ai" }, { 2, 'a', 'i', 0 } },
            { "object path as a string", V::ObjectPath { "/a" }, { 2, 0, 0, 0, '/', 'a', 0 } },
            { "array of bytes", V::byte_array("xy"), { 2, 0, 0, 0, 'x', 'y' } },
            { "dict entry aligns to eight", V::array("{yy}", { V::DictEntry(V::Byte { 1 }, V::Byte { 2 }) }),
                { 2, 0, 0, 0, 0, 0, 0, 0, 1, 2 } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(encoded(c.value), c.bytes);
            // Every encoding reads back as the value it came from.
            auto back = decoded(c.bytes, c.value.signature());
            ASSERT_TRUE(back) << back.error();
            EXPECT_EQ(*back, c.value);
        }
    }

    TEST(DbusMarshal, AlignmentCountsFromTheStartOfTheBuffer)
    {
        Writer writer;
        ASSERT_TRUE(encode_value(writer, V::Byte { 9 }));
        ASSERT_TRUE(encode_value(writer, V::array("x", {})));
        // One byte, three bytes of padding, the length word, then padding to offset 8.
        EXPECT_EQ(writer.bytes(), (Bytes { 9, 0, 0, 0, 0, 0, 0, 0 }));

        Reader reader(writer.bytes(), false);
        ASSERT_TRUE(decode_value(reader, "y"));
        auto array = decode_value(reader, "ax");
        ASSERT_TRUE(array);
        EXPECT_EQ(*array, V::array("x", {}));
        EXPECT_EQ(reader.position(), 8u);
    }

    TEST(DbusMarshal, EncodingRefusesValuesTheWireCannotCarry)
    {
        struct Case {
            const char* name;
            V value;
            std::string error;
        };
        const Case cases[] = {
            { "item of another type", V::array("s", { V::Int32 { 1 } }),
                "array item i does not match element signature s" },
            { "element signature of two types", V::array("ii", {}),
                "array element signature \"ii\" is not a single complete type" },
            { "element signature with unix fds", V::array("h", {}),
                "unsupported type code 'h' in signature" },
            { "NUL in a string", V::String { std::string("a\0b", 3) }, "string contains a NUL byte" },
            { "bad object path", V::ObjectPath { "/a/" }, "invalid object path \"/a/\"" },
            { "object path with a quote", V::ObjectPath { "a\"b\n" }, "invalid object path \"a\\\"b\\n\"" },
            { "bad signature value", V::Signature { "a" }, "empty signature" },
            { "long signature value", V::Signature { std::string(256, 'y') },
                "signature longer than 255 bytes" },
            { "struct without fields", V::Struct { {} }, "a struct needs at least one field" },
            { "container key", V::DictEntry(V::variant(V::Byte { 1 }), V::Byte { 2 }),
                "dict entry key must be a basic type" },
            { "65 nested variants", nest_variants(V::Byte { 1 }, 65), "value nests too deeply" },
            { "bad value inside a variant", V::variant(V::array("s", { V::Byte { 1 } })),
                "array item y does not match element signature s" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(encode_failure(c.value), c.error);
        }
        EXPECT_EQ(encode_failure(nest_variants(V::Byte { 1 }, 64)), "(encoded)");
    }

    TEST(DbusMarshal, ArraysLongerThan64MiBAreRefused)
    {
        // One string item: its length word, 64 MiB - 4 bytes and a NUL make a payload one byte over.
        std::vector<V> items;
        items.emplace_back(V::String { std::string((64u << 20) - 4, 'x') });
        const V over = V::array("s", std::move(items));
        EXPECT_EQ(encode_failure(over), "array longer than 64 MiB");

        // A length of exactly 64 MiB passes the limit (and then finds too few bytes); one more fails.
        auto at_limit = decoded({ 0x00, 0x00, 0x00, 0x04 }, "ay");
        ASSERT_FALSE(at_limit);
        EXPECT_EQ(at_limit.error().text(), "array runs past the message");
        auto over_limit = decoded({ 0x01, 0x00, 0x00, 0x04 }, "ay");
        ASSERT_FALSE(over_limit);
        EXPECT_EQ(over_limit.error().text(), "array longer than 64 MiB");
    }

    TEST(DbusMarshal, DecodingRefusesMalformedBytes)
    {
        struct Case {
            const char* name;
            Bytes bytes;
            std::string signature;
            std::string error;
        };
        const Case cases[] = {
            { "bool word 2", { 2, 0, 0, 0 }, "b", "boolean holds 2" },
            { "bool word 256", { 0, 1, 0, 0 }, "b", "boolean holds 256" },
            { "word cut short", { 1, 0 }, "u", "message truncated" },
            { "padding past the end", { 1 }, "(yu)", "message truncated in padding" },
            { "string without its terminator", { 1, 0, 0, 0, 'a', 'b' }, "s",
                "string is not NUL-terminated" },
            { "string running past the data", { 9, 0, 0, 0, 'a', 0 }, "s", "message truncated" },
            { "string with a NUL inside", { 3, 0, 0, 0, 'a', 0, 'b', 0 }, "s",
                "string is not NUL-terminated" },
            { "string that is not UTF-8", { 2, 0, 0, 0, 0xc3, 0x28, 0 }, "s", "string is not UTF-8" },
            { "overlong UTF-8", { 2, 0, 0, 0, 0xc0, 0x80, 0 }, "s", "string is not UTF-8" },
            { "bad object path", { 2, 0, 0, 0, 'a', 'b', 0 }, "o", "invalid object path \"ab\"" },
            { "signature without its terminator", { 1, 'i', 'i' }, "g", "signature is not NUL-terminated" },
            { "signature that is not text", { 1, 0xff, 0 }, "g", "signature is not ASCII" },
            { "signature with a bad code", { 1, 'h', 0 }, "g", "unsupported type code 'h' in signature" },
            { "variant of two types", { 2, 'i', 'i', 0, 1, 0, 0, 0, 1, 0, 0, 0 }, "v",
                "variant signature is not a single complete type" },
            { "variant of nothing", { 0, 0 }, "v", "empty signature" },
            { "array ending inside an item", { 2, 0, 0, 0, 1, 0, 0, 0 }, "au",
                "array items overrun the array length" },
            { "array running past the data", { 8, 0, 0, 0, 1, 0, 0, 0 }, "au",
                "array runs past the message" },
            { "array length cut short", { 1, 0 }, "ay", "message truncated" },
            { "unix fd type", { 0, 0, 0, 0 }, "h", "cannot read type \"h\"" },
            { "empty type", { 0 }, "", "cannot read type \"\"" },
            { "bad item inside an array", { 4, 0, 0, 0, 7, 0, 0, 0 }, "ab", "boolean holds 7" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto result = decoded(c.bytes, c.signature);
            ASSERT_FALSE(result) << *result;
            EXPECT_EQ(result.error(), DbusError::protocol(c.error));
        }
    }

    TEST(DbusMarshal, BigEndianInputIsSwapped)
    {
        struct Case {
            Bytes bytes;
            std::string signature;
            V value;
        };
        const Case cases[] = {
            { { 0, 0, 0, 0x2a }, "u", V::UInt32 { 42 } },
            { { 0xff, 0xfe }, "n", V::Int16 { -2 } },
            { { 0, 0, 0, 1 }, "b", V::Bool { true } },
            { { 0x3f, 0xf0, 0, 0, 0, 0, 0, 0 }, "d", V::Double { 1.0 } },
            { { 0, 0, 0, 1, 'a', 0 }, "s", V::String { "a" } },
            { { 0, 0, 0, 4, 0, 0, 0, 7 }, "ai", V::array("i", { V::Int32 { 7 } }) },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.signature);
            auto value = decoded(c.bytes, c.signature, true);
            ASSERT_TRUE(value) << value.error();
            EXPECT_EQ(*value, c.value);
        }
    }

    TEST(DbusMarshal, NestingDeeperThan64IsRefusedOnInput)
    {
        // Variant inside variant: each level is the signature "v" (01 76 00) before its content.
        Bytes bytes;
        for (int i = 0; i < 65; ++i)
            bytes.insert(bytes.end(), { 1, 'v', 0 });
        bytes.insert(bytes.end(), { 1, 'y', 0, 5 });
        auto deep = decoded(bytes, "v");
        ASSERT_FALSE(deep);
        EXPECT_EQ(deep.error().text(), "value nests too deeply");

        Bytes shallow(bytes.begin() + 6, bytes.end());
        auto fine = decoded(shallow, "v");
        ASSERT_TRUE(fine) << fine.error();
        EXPECT_EQ(*fine, nest_variants(V::Byte { 5 }, 64));
    }

}
}
