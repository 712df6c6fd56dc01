#include <gtest/gtest.h>

#include <zub/core/navigation/route.hpp>

namespace zub::core {
namespace {

    struct ParseCase {
        const char* name;
        std::string text;
        std::vector<std::string> segments;
        QueryPairs query;
    };

    TEST(RouteText, ParsesEveryEdgeCase)
    {
        const ParseCase cases[] = {
            { "empty", "", {}, {} },
            { "slashes are ignored", "/a//b/", { "a", "b" }, {} },
            { "empty pair and pair without value", "a?x=1&&y", { "a" }, { { "x", "1" }, { "y", "" } } },
            { "later equals belong to the value", "a?x=1=2", { "a" }, { { "x", "1=2" } } },
            { "empty key and value", "a?=", { "a" }, { { "", "" } } },
            { "later question mark is query text", "a?b?c", { "a" }, { { "b?c", "" } } },
            { "escaped slash stays in the segment", "a%2Fb", { "a/b" }, {} },
            { "escapes in either case", "%41%62", { "Ab" }, {} },
            { "lone byte is not UTF-8", "%e9", { "\xEF\xBF\xBD" }, {} },
            { "two-byte sequence", "%C3%A9", { "\xC3\xA9" }, {} },
            { "non-hex escape stays", "%zz", { "%zz" }, {} },
            { "short escape stays", "%4", { "%4" }, {} },
            { "bare percent stays", "%", { "%" }, {} },
            { "plus is no space", "a+b", { "a+b" }, {} },
            { "hash is ordinary", "a#b?k=#", { "a#b" }, { { "k", "#" } } },
            { "query only", "?k=v", {}, { { "k", "v" } } },
            { "repeated keys stay apart", "p?k=1&k=2", { "p" }, { { "k", "1" }, { "k", "2" } } },
            { "escapes in keys and values", "p?a%3Db=c%26d", { "p" }, { { "a=b", "c&d" } } },
            { "invalid raw UTF-8 is replaced", "a\xFF", { "a\xEF\xBF\xBD" }, {} },
        };
        for (const ParseCase& c : cases) {
            ParsedRoute parsed = parse_route(c.text);
            EXPECT_EQ(parsed.segments, c.segments) << c.name;
            EXPECT_EQ(parsed.query, c.query) << c.name;
        }
    }

    TEST(RouteText, EncodesOnlyTheFiveSeparators)
    {
        const std::pair<std::string, std::string> cases[] = {
            { "a/b?c", "a%2Fb%3Fc" },
            { "\xC3\xA9 x", "\xC3\xA9 x" },
            { "%&/=?", "%25%26%2F%3D%3F" },
            { "+#", "+#" },
            { "", "" },
        };
        for (const auto& [text, encoded] : cases) {
            EXPECT_EQ(encode_route_component(text), encoded) << text;
            EXPECT_EQ(decode_route_component(encoded), text) << text;
        }
    }

    TEST(RouteText, Formats)
    {
        struct Case {
            const char* name;
            std::vector<std::string> segments;
            QueryPairs query;
            std::string text;
        };
        const Case cases[] = {
            { "nothing", {}, {}, "" },
            { "segments and escaped value", { "a b", "c" }, { { "q", "1&2" } }, "a b/c?q=1%262" },
            { "query without segments", {}, { { "k", "" } }, "?k=" },
            { "separators in segments", { "a/b", "x?y" }, {}, "a%2Fb/x%3Fy" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(format_route(c.segments, c.query), c.text) << c.name;
    }

    TEST(RouteText, FormattedRoutesParseBack)
    {
        const std::vector<std::string> pieces
            = { "a", "%", "&", "/", "=", "?", "%41", "\xC3\xA9", "+ #", "a=b&c" };
        for (size_t i = 0; i < pieces.size(); ++i) {
            for (size_t j = 0; j < pieces.size(); ++j) {
                std::vector<std::string> segments = { pieces[i], pieces[j] };
                QueryPairs query = { { pieces[j], pieces[i] }, { "", pieces[j] } };
                ParsedRoute parsed = parse_route(format_route(segments, query));
                EXPECT_EQ(parsed.segments, segments) << pieces[i] << " " << pieces[j];
                EXPECT_EQ(parsed.query, query) << pieces[i] << " " << pieces[j];
            }
        }
        // Empty segments are lost on the way.
        EXPECT_EQ(
            parse_route(format_route({ "a", "", "b" })).segments, (std::vector<std::string> { "a", "b" }));
    }

}
}
