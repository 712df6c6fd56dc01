#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include <zub/auth/json_value.hpp>
#include <zub/model/store.hpp>
#include <zub/push/registration.hpp>
#include <zub/testing/support.hpp>

#include "records/item_list.hpp"
#include "records/push_token.hpp"

namespace vitrello {
namespace {

    using zub::push::Registration;

    const Registration STORED { "0123abcd-ABCD-4ef0-89ab-0123456789ef",
        "credential_with-43-characters-aaaaaaaaaaaaa" };

    // Python's json module reads `text` and compares it with `literal`, a Python expression.
    bool python_reads_equal(const std::string& text, const std::string& literal)
    {
        zub::testing::TempDir dir;
        std::ofstream(dir.path() / "value.json", std::ios::binary) << text;
        const std::string command
            = "python3 -c 'import json,sys; v = json.load(open(sys.argv[1], encoding=\"utf-8\")); "
              "print(\"equal\" if v == "
            + literal + " else \"differs: %r\" % (v,))' '" + (dir.path() / "value.json").string() + "'";
        const std::string answer = zub::testing::run_command(command).output;
        EXPECT_EQ(answer, "equal\n") << text;
        return answer == "equal\n";
    }

    TEST(RegistrationRecord, ReadsEitherOrderExtraMembersAndTheArrayForm)
    {
        const std::string id = STORED.id;
        const std::string credential = STORED.credential;
        const std::string texts[] = {
            R"({"id":")" + id + R"(","credential":")" + credential + R"("})",
            R"( {"credential":")" + credential + R"(","id":")" + id + "\"}\n",
            R"({"extra":[1,{"x":null}],"id":")" + id + R"(","credential":")" + credential
                + R"(","more":true})",
            R"([")" + id + R"(",")" + credential + R"("])",
        };
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            EXPECT_EQ(zub::push::read_registration(text).value(), STORED);
        }
        EXPECT_EQ(zub::push::write_registration(STORED), texts[0]);
        EXPECT_TRUE(python_reads_equal(zub::push::write_registration(STORED),
            "{\"id\": \"" + id + "\", \"credential\": \"" + credential + "\"}"));
    }

    TEST(RegistrationRecord, RefusesMissingMistypedAndRepeatedMembers)
    {
        struct Case {
            const char* text;
            const char* message;
        };
        const Case cases[] = {
            { R"({"id":"a"})", "missing field `credential` at line 1 column 10" },
            { R"({"id":5,"credential":"c"})",
                "invalid type: integer `5`, expected a string at line 1 column 7" },
            { R"({"id":"a","id":"b","credential":"c"})", "duplicate field `id` at line 1 column 14" },
            { R"(["a"])",
                "invalid length 1, expected struct Registration with 2 elements at line 1 column 5" },
            { R"("a")", "invalid type: string \"a\", expected struct Registration at line 1 column 3" },
            { R"({"id":"a","credential":"c"} x)", "trailing characters at line 1 column 29" },
            { "", "EOF while parsing a value at line 1 column 0" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            auto read = zub::push::read_registration(c.text);
            ASSERT_TRUE(read.is_err());
            EXPECT_EQ(read.error(), c.message);
        }
    }

    TEST(RegistrationRecord, AParsedRelayReplyKeepsTheLastOfARepeatedMember)
    {
        auto value = zub::auth::read_json_value(R"({"id":"first","credential":"one","id":")" + STORED.id
            + R"(","credential":")" + STORED.credential + "\"}");
        ASSERT_TRUE(value.is_ok());
        EXPECT_EQ(zub::push::registration_from_value(*value).value(), STORED);
        auto missing = zub::auth::read_json_value(R"({"id":"x","other":1})");
        EXPECT_EQ(zub::push::registration_from_value(*missing).error(), "missing field `credential`");
        auto mistyped = zub::auth::read_json_value(R"({"id":1,"credential":"c"})");
        EXPECT_EQ(zub::push::registration_from_value(*mistyped).error(),
            "invalid type: integer `1`, expected a string");
        auto array = zub::auth::read_json_value(R"(["i","c"])");
        EXPECT_EQ(zub::push::registration_from_value(*array).value(), (Registration { "i", "c" }));
    }

    TEST(PushTokenRecord, ProviderTextsAndEscapes)
    {
        EXPECT_EQ(write_push_token({ PushService::fcm, "abc" }), R"({"provider":"fcm","value":"abc"})");
        EXPECT_EQ(write_push_token({ PushService::apns, "q\"b\\n\n" }),
            R"({"provider":"apns","value":"q\"b\\n\n"})");
        EXPECT_TRUE(python_reads_equal(write_push_token({ PushService::fcm, "q\"b\\ é\t" }),
            "{\"provider\": \"fcm\", \"value\": \"q\\\"b\\\\ \\u00e9\\t\"}"));
    }

    TEST(ItemListRecord, WrittenByTheStoreAndReadBack)
    {
        std::thread([] {
            const std::vector<Item> items {
                { 1, "first", false },
                { 18446744073709551615ull, "quote \" backslash \\", true },
                { 0, "", false },
            };
            auto store = zub::model::Store<Item>::create(zub::model::StoreData<Item>::from_records(items));
            const std::string text = store.items_json().value();
            EXPECT_EQ(read_item_list(text).value(), items);
            EXPECT_TRUE(python_reads_equal(text,
                "[{\"id\": 1, \"name\": \"first\", \"done\": False}, {\"id\": 18446744073709551615, "
                "\"name\": "
                "\"quote \\\" backslash \\\\\", \"done\": True}, {\"id\": 0, \"name\": \"\", \"done\": "
                "False}]"));
            const std::string empty = zub::model::Store<Item>::create().items_json().value();
            EXPECT_EQ(empty, "[]");
            EXPECT_TRUE(read_item_list(empty).value().empty());
        }).join();
        // The array form of an item, extra members and white space.
        EXPECT_EQ(
            read_item_list(R"( [ [7,"seven",true], {"done":false,"extra":{},"name":"n","id":8} ] )").value(),
            (std::vector<Item> { { 7, "seven", true }, { 8, "n", false } }));
    }

    TEST(ItemListRecord, OneBadElementFailsTheWholeList)
    {
        struct Case {
            const char* text;
            const char* message;
        };
        const Case cases[] = {
            { R"([{"id":1,"name":"a","done":true},{"id":-1,"name":"b","done":false}])",
                "invalid value: integer `-1`, expected u64 at line 1 column 41" },
            { R"([{"id":1,"name":"a","done":0}])",
                "invalid type: integer `0`, expected a boolean at line 1 column 28" },
            { R"([{"id":1,"name":"a","done":1}])",
                "invalid type: integer `1`, expected a boolean at line 1 column 28" },
            { R"([{"id":1.5,"name":"a","done":true}])",
                "invalid type: floating point `1.5`, expected u64 at line 1 column 10" },
            { R"([{"id":1e2,"name":"a","done":true}])",
                "invalid type: floating point `1e2`, expected u64 at line 1 column 10" },
            { R"([{"id":18446744073709551616,"name":"a","done":true}])", "" },
            { R"([{"id":"1","name":"a","done":true}])",
                "invalid type: string \"1\", expected u64 at line 1 column 10" },
            { R"([{"id":1,"name":"a"}])", "missing field `done` at line 1 column 20" },
            { R"([[1,"a"]])", "invalid length 2, expected struct Item with 3 elements at line 1 column 8" },
            { R"({"id":1,"name":"a","done":true})",
                "invalid type: map, expected a sequence at line 1 column 1" },
            { R"([{"id":1,"id":2,"name":"a","done":true}])", "duplicate field `id` at line 1 column 13" },
            { R"([] [])", "trailing characters at line 1 column 4" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            auto read = read_item_list(c.text);
            ASSERT_TRUE(read.is_err());
            if (*c.message) {
                EXPECT_EQ(read.error(), c.message);
            }
        }
    }

}
}
