#include <zub/http/url.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace zub::http;

namespace {

struct UrlCase {
    const char* name;
    std::string input;
    std::optional<std::string> href;
};

TEST(Url, ParsesAndSerialisesByTheUrlRules)
{
    const UrlCase cases[] = {
        { "outer spaces and capitals", "  HTTP://EXAMPLE.com:80/a/../b?x#y ", "http://example.com/b?x#y" },
        { "default https port dropped", "https://example.com:443/", "https://example.com/" },
        { "other port kept", "http://example.com:8080", "http://example.com:8080/" },
        { "leading zeros in the port", "http://example.com:00080/", "http://example.com/" },
        { "port out of range", "http://example.com:65536/", std::nullopt },
        { "IDNA non-transitional", "http://fa\xC3\x9F.de/", "http://xn--fa-hia.de/" },
        { "IDNA with capitals",
            "http://B\xC3\xBC"
            "cher.example/",
            "http://xn--bcher-kva.example/" },
        { "full-width letters map", "http://\xEF\xBC\xA5\xEF\xBC\xB8.com/", "http://ex.com/" },
        { "percent-encoded host decoded", "http://ex%41mple.com/", "http://example.com/" },
        { "bad percent in host", "http://%zz.com/", std::nullopt },
        { "space in host", "http://exa mple.com/", std::nullopt },
        { "invalid Punycode label", "http://xn--a.com/", std::nullopt },
        { "joiner without context",
            "http://a\xE2\x80\x8D"
            "b.com/",
            std::nullopt },
        { "hexadecimal and short IPv4", "http://0x7f.1/", "http://127.0.0.1/" },
        { "octal IPv4", "http://0177.0.0.1/", "http://127.0.0.1/" },
        { "one number", "http://4294967295/", "http://255.255.255.255/" },
        { "number too large", "http://4294967296/", std::nullopt },
        { "five parts", "http://1.2.3.4.5/", std::nullopt },
        { "bad octal", "http://1.2.3.09/", std::nullopt },
        { "IPv4 with a trailing dot", "http://1.2.3.4./", "http://1.2.3.4/" },
        { "last label a number after a trailing dot", "http://foo.1./", std::nullopt },
        { "two trailing dots make a domain", "http://1.2.3.4../", "http://1.2.3.4../" },
        { "capital Punycode label", "http://XN--FA-HIA.de/", "http://xn--fa-hia.de/" },
        { "tab inside an IPv4 host", "http://127.0\t.0.1/", "http://127.0.0.1/" },
        { "IPv6 loopback", "http://[0:0:0:0:0:0:0:1]/", "http://[::1]/" },
        { "IPv6 with IPv4 tail", "http://[::ffff:1.2.3.4]/", "http://[::ffff:102:304]/" },
        { "IPv6 longest zero run", "http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/" },
        { "IPv6 too many pieces", "http://[1:2:3:4:5:6:7:8:9]/", std::nullopt },
        { "IPv6 unclosed", "http://[::1/", std::nullopt },
        { "userinfo encoded", "http://us er:p@ss@host/", "http://us%20er:p%40ss@host/" },
        { "empty host after userinfo", "http://user@/", std::nullopt },
        { "dot segments", "http://h/a/./b/../../c/%2e%2E/d", "http://h/d" },
        { "path encoding", "http://h/ a\"b<c>`{}?q 'x'#f `g",
            "http://h/%20a%22b%3Cc%3E%60%7B%7D?q%20%27x%27#f%20%60g" },
        { "websocket query quote", "ws://h/?a='b'", "ws://h/?a=%27b%27" },
        { "backslashes in special URLs", "http:\\\\example.com\\a\\b", "http://example.com/a/b" },
        { "missing slashes", "http:example.com/x", "http://example.com/x" },
        { "tabs and line breaks removed", "ht\ttp://exa\nmple.com/\r", "http://example.com/" },
        { "non-special with opaque path", "mailto:a b@c", "mailto:a b@c" },
        { "non-special with host", "non-spec://H:1/p q?x#y", "non-spec://H:1/p%20q?x#y" },
        { "file URL", "file:///tmp/../x", "file:///x" },
        { "file localhost", "file://localhost/etc", "file:///etc" },
        { "empty", "", std::nullopt },
        { "no scheme", "example.com/x", std::nullopt },
        { "http without host", "http://", std::nullopt },
        { "extra slashes", "http:///x", "http://x/" },
    };
    for (const auto& c : cases) {
        auto url = Url::parse(c.input);
        ASSERT_EQ(url.has_value(), c.href.has_value()) << c.name << ": " << (url ? url->href() : "failed");
        if (url) {
            EXPECT_EQ(url->href(), *c.href) << c.name;
        }
    }
}

TEST(Url, ResolvesAgainstABase)
{
    auto base = Url::parse("http://user:pw@a.example/b/c/d;p?q");
    ASSERT_TRUE(base);
    const std::pair<std::string, std::string> cases[] = {
        { "g", "http://user:pw@a.example/b/c/g" },
        { "../g", "http://user:pw@a.example/b/g" },
        { "../../../g", "http://user:pw@a.example/g" },
        { "//g", "http://g/" },
        { "?y", "http://user:pw@a.example/b/c/d;p?y" },
        { "#s", "http://user:pw@a.example/b/c/d;p?q#s" },
        { "", "http://user:pw@a.example/b/c/d;p?q" },
        { "/./g", "http://user:pw@a.example/g" },
        { "https:g", "https://g/" },
        { "ftp://x/y", "ftp://x/y" },
    };
    for (const auto& [input, href] : cases) {
        auto url = Url::parse(input, &*base);
        ASSERT_TRUE(url) << input;
        EXPECT_EQ(url->href(), href) << input;
    }
}

TEST(Url, OriginsPortsAndHosts)
{
    auto a = Url::parse("https://u:secret@Example.com:8443/x");
    auto b = Url::parse("https://example.com:8443/y?z");
    auto c = Url::parse("http://example.com:8443/x");
    auto d = Url::parse("https://example.com/");
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(a->origin(), "https://example.com:8443");
    EXPECT_TRUE(a->same_origin(*b));
    EXPECT_FALSE(a->same_origin(*c));
    EXPECT_EQ(d->origin(), "https://example.com");
    EXPECT_EQ(d->port_or_default(), 443);
    EXPECT_EQ(a->port_or_default(), 8443);
    EXPECT_EQ(a->redacted(), "https://u:<redacted>@example.com:8443/x");
    EXPECT_EQ(Url::parse("mailto:x")->origin(), "null");
    EXPECT_FALSE(Url::parse("mailto:x")->same_origin(*Url::parse("mailto:x")));
    EXPECT_EQ(Url::parse("http://[::1]:80/")->host_kind(), HostKind::Ipv6);
    EXPECT_TRUE(Url::parse("http://10.0.0.1/")->host_is_ip());
    EXPECT_FALSE(Url::parse("http://10.0.0.1.example/")->host_is_ip());
    EXPECT_EQ(Url::parse("ws://h/")->port_or_default(), 80);
    EXPECT_EQ(Url::parse("ftp://h/")->port_or_default(), 21);
    EXPECT_EQ(Url::parse("x-scheme://h/")->port_or_default(), std::nullopt);
}

// Writes `text` as a JSON string literal.
std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out.append(escaped);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

// Node's URL class is an independent WHATWG parser (with its own IDNA); both must agree on every
// input of a corpus of awkward URLs, failures included.
TEST(Url, AgreesWithNodesUrlParser)
{
    if (std::system("command -v node >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "node is not installed";
    const std::string base = "http://user:pw@a.example/b/c/d;p?q";
    const std::vector<std::pair<std::string, bool>> corpus = {
        { "  HTTP://EXAMPLE.com:80/a/../b?x#y ", false },
        { "http://fa\xC3\x9F.de/", false },
        { "http://\xE2\x84\xAA.example/", false },
        { "http://\xC3\xA9xample.com./path", false },
        { "http://a..b/", false },
        { "http://-a.com/", false },
        { "http://ab--c.com/", false },
        { "http://a_b.com/", false },
        { "http://xn--fa-hia.de/", false },
        { "http://xn--/", false },
        { "http://\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9.example/", false },
        { "http://0x7f.1/", false },
        { "http://127.1/", false },
        { "http://0x100000000/", false },
        { "http://1.2.3.0x10/", false },
        { "http://0x/", false },
        { "http://1.2.3.4./", false },
        { "http://foo.0x4/", false },
        { "http://foo.09/", false },
        { "http://[::]/", false },
        { "http://[1::]/", false },
        { "http://[1:2:3:4:5:6:1.2.3.4]/", false },
        { "http://[1:2:3:4:5:6:7:1.2.3.4]/", false },
        { "http://[::1.2.3.]/", false },
        { "http://[:::1]/", false },
        { "http://[1:0:0:2::3:0]/", false },
        { "http://[fe80::1%25eth0]/", false },
        { "http://a@b@c/", false },
        { "http://:@host/", false },
        { "http://u:p^|@a/", false },
        { "http://h/^{}`?x=^'#^`{", false },
        { "http://h/\xC3\xA9?\xC3\xA9#\xC3\xA9", false },
        { "http://h/%2e/x/%2E%2e/y", false },
        { "http://h/a%2fb", false },
        { "https://h:443:/", false },
        { "http://h:/", false },
        { "http://h:99999999999/", false },
        { "wss://h:443/x", false },
        { "ws://h:443/x", false },
        { "http:/example.com", false },
        { "data:text/plain,hi there", false },
        { "javascript:alert(1)", false },
        { "non-spec:/x/../y", false },
        { "non-spec://h/./x", false },
        { "urn:isbn:1", false },
        { "sc: a ", false },
        { "file:///C:/a/../..", false },
        { "file://h/x", false },
        { "http://ex\x01"
          "ample.com/",
            false },
        { "http://example.com/\x01\x7f", false },
        { "http://example.com/?\x01", false },
        { "g", true },
        { "g/", true },
        { "/g", true },
        { "//g", true },
        { "g?y", true },
        { "g#s", true },
        { ";x", true },
        { ".", true },
        { "./", true },
        { "..", true },
        { "../", true },
        { "../..", true },
        { "../../", true },
        { "/../g", true },
        { "g.", true },
        { ".g", true },
        { "g..", true },
        { "..g", true },
        { "http:g", true },
        { "\\\\server\\share", true },
        { "mailto:x", true },
        { "?", true },
        { "#", true },
    };
    zub::testing::TempDir dir;
    const auto input_path = dir.path() / "cases.json";
    {
        std::ofstream out(input_path);
        out << "[";
        for (size_t i = 0; i < corpus.size(); ++i)
            out << (i ? "," : "") << "[" << json_string(corpus[i].first) << ","
                << (corpus[i].second ? "true" : "false") << "]";
        out << "]";
    }
    const auto script_path = dir.path() / "parse.js";
    {
        std::ofstream out(script_path);
        out << "const cases = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));\n"
               "for (const [input, relative] of cases) {\n"
               "  try { console.log(relative ? new URL(input, "
            << json_string(base)
            << ").href : new URL(input).href); }\n"
               "  catch (e) { console.log('<failure>'); }\n"
               "}\n";
    }
    const std::string command = "node " + script_path.string() + " " + input_path.string();
    zub::testing::CommandResult node = zub::testing::run_command(command);
    ASSERT_EQ(node.status, 0);

    std::istringstream lines(node.output);
    auto parsed_base = Url::parse(base);
    for (const auto& [input, relative] : corpus) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected)) << "node gave too few lines";
        auto url = relative ? Url::parse(input, &*parsed_base) : Url::parse(input);
        EXPECT_EQ(url ? url->href() : "<failure>", expected) << json_string(input);
    }
}

}
