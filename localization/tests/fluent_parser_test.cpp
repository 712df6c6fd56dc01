#include <gtest/gtest.h>

#include <zub/localization/fluent_bundle.hpp>
#include <zub/localization/fluent_syntax.hpp>

namespace fluent = zub::localization::fluent;

namespace {

std::string format(const fluent::Bundle& bundle, std::string_view id, const fluent::Arguments& args = {})
{
    const fluent::Entry* entry = bundle.message(id);
    if (!entry || !entry->value)
        return "<missing>";
    std::vector<std::string> errors;
    return bundle.format_pattern(*entry->value, &args, errors);
}

struct MalformedCase {
    const char* name;
    const char* source;
    size_t errors;
    std::vector<std::pair<const char*, const char*>> kept; // id, text
    std::vector<const char*> dropped;
};

class MalformedSource : public ::testing::TestWithParam<MalformedCase> { };

TEST_P(MalformedSource, ReportsErrorsAndKeepsTheRest)
{
    const auto& c = GetParam();
    fluent::Resource resource = fluent::parse(c.source);
    EXPECT_EQ(resource.errors.size(), c.errors) << [&] {
        std::string all;
        for (const auto& e : resource.errors)
            all += fluent::describe(e) + "\n";
        return all;
    }();
    fluent::Bundle bundle("en");
    bundle.set_use_isolating(false);
    (void)bundle.add_resource(std::move(resource));
    for (const auto& [id, text] : c.kept)
        EXPECT_EQ(format(bundle, id), text) << id;
    for (const char* id : c.dropped)
        EXPECT_FALSE(bundle.has_message(id)) << id;
}

INSTANTIATE_TEST_SUITE_P(Fluent, MalformedSource,
    ::testing::Values(
        MalformedCase { "missing_equals", "a = A\nb B\nc = C\n", 1, { { "a", "A" }, { "c", "C" } }, { "b" } },
        MalformedCase {
            "unclosed_placeable", "a = A\nb = x { $v\nc = C\n", 1, { { "a", "A" }, { "c", "C" } }, { "b" } },
        MalformedCase { "unbalanced_brace", "a = x } y\nb = B\n", 1, { { "b", "B" } }, { "a" } },
        MalformedCase { "empty_placeable", "a = { }\nb = B\n", 1, { { "b", "B" } }, { "a" } },
        MalformedCase { "no_value", "a =\nb = B\n", 1, { { "b", "B" } }, { "a" } },
        MalformedCase { "select_without_default", "a = { $n ->\n    [one] One\n    [other] Many\n}\nb = B\n",
            1, { { "b", "B" } }, { "a" } },
        MalformedCase { "select_two_defaults", "a = { $n ->\n   *[one] One\n   *[other] Many\n}\nb = B\n", 1,
            { { "b", "B" } }, { "a" } },
        MalformedCase {
            "variant_on_same_line", "a = { $n -> *[other] x }\nb = B\n", 1, { { "b", "B" } }, { "a" } },
        MalformedCase {
            "message_reference_selector", "a = { b ->\n   *[x] X\n}\nb = B\n", 1, { { "b", "B" } }, { "a" } },
        MalformedCase { "unterminated_string", "a = { \"open }\nb = B\n", 1, { { "b", "B" } }, { "a" } },
        MalformedCase {
            "bad_escape", "a = { \"\\q\" }\nb = { \"\\u00E9\" }\n", 1, { { "b", "\xC3\xA9" } }, { "a" } },
        MalformedCase {
            "positional_after_named", "a = { F(x: 1, $y) }\nb = B\n", 1, { { "b", "B" } }, { "a" } },
        MalformedCase {
            "named_value_not_literal", "a = { F(x: $y) }\nb = B\n", 1, { { "b", "B" } }, { "a" } },
        MalformedCase { "indented_entry", "  a = A\nb = B\n", 1, { { "b", "B" } }, { "a" } },
        MalformedCase { "bad_comment", "#no space\na = A\n", 1, { { "a", "A" } }, {} },
        MalformedCase { "junk_line", "? what\na = A\n!\nb = B\n", 2, { { "a", "A" }, { "b", "B" } }, {} },
        MalformedCase { "term_without_value", "-t =\n    .a = x\nb = B\n", 1, { { "b", "B" } }, {} },
        MalformedCase { "missing_close_before_next_entry", "a = { $n ->\n   *[x] X\nb = B\n", 1,
            { { "b", "B" } }, { "a" } },
        MalformedCase { "deep_nesting",
            "a = {{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{ 1 "
            "}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}\nb = B\n",
            1, { { "b", "B" } }, { "a" } },
        // Function names are upper-case: a call of any other name is a syntax error.
        MalformedCase { "lower_case_function", "a = { number($n) }\nb = B\n", 1, { { "b", "B" } }, { "a" } },
        MalformedCase { "mixed_case_function", "a = { Number($n) }\nb = B\n", 1, { { "b", "B" } }, { "a" } },
        MalformedCase {
            "upper_case_names_with_digits_and_marks", "a = { N_1-X($n) }\nb = { NUMBER($n) }\n", 0, {}, {} },
        MalformedCase {
            "crlf_line_ends", "a = A\r\nb B\r\nc = C\r\n", 1, { { "a", "A" }, { "c", "C" } }, { "b" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FluentParser, NumberLiteralsBeyondADoubleAreSyntaxErrors)
{
    for (const std::string& digits :
        { std::string(400, '9'), "-" + std::string(400, '9'), "1" + std::string(309, '0') }) {
        fluent::Resource resource = fluent::parse("a = { " + digits + " }\nb = B\n");
        EXPECT_EQ(resource.errors.size(), 1u) << digits.size();
        fluent::Bundle bundle("en");
        bundle.set_use_isolating(false);
        (void)bundle.add_resource(std::move(resource));
        EXPECT_FALSE(bundle.has_message("a"));
        EXPECT_EQ(format(bundle, "b"), "B");
    }
    // The largest literals a double holds still format.
    fluent::Resource resource = fluent::parse("a = { 1" + std::string(300, '0') + " }\n");
    EXPECT_TRUE(resource.errors.empty());
}

TEST(FluentParser, MultilinePatternsAreDedented)
{
    fluent::Resource resource = fluent::parse(
        "a =\n    first\n      second\n\n    third\n\nb = inline\n  continued\nc = B\n    .title = T\n");
    EXPECT_TRUE(resource.errors.empty());
    fluent::Bundle bundle("en");
    (void)bundle.add_resource(std::move(resource));
    EXPECT_EQ(format(bundle, "a"), "first\n  second\n\nthird");
    EXPECT_EQ(format(bundle, "b"), "inline\ncontinued");
    const auto* c = bundle.message("c");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->attributes.size(), 1u);
    EXPECT_EQ(c->attributes[0].id, "title");
}

TEST(FluentParser, AttributesOnlyMessageHasNoValue)
{
    fluent::Resource resource = fluent::parse("m =\n    .label = Label\n    .tip = Tip\n");
    ASSERT_TRUE(resource.errors.empty());
    ASSERT_EQ(resource.entries.size(), 1u);
    EXPECT_FALSE(resource.entries[0].value.has_value());
    EXPECT_EQ(resource.entries[0].attributes.size(), 2u);
}

TEST(FluentParser, ErrorsCarryTheirLine)
{
    fluent::Resource resource = fluent::parse("a = A\n\nb B\n");
    ASSERT_EQ(resource.errors.size(), 1u);
    EXPECT_EQ(resource.errors[0].line, 3u);
}

TEST(FluentBundle, FirstDefinitionWins)
{
    fluent::Bundle bundle("en");
    auto errors = bundle.add_resource(fluent::parse("a = first\na = second\n"));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(format(bundle, "a"), "first");
}

}
