#include <gtest/gtest.h>

#include <zub/localization/fluent_bundle.hpp>
#include <zub/localization/formatting.hpp>
#include <zub/localization/localizer.hpp>

#include "fluent_values.hpp"

namespace fluent = zub::localization::fluent;
namespace l10n = zub::localization;

namespace {

using zub::localization::fluent_values::fsi;
using zub::localization::fluent_values::number;
using zub::localization::fluent_values::pdi;

// A bundle configured like the localizer's own (functions and formatting hooks).
std::unique_ptr<fluent::Bundle> bundle_of(const std::string& language, std::string_view source)
{
    l10n::CatalogSource entry { language, source };
    auto map = l10n::build_bundles(std::span(&entry, 1));
    return std::move(map.begin()->second);
}

std::string format(const fluent::Bundle& bundle, std::string_view id, const fluent::Arguments& args,
    std::vector<std::string>* errors_out = nullptr)
{
    const fluent::Entry* entry = bundle.message(id);
    if (!entry || !entry->value)
        return "<missing>";
    std::vector<std::string> errors;
    std::string text = bundle.format_pattern(*entry->value, &args, errors);
    if (errors_out)
        *errors_out = errors;
    return text;
}

TEST(FluentFormat, PlaceablesAreIsolatedInsideLongerPatterns)
{
    auto bundle = bundle_of(
        "en", "alone = { $x }\ninside = Hi { $x }!\nliteral = a { \"b\" } c\nref = see { alone }\n");
    fluent::Arguments args { { "x", std::string("X") } };
    EXPECT_EQ(format(*bundle, "alone", args), "X");
    EXPECT_EQ(format(*bundle, "inside", args), "Hi " + fsi + "X" + pdi + "!");
    EXPECT_EQ(format(*bundle, "literal", args), "a b c");
    EXPECT_EQ(format(*bundle, "ref", args), "see X");
}

TEST(FluentFormat, UnresolvedReferencesShowInBracesAndAreReported)
{
    auto bundle = bundle_of("en", "v = { $missing }\nm = { nothing }\na = { v.title }\nf = { NOPE(1) }\n");
    struct Case {
        const char* id;
        const char* text;
    } cases[] = { { "v", "{$missing}" }, { "m", "{nothing}" }, { "a", "{v.title}" }, { "f", "{NOPE()}" } };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        EXPECT_EQ(format(*bundle, c.id, {}, &errors), c.text) << c.id;
        EXPECT_EQ(errors.size(), 1u) << c.id;
    }
}

TEST(FluentFormat, CyclesAndExplosionsStop)
{
    auto bundle = bundle_of("en",
        "self = a { self } b\n"
        "x0 = { x1 }{ x1 }\nx1 = { x2 }{ x2 }\nx2 = { x3 }{ x3 }\nx3 = { x4 }{ x4 }\nx4 = { x5 }{ x5 }\n"
        "x5 = { x6 }{ x6 }\nx6 = { x7 }{ x7 }\nx7 = { x8 }{ x8 }\nx8 = ab\n");
    std::vector<std::string> errors;
    EXPECT_EQ(format(*bundle, "self", {}, &errors), "a {???} b");
    EXPECT_FALSE(errors.empty());
    errors.clear();
    std::string exploded = format(*bundle, "x0", {}, &errors);
    EXPECT_LT(exploded.size(), 2u * 256u);
    EXPECT_NE(exploded.find("{???}"), std::string::npos);
}

struct SelectCase {
    const char* name;
    const char* language;
    fluent::Value selector;
    const char* expected;
};

class Select : public ::testing::TestWithParam<SelectCase> { };

TEST_P(Select, ChoosesExactThenPluralThenDefault)
{
    const char* source = "items = { $count ->\n"
                         "    [0] Nothing yet\n"
                         "    [one] One item\n"
                         "    [few] A few items\n"
                         "    [many] Many items\n"
                         "    [fancy] Fancy\n"
                         "   *[other] Some items\n"
                         "}\n"
                         "place = { NUMBER($count, type: \"ordinal\") ->\n"
                         "    [one] first-ish\n"
                         "    [two] second-ish\n"
                         "    [few] third-ish\n"
                         "   *[other] nth\n"
                         "}\n";
    const auto& c = GetParam();
    auto bundle = bundle_of(c.language, source);
    std::string id = std::string(c.name).starts_with("ordinal") ? "place" : "items";
    EXPECT_EQ(format(*bundle, id, { { "count", c.selector } }), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Fluent, Select,
    ::testing::Values(SelectCase { "exact_zero", "en", number(0), "Nothing yet" },
        SelectCase { "english_one", "en", number(1), "One item" },
        SelectCase { "english_other", "en", number(2), "Some items" },
        SelectCase { "english_fraction", "en", number(1.5), "Some items" },
        SelectCase { "arabic_few", "ar", number(3), "A few items" },
        SelectCase { "arabic_many", "ar", number(11), "Many items" },
        SelectCase { "french_one_for_zero_point_five", "fr", number(0.5), "One item" },
        SelectCase { "chinese_other", "zh-CN", number(1), "Some items" },
        SelectCase { "string_key", "en", std::string("fancy"), "Fancy" },
        SelectCase { "string_falls_to_default", "en", std::string("plain"), "Some items" },
        SelectCase { "ordinal_two", "en", number(22), "second-ish" },
        SelectCase { "ordinal_three", "en", number(3), "third-ish" },
        SelectCase { "ordinal_other", "en", number(11), "nth" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FluentFormat, MissingSelectorFallsToDefault)
{
    auto bundle = bundle_of("en", "a = { $n ->\n    [one] One\n   *[other] Other\n}\n");
    std::vector<std::string> errors;
    EXPECT_EQ(format(*bundle, "a", {}, &errors), "Other");
    EXPECT_FALSE(errors.empty());
}

TEST(FluentFormat, TermsSeeOnlyTheirOwnArguments)
{
    auto bundle = bundle_of("en",
        "-brand = { $case ->\n   *[nominative] Zub\n    [genitive] Zub's\n}\n"
        "a = { -brand(case: \"genitive\") } window of { $who }\n");
    EXPECT_EQ(
        format(*bundle, "a", { { "who", std::string("Ann") } }), "Zub's window of " + fsi + "Ann" + pdi);
}

struct NumberCase {
    const char* name;
    const char* language;
    const char* pattern;
    fluent::Value value;
    std::string expected;
};

class NumberInMessage : public ::testing::TestWithParam<NumberCase> { };

TEST_P(NumberInMessage, FormatsWithItsOptions)
{
    const auto& c = GetParam();
    auto bundle = bundle_of(c.language, std::string("m = ") + c.pattern + "\n");
    EXPECT_EQ(format(*bundle, "m", { { "n", c.value } }), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Fluent, NumberInMessage,
    ::testing::Values(NumberCase { "minimum_fraction", "en", "{ NUMBER($n, minimumFractionDigits: 2) }",
                          number(3), "3.00" },
        NumberCase { "default_maximum_three", "en", "{ NUMBER($n) }", number(3.14159), "3.142" },
        NumberCase { "percent_half_even", "en", "{ NUMBER($n, style: \"percent\") }", number(0.125), "12%" },
        NumberCase {
            "significant", "en", "{ NUMBER($n, maximumSignificantDigits: 2) }", number(1234), "1,200" },
        NumberCase {
            "minimum_significant", "en", "{ NUMBER($n, minimumSignificantDigits: 3) }", number(5), "5.00" },
        NumberCase { "no_grouping", "en", "{ NUMBER($n, useGrouping: \"false\") }", number(12345), "12345" },
        NumberCase { "integer_digits", "en", "{ NUMBER($n, minimumIntegerDigits: 3) }", number(7), "007" },
        NumberCase { "text_argument", "en", "{ NUMBER($n) }", std::string("3.5"), "3.5" },
        NumberCase { "text_not_a_number", "en", "{ NUMBER($n) }", std::string("abc"), "{???}" },
        NumberCase { "plain_variable_grouped", "en", "{ $n }", number(1234567.891), "1,234,567.891" },
        NumberCase { "french_grouping", "fr", "{ NUMBER($n, maximumFractionDigits: 0) }", number(1234),
            "1\xE2\x80\xAF"
            "234" },
        NumberCase {
            "french_percent", "fr", "{ NUMBER($n, style: \"percent\") }", number(0.5), "50\xE2\x80\xAF%" },
        NumberCase { "turkish_percent", "tr", "{ NUMBER($n, style: \"percent\") }", number(0.5), "%50" },
        NumberCase { "currency_digits_only", "en", "{ NUMBER($n, style: \"currency\", currency: \"EUR\") }",
            number(2.5), "2.5" },
        NumberCase { "literal_keeps_fraction", "en", "{ NUMBER(1.50) }", std::string(""), "1.50" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FluentFormat, BundleWithUnparsableTagUsesEnglish)
{
    auto bundle = bundle_of("no such tag", "m = { $n }\n");
    EXPECT_EQ(bundle->language(), "en");
    EXPECT_EQ(format(*bundle, "m", { { "n", number(1234.5) } }), "1,234.5");
}

}
