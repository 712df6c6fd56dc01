#include <zub/script_protocol/element_key.hpp>

#include <gtest/gtest.h>

using namespace zub::script;
using zub::core::ElementCatalogEntry;

namespace {

const std::vector<ElementCatalogEntry> CATALOG {
    { "list_section", "zub-vitrello", "0.6.1", {}, true },
    { "tb_new", "zub-vitrello", "0.6.1", {}, false },
    { "zub::search", "zub", "0.6.1", {}, false },
    { "::", "zub", "0.6.1", {}, true },
    { "a::b", "zub", "0.6.1", {}, true },
};

TEST(ElementKey, ResolvesOrNamesTheFirstFault)
{
    struct Case {
        const char* key;
        const char* family;
        const char* error;
    } cases[] = {
        { "tb_new", "tb_new", nullptr },
        { "tb_new:", nullptr, "element ID tb_new: has wrong static/keyed shape" },
        { "tb_new:x", nullptr, "element ID tb_new:x has wrong static/keyed shape" },
        { "list_section", nullptr, "element ID list_section has wrong static/keyed shape" },
        { "list_section:", "list_section", nullptr },
        { "zub::search", "zub::search", nullptr },
        { "zub::search:x", nullptr, "element ID zub::search:x has wrong static/keyed shape" },
        { "a::b:c", "a::b", nullptr },
        { ":::", "::", nullptr },
        { "nope:%zz", nullptr, "undeclared element ID nope" },
        { ":x", nullptr, "undeclared element ID " },
        { "Tb_new", nullptr, "undeclared element ID Tb_new" },
        { "list_section:caf%C3%A9", "list_section", nullptr },
        { "list_section:caf%c3%a9", nullptr, "element key escapes require uppercase hexadecimal" },
        { "list_section:%41", nullptr, "unnecessary element key escape" },
        { "list_section:%7E", nullptr, "unnecessary element key escape" },
        { "list_section:%20", "list_section", nullptr },
        { "list_section:%3A", "list_section", nullptr },
        { "list_section:%25", "list_section", nullptr },
        { "list_section:A-z.0_9~", "list_section", nullptr },
        { "list_section:a b", nullptr, "noncanonical element key; use percent-encoded UTF-8" },
        { "list_section:a:b", nullptr, "noncanonical element key; use percent-encoded UTF-8" },
        { "list_section:a%", nullptr, "noncanonical element key; use percent-encoded UTF-8" },
        { "list_section:a%2", nullptr, "noncanonical element key; use percent-encoded UTF-8" },
        { "list_section:caf\xc3\xa9", nullptr, "noncanonical element key; use percent-encoded UTF-8" },
        { "list_section:%C3", nullptr, "element key is not UTF-8" },
        { "list_section:%FF%FE", nullptr, "element key is not UTF-8" },
        { "list_section:%ED%A0%80", nullptr, "element key is not UTF-8" },
        { "list_section:%41%zz", nullptr, "unnecessary element key escape" },
        { "list_section:%zz%41", nullptr, "element key escapes require uppercase hexadecimal" },
    };
    for (const auto& c : cases) {
        auto entry = parse_element_key(CATALOG, c.key);
        if (c.family) {
            ASSERT_TRUE(entry) << c.key << ": " << entry.error();
            EXPECT_EQ((*entry)->family, c.family) << c.key;
        } else {
            ASSERT_FALSE(entry) << c.key;
            EXPECT_EQ(entry.error(), c.error) << c.key;
        }
    }
}

TEST(ElementKey, FirstEntryOfTheFamilyWins)
{
    std::vector<ElementCatalogEntry> catalog { { "x", "first", "1", {}, false },
        { "x", "second", "1", {}, true } };
    auto entry = parse_element_key(catalog, "x");
    ASSERT_TRUE(entry);
    EXPECT_EQ((*entry)->package, "first");
}

}
