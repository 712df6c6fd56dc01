// The application's catalog as the program embeds it: four complete sources with the same keys
// and, per message, exactly the variables its callers supply.
#include <gtest/gtest.h>

#ifdef ZUB_HAVE_APP_CATALOG

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <zub/localization/fluent_syntax.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/testing/fresh_thread.hpp>
#include <zub/testing/support.hpp>

namespace vitrello {
zub::localization::CatalogTable app_catalog();
}

namespace l10n = zub::localization;
namespace fluent = zub::localization::fluent;

namespace {

using Variables = std::set<std::string>;

void collect(const fluent::Expression& e, Variables& out);

void collect(const fluent::Pattern& p, Variables& out)
{
    for (const auto& element : p.elements)
        if (element.expression)
            collect(*element.expression, out);
}

void collect(const fluent::Expression& e, Variables& out)
{
    if (e.kind == fluent::ExpressionKind::VariableReference)
        out.insert(e.name);
    if (e.inner)
        collect(*e.inner, out);
    for (const auto& a : e.positional)
        collect(*a, out);
    for (const auto& v : e.variants)
        collect(v.value, out);
}

std::map<std::string, Variables> expected_keys()
{
    std::map<std::string, Variables> keys;
    std::ifstream in(ZUB_APP_KEY_LIST);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string key, variable;
        words >> key;
        Variables& vars = keys[key];
        while (words >> variable)
            vars.insert(variable);
    }
    return keys;
}

TEST(AppCatalog, EveryLocaleParsesAndDefinesExactlyTheKeys)
{
    auto expected = expected_keys();
    ASSERT_EQ(expected.size(), 1908u);
    std::vector<std::string> tags;
    for (const auto& [tag, source] : vitrello::app_catalog()) {
        tags.emplace_back(tag);
        fluent::Resource resource = fluent::parse(source);
        for (const auto& error : resource.errors)
            ADD_FAILURE() << tag << ": " << fluent::describe(error);
        std::map<std::string, Variables> found;
        for (const auto& entry : resource.entries) {
            EXPECT_FALSE(entry.is_term) << tag << " " << entry.id;
            EXPECT_TRUE(entry.attributes.empty()) << tag << " " << entry.id;
            ASSERT_TRUE(entry.value) << tag << " " << entry.id;
            Variables vars;
            collect(*entry.value, vars);
            EXPECT_TRUE(found.emplace(entry.id, vars).second) << tag << " defines " << entry.id << " twice";
        }
        for (const auto& [key, vars] : expected) {
            auto it = found.find(key);
            if (it == found.end()) {
                ADD_FAILURE() << tag << " lacks " << key;
                continue;
            }
            EXPECT_EQ(it->second, vars) << tag << " " << key;
        }
        EXPECT_EQ(found.size(), expected.size()) << tag;
    }
    EXPECT_EQ(tags, (std::vector<std::string> { "ar", "en", "fr", "zh-CN" }));
}

TEST(AppCatalog, OtherLanguagesAreTranslations)
{
    std::map<std::string, std::map<std::string, std::string>> texts; // locale → key → source text
    for (const auto& [tag, source] : vitrello::app_catalog()) {
        std::istringstream lines { std::string(source) };
        std::string line;
        while (std::getline(lines, line)) {
            size_t eq = line.find(" = ");
            if (!line.empty() && line[0] != '#' && line[0] != ' ' && eq != std::string::npos)
                texts[std::string(tag)][line.substr(0, eq)] = line.substr(eq + 3);
        }
    }
    for (const char* tag : { "ar", "fr", "zh-CN" }) {
        size_t same = 0;
        for (const auto& [key, english] : texts["en"])
            if (texts[tag][key] == english)
                ++same;
        // Proper names, units and pure placeables stay as they are; the rest is translated.
        EXPECT_LT(same * 100, texts["en"].size() * (std::string(tag) == "fr" ? 15 : 8))
            << tag << ": " << same;
    }
}

using zub::testing::on_fresh_thread;

TEST(AppCatalog, ResolvesThroughTheLocalizer)
{
    zub::testing::ScopedEnv env("ZUB_LOCALE", std::nullopt);
    const std::string fsi = "\xE2\x81\xA8", pdi = "\xE2\x81\xA9";
    struct Case {
        const char* locale;
        const char* key;
        l10n::MessageArgs args;
        std::string expected;
    } cases[] = {
        { "en", "plural_items", { { "count", 0 } }, "Nothing yet" },
        { "en", "plural_items", { { "count", 1 } }, fsi + "1" + pdi + " item" },
        { "en", "plural_items", { { "count", 2 } }, fsi + "2" + pdi + " items" },
        { "fr", "plural_items", { { "count", 0 } }, "Rien pour l’instant" },
        { "ar", "plural_items", { { "count", 2 } }, "عنصران" },
        { "en", "fmt_percent", { { "p", 0.5 } }, "50%" },
        { "fr", "fmt_percent", { { "p", 0.5 } }, "50\xE2\x80\xAF%" },
        { "ar", "fmt_percent", { { "p", 0.5 } }, "\xD9\xA5\xD9\xA0\xD9\xAA" },
        { "en", "fmt_fraction", { { "n", 3 } }, "3.00" },
        { "en", "fmt_date", { { "d", "2024-03-05" } }, "March 5, 2024" },
        { "en", "map_readout",
            { { "bearing", 0 }, { "lat", "1.5" }, { "lng", "2.5" }, { "reason", "" }, { "status", "ready" },
                { "zoom", "3" } },
            // a select inside a longer pattern is a placeable too, and is isolated like one
            fsi + "Ready" + pdi + " · " + fsi + "1.5" + pdi + ", " + fsi + "2.5" + pdi + " · zoom " + fsi
                + "3" + pdi + " · " + fsi + "North up" + pdi },
        { "en", "map_tap_marker", { { "sight", "coast" } }, "Marker: " + fsi + "East coast" + pdi },
        { "en", "map_tap_marker", { { "sight", "elsewhere" } }, "Marker: " + fsi + "Tower Bridge" + pdi },
        { "en", "zub_ok", {}, "OK" },
        { "zh-CN", "nav_about", {}, "关于" },
        { "en", "app_title", {}, "Vitrello" },
    };
    on_fresh_thread([&] {
        l10n::install_app_catalogs("en", vitrello::app_catalog());
        for (const auto& c : cases)
            EXPECT_EQ(l10n::format_message(c.locale, c.key, c.args), c.expected) << c.locale << " " << c.key;
    });
}

}

#endif
