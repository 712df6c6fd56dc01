// Element keys of the application's keyed elements: the declared id, ":", then the key with every
// byte outside the unreserved set percent-escaped; numbers in decimal, whatever type carries them.

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <vitrello/page_closures.hpp>
#include <zub/core/automation/element_id_base.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/pieces/modifiers.hpp>

namespace vitrello::test {
namespace {

    using zub::pieces::ElementKey;

    // Declared here only to make keys from; the application's own table is not touched.
    const zub::core::ElementDeclaration STEPPER { "stepper_increment", "zub-vitrello", "0.6.1", {}, 0, true };

    TEST(ElementKeys, TheKeyTextOfEachKeyType)
    {
        const std::string owned = "a b";
        const std::string_view slice = "x:y%z";
        struct Case {
            const char* name;
            ElementKey key;
            const char* text;
        };
        const Case cases[] = {
            { "a space", ElementKey::keyed(STEPPER, "a b"), "stepper_increment:a%20b" },
            { "a copied owned text", ElementKey::keyed(STEPPER, owned), "stepper_increment:a%20b" },
            { "a colon and a percent sign", ElementKey::keyed(STEPPER, slice),
                "stepper_increment:x%3Ay%25z" },
            { "two-byte letters", ElementKey::keyed(STEPPER, "éaé"), "stepper_increment:%C3%A9a%C3%A9" },
            { "empty", ElementKey::keyed(STEPPER, ""), "stepper_increment:" },
            { "minus five", ElementKey::keyed(STEPPER, int64_t(-5)), "stepper_increment:-5" },
            { "the smallest i64", ElementKey::keyed(STEPPER, std::numeric_limits<int64_t>::min()),
                "stepper_increment:-9223372036854775808" },
            { "unsigned zero", ElementKey::keyed(STEPPER, uint64_t(0)), "stepper_increment:0" },
            { "the largest u32", ElementKey::keyed(STEPPER, std::numeric_limits<uint32_t>::max()),
                "stepper_increment:4294967295" },
        };
        for (const Case& c : cases) {
            EXPECT_EQ(c.key.view(), c.text) << c.name;
            EXPECT_EQ(c.key.declaration, &STEPPER) << c.name;
            EXPECT_EQ(zub::core::element_id_base(c.key.view()), "stepper_increment") << c.name;
        }
    }

    TEST(ElementKeys, TheSameKeyGivesTheSameTextWhicheverTypeCarriesIt)
    {
        auto text = [](const ElementKey& key) { return std::string(key.view()); };
        const std::string expected = text(ElementKey::keyed(STEPPER, "42"));
        EXPECT_EQ(expected, "stepper_increment:42");
        for (const std::string& other :
            { text(ElementKey::keyed(STEPPER, std::string("42"))),
                text(ElementKey::keyed(STEPPER, int64_t(42))), text(ElementKey::keyed(STEPPER, uint64_t(42))),
                text(ElementKey::keyed(STEPPER, uint32_t(42))), text(ElementKey::keyed(STEPPER, 42)) })
            EXPECT_EQ(other, expected);
        EXPECT_EQ(pages::markdown_block_key(7).view(), "text_md_block:7");
    }

}
}
