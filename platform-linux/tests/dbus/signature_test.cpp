#include <gtest/gtest.h>

#include <string>

#include <zub/platform/dbus/signature.hpp>

namespace zub::platform {
namespace {

    std::string nested(int arrays, std::string_view element)
    {
        return std::string(size_t(arrays), 'a') + std::string(element);
    }

    // A signature's first complete type: its length, or the failure text.
    struct SignatureCase {
        const char* name;
        std::string signature;
        size_t length;
        std::string error;
    };

    TEST(DbusSignature, FirstCompleteTypeOrTheReasonItIsRefused)
    {
        const SignatureCase cases[] = {
            { "basic code", "s", 1, "" },
            { "variant", "v", 1, "" },
            { "dictionary", "a{sv}", 5, "" },
            { "dictionary followed by more", "a{sv}i", 5, "" },
            { "struct", "(yv)", 4, "" },
            { "nested struct", "(i(ss)ay)", 9, "" },
            { "dict entry outside an array", "{sv}", 4, "" },
            { "array of dictionaries", "aa{sas}", 7, "" },
            { "variant key", "a{vs}", 0, "dict entry key must be a basic type" },
            { "container key", "a{(i)s}", 0, "dict entry key must be a basic type" },
            { "missing key", "{", 0, "dict entry key must be a basic type" },
            { "three types in an entry", "{sii}", 0, "dict entry must hold exactly two types" },
            { "unclosed entry", "{si", 0, "dict entry must hold exactly two types" },
            { "entry without a value", "{s}", 0, "unsupported type code '}' in signature" },
            { "unterminated struct", "(i", 0, "unterminated struct in signature" },
            { "empty struct", "()", 0, "empty struct in signature" },
            { "unix fd", "h", 0, "unsupported type code 'h' in signature" },
            { "unix fd in an array", "ah", 0, "unsupported type code 'h' in signature" },
            { "quote character", "'", 0, "unsupported type code '\\'' in signature" },
            { "control character", "\n", 0, "unsupported type code '\\n' in signature" },
            { "non-ASCII character", "\xc3\xa9", 0, "unsupported type code '\xc3\xa9' in signature" },
            { "array alone", "a", 0, "empty signature" },
            { "empty text", "", 0, "empty signature" },
            { "64 nested arrays", nested(64, "y"), 65, "" },
            { "65 nested arrays", nested(65, "y"), 0, "signature nests too deeply" },
            { "65 nested structs", std::string(65, '(').append("y").append(65, ')'), 0,
                "signature nests too deeply" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto length = parse_signature(c.signature);
            if (c.error.empty()) {
                ASSERT_TRUE(length) << length.error();
                EXPECT_EQ(*length, c.length);
            } else {
                ASSERT_FALSE(length);
                EXPECT_EQ(length.error(), DbusError::protocol(c.error));
                EXPECT_EQ(length.error().message(), "D-Bus protocol error: " + c.error);
            }
        }
    }

    TEST(DbusSignature, WholeSignaturesAreAtMost255BytesOfCompleteTypes)
    {
        EXPECT_TRUE(check_signature(""));
        EXPECT_TRUE(check_signature("sa{sv}(ii)v"));
        EXPECT_TRUE(check_signature(std::string(255, 'i')));
        auto long_one = check_signature(std::string(256, 'i'));
        ASSERT_FALSE(long_one);
        EXPECT_EQ(long_one.error().text(), "signature longer than 255 bytes");
        // The failure of the first bad complete type is the one reported.
        auto bad = check_signature("sa{vs}h");
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().text(), "dict entry key must be a basic type");
    }

    TEST(DbusSignature, SplitsTheFirstCompleteTypeFromTheRest)
    {
        auto split = split_complete_type("a{sv}(ii)s");
        ASSERT_TRUE(split);
        EXPECT_EQ(split->first, "a{sv}");
        EXPECT_EQ(split->second, "(ii)s");
        auto failed = split_complete_type("(i");
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().text(), "unterminated struct in signature");
    }

    enum class Rule { ObjectPath, Interface, Member, BusName };

    struct NameCase {
        Rule rule;
        std::string text;
        bool valid;
    };

    TEST(DbusNames, ObjectPathsInterfaceMemberAndBusNameRules)
    {
        const NameCase cases[] = {
            { Rule::ObjectPath, "/", true },
            { Rule::ObjectPath, "/a/b_1", true },
            { Rule::ObjectPath, "/org/mpris/MediaPlayer2", true },
            { Rule::ObjectPath, "/" + std::string(1000, 'x'), true },
            { Rule::ObjectPath, "/a/", false },
            { Rule::ObjectPath, "//", false },
            { Rule::ObjectPath, "/a//b", false },
            { Rule::ObjectPath, "a/b", false },
            { Rule::ObjectPath, "", false },
            { Rule::ObjectPath, "/a-b", false },
            { Rule::ObjectPath, "/a.b", false },
            { Rule::Interface, "org.example", true },
            { Rule::Interface, "org.freedesktop.DBus.Error.UnknownMethod", true },
            { Rule::Interface, "_a._b", true },
            { Rule::Interface, "org", false },
            { Rule::Interface, "org..x", false },
            { Rule::Interface, "org.1x", false },
            { Rule::Interface, "org.x-y", false },
            { Rule::Interface, ".org.x", false },
            { Rule::Interface, "org.x.", false },
            { Rule::Interface, "bad", false },
            { Rule::Interface, "o." + std::string(253, 'x'), true },
            { Rule::Interface, "o." + std::string(254, 'x'), false },
            { Rule::Member, "Ping", true },
            { Rule::Member, "_x9", true },
            { Rule::Member, "9start", false },
            { Rule::Member, "", false },
            { Rule::Member, "a.b", false },
            { Rule::Member, "a-b", false },
            { Rule::Member, std::string(255, 'm'), true },
            { Rule::Member, std::string(256, 'm'), false },
            { Rule::BusName, ":1.42", true },
            { Rule::BusName, ":1.7", true },
            { Rule::BusName, "org.x-y.z", true },
            { Rule::BusName, "org.freedesktop.DBus", true },
            { Rule::BusName, "1org.x", false },
            { Rule::BusName, "org.1x", false },
            { Rule::BusName, ":1", false },
            { Rule::BusName, "org", false },
            { Rule::BusName, "", false },
            { Rule::BusName, ":", false },
            { Rule::BusName, "org..x", false },
            { Rule::BusName, "org.x/y", false },
            { Rule::BusName, "o." + std::string(253, 'x'), true },
            { Rule::BusName, "o." + std::string(254, 'x'), false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            switch (c.rule) {
            case Rule::ObjectPath:
                EXPECT_EQ(is_valid_object_path(c.text), c.valid);
                break;
            case Rule::Interface:
                EXPECT_EQ(is_valid_interface_name(c.text), c.valid);
                break;
            case Rule::Member:
                EXPECT_EQ(is_valid_member_name(c.text), c.valid);
                break;
            case Rule::BusName:
                EXPECT_EQ(is_valid_bus_name(c.text), c.valid);
                break;
            }
        }
    }

}
}
