#include "fake_provider.hpp"

#include <zub/http/client.hpp>
#include <zub/http/cookie_jar.hpp>
#include <zub/http/http_date.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace zub::http;

namespace {

Url url(const char* text)
{
    auto parsed = Url::parse(text);
    EXPECT_TRUE(parsed) << text;
    return *parsed;
}

Headers set_cookies(std::initializer_list<const char*> values)
{
    Headers headers;
    for (const char* value : values)
        headers.emplace_back("Set-Cookie", value);
    return headers;
}

TEST(HttpDate, ThreeFormsAndRefusals)
{
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        { "Sun, 06 Nov 1994 08:49:37 GMT", 784111777 },
        { "Sunday, 06-Nov-94 08:49:37 GMT", 784111777 },
        { "Sun Nov  6 08:49:37 1994", 784111777 },
        { "Thu, 01 Jan 1970 00:00:00 GMT", 0 },
        { "Fri, 31 Dec 9999 23:59:59 GMT", 253402300799 },
        { "Tue, 29 Feb 2000 12:00:00 GMT", 951825600 },
        { "Thursday, 01-Jan-26 00:00:00 GMT", 1767225600 },
        { "Mon, 29 Feb 2021 00:00:00 GMT", std::nullopt },
        { "Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt },
        { "Xyz, 06 Nov 1994 08:49:37 GMT", std::nullopt },
        { "Wed, 21-Oct-2015 07:28:00 GMT", std::nullopt },
        { "Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(parse_http_date(text), seconds) << text;
}

// Python's email.utils reads the same three forms; both must give the same instants.
TEST(HttpDate, AgreesWithPython)
{
    const char* dates[] = {
        "Sun, 06 Nov 1994 08:49:37 GMT",
        "Sat, 01 Mar 2036 23:00:01 GMT",
        "Mon, 31 Jan 1972 00:00:59 GMT",
        "Wednesday, 09-Jun-21 10:18:14 GMT",
        "Tue Feb 29 06:07:08 2028",
    };
    std::string script = "import email.utils\nfor d in [";
    for (const char* date : dates)
        script += std::string("'") + date + "',";
    script += "]:\n    print(email.utils.mktime_tz(email.utils.parsedate_tz(d)))\n";
    zub::testing::TempDir dir;
    std::ofstream(dir.path() / "dates.py") << script;
    zub::testing::CommandResult python
        = zub::testing::run_command("python3 " + (dir.path() / "dates.py").string());
    ASSERT_EQ(python.status, 0);
    std::istringstream lines(python.output);
    for (const char* date : dates) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << date;
        EXPECT_EQ(parse_http_date(date), std::stoll(line)) << date;
    }
}

TEST(CookieJar, ParsingRules)
{
    const WallTime now { 1700000000, 0 };
    const struct {
        const char* name;
        const char* from;
        const char* set_cookie;
        bool stored;
        const char* domain = "";
        const char* path = "";
        bool host_only = false;
        std::optional<int64_t> expires = {};
    } cases[] = {
        { "plain", "http://www.example.com/a/b/c", " a = 1 ", true, "www.example.com", "/a/b", true, {} },
        { "no equals", "http://h/", "a", false },
        { "empty name", "http://h/", "=1", false },
        { "empty value is fine", "http://h/", "a=", true, "h", "/", true, {} },
        { "default path from /a", "http://h/a", "a=1", true, "h", "/", true, {} },
        { "default path from /", "http://h/", "a=1", true, "h", "/", true, {} },
        { "explicit path", "http://h/x/y", "a=1; Path=/docs", true, "h", "/docs", true, {} },
        { "relative path ignored", "http://h/x/y", "a=1; Path=docs", true, "h", "/x", true, {} },
        { "max-age", "http://h/", "a=1; Max-Age=60", true, "h", "/", true, 1700000060 },
        { "max-age with plus", "http://h/", "a=1; max-age=+60", true, "h", "/", true, 1700000060 },
        { "max-age beats a past expires", "http://h/",
            "a=1; Max-Age=60; Expires=Wed, 21 Oct 2015 07:28:00 GMT", true, "h", "/", true, 1700000060 },
        { "max-age beats expires written after it", "http://h/",
            "a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT; Max-Age=60", true, "h", "/", true, 1700000060 },
        { "max-age zero is the epoch", "http://h/", "a=1; Max-Age=0", true, "h", "/", true, 0 },
        { "negative max-age is the epoch", "http://h/", "a=1; Max-Age=-5", true, "h", "/", true, 0 },
        { "bad max-age ignored", "http://h/", "a=1; Max-Age=6O", true, "h", "/", true, {} },
        { "overflowing max-age ignored", "http://h/", "a=1; Max-Age=99999999999999999999", true, "h", "/",
            true, {} },
        { "hyphenated expires", "http://h/", "a=1; Expires=Wed, 21-Oct-2015 07:28:00 GMT", true, "h", "/",
            true, 1445412480 },
        { "later attribute wins", "http://h/", "a=1; Path=/x; path=/y", true, "h", "/y", true, {} },
        { "domain with dot and capitals", "http://www.example.com/", "a=1; Domain=.EXAMPLE.com", true,
            "example.com", "/", false, {} },
        { "domain equal to the host", "http://example.com/", "a=1; Domain=example.com", true, "example.com",
            "/", false, {} },
        { "domain of another site", "http://www.example.com/", "a=1; Domain=other.com", false },
        { "domain below the host", "http://example.com/", "a=1; Domain=www.example.com", false },
        { "domain a mere suffix of the name", "http://notexample.com/", "a=1; Domain=example.com", false },
        { "public suffix", "http://www.example.co.uk/", "a=1; Domain=co.uk", false },
        { "top-level domain", "http://www.example.com/", "a=1; Domain=com", false },
        { "IP host with another domain", "http://10.1.2.3/", "a=1; Domain=2.3", false },
        { "IP host with its own address", "http://10.1.2.3/", "a=1; Domain=10.1.2.3", true, "10.1.2.3", "/",
            false, {} },
        { "dots only is no domain", "http://h/", "a=1; Domain=...", true, "h", "/", true, {} },
        { "secure from http", "http://h/", "a=1; Secure", false },
        { "secure from https", "https://h/", "a=1; secure", true, "h", "/", true, {} },
        { "secure from wss", "wss://h/", "a=1; Secure", true, "h", "/", true, {} },
        { "secure from ws", "ws://h/", "a=1; Secure", false },
    };
    for (const auto& c : cases) {
        auto cookie = CookieJar::parse(c.set_cookie, url(c.from), now);
        ASSERT_EQ(cookie.has_value(), c.stored) << c.name;
        if (!cookie)
            continue;
        EXPECT_EQ(cookie->domain, c.domain) << c.name;
        EXPECT_EQ(cookie->path, c.path) << c.name;
        EXPECT_EQ(cookie->host_only, c.host_only) << c.name;
        EXPECT_EQ(cookie->expires.has_value(), c.expires.has_value()) << c.name;
        if (cookie->expires && c.expires) {
            EXPECT_EQ(cookie->expires->seconds, *c.expires) << c.name;
        }
    }
    auto cookie = CookieJar::parse(" name = va lue ; HttpOnly; Secure", url("https://h/"), now);
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->name, "name");
    EXPECT_EQ(cookie->value, "va lue");
    EXPECT_TRUE(cookie->http_only && cookie->secure);
}

TEST(CookieJar, StoresReplacesAndDeletes)
{
    auto jar = CookieJar::create();
    const Url site = url("http://h/p/q");
    EXPECT_TRUE(jar->store(site, set_cookies({ "a=1", "b=2", "garbage", "=x" })));
    EXPECT_EQ(jar->cookies().size(), 2u);
    // Garbage alone parses nothing.
    EXPECT_FALSE(jar->store(site, set_cookies({ "garbage", "=x" })));
    // Headers other than Set-Cookie are left alone; the name is matched in any case.
    EXPECT_TRUE(jar->store(site, { { "set-COOKIE", "a=3" }, { "X-Set-Cookie", "c=1" } }));
    auto cookies = jar->cookies();
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0].name, "b");
    EXPECT_EQ(cookies[1].name, "a");
    EXPECT_EQ(cookies[1].value, "3");
    EXPECT_EQ(cookies[1].creation, 0u);
    EXPECT_EQ(jar->header_for(site), "a=3; b=2");

    jar->store(site, set_cookies({ "a=1; Max-Age=0" }));
    EXPECT_EQ(jar->header_for(site), "b=2");
    // A cookie of another path is another cookie.
    jar->store(site, set_cookies({ "b=9; Max-Age=0; Path=/other" }));
    EXPECT_EQ(jar->header_for(site), "b=2");
    jar->store(site, set_cookies({ "b=2; Expires=Thu, 01 Jan 1970 00:00:01 GMT" }));
    EXPECT_EQ(jar->header_for(site), std::nullopt);
    EXPECT_TRUE(jar->cookies().empty());

    jar->store(site, set_cookies({ "k=1; Max-Age=60; Expires=Wed, 21 Oct 2015 07:28:00 GMT" }));
    EXPECT_EQ(jar->header_for(site), "k=1");
}

TEST(CookieJar, ChoosesAndOrdersCookiesForARequest)
{
    auto jar = CookieJar::create();
    jar->store(url("http://www.example.com/"), set_cookies({ "d=1; Domain=.EXAMPLE.com" }));
    jar->store(url("http://h/docs/page"), set_cookies({ "p=1; Path=/docs" }));
    jar->store(url("https://h/"), set_cookies({ "s=1; Secure" }));
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { "http://www.example.com/", "d=1" },
        { "http://example.com/", "d=1" },
        { "http://deep.www.example.com/x", "d=1" },
        { "http://notexample.com/", std::nullopt },
        { "http://h/docs", "p=1" },
        { "http://h/docs/", "p=1" },
        { "http://h/docs/x", "p=1" },
        { "http://h/docsx", std::nullopt },
        { "http://h/", std::nullopt },
        { "https://h/", "s=1" },
        { "wss://h/", "s=1" },
        { "ws://h/", std::nullopt },
        { "http://H/docs", "p=1" },
    };
    for (const auto& [to, header] : cases)
        EXPECT_EQ(jar->header_for(url(to)), header) << to;

    auto order = CookieJar::create();
    const Url deep = url("http://o/a/b/c");
    order->store(deep, set_cookies({ "x=1; Path=/a", "y=1; Path=/a/b", "z=1; Path=/b/a", "w=1; Path=/a" }));
    order->store(deep, set_cookies({ "x=2; Path=/a" }));
    EXPECT_EQ(order->header_for(url("http://o/a/b/c")), "y=1; x=2; w=1");
}

TEST(CookieJar, SavesPersistentCookies)
{
    zub::testing::TempDir dir;
    const auto file = dir.path() / "deep" / "cookies.txt";
    auto jar = CookieJar::with_file(file);
    jar->store(url("https://www.example.com/"),
        set_cookies(
            { "a=1; Max-Age=100; Secure; HttpOnly", "session=1", "b=2; Domain=example.com; Max-Age=100" }));
    jar->save();
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string saved = text.str();
    std::istringstream lines(saved);
    std::string first;
    std::string second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_TRUE(first.starts_with("a\t1\twww.example.com\t/\t")) << first;
    EXPECT_TRUE(first.ends_with("\tsho")) << first;
    EXPECT_TRUE(second.starts_with("b\t2\texample.com\t/\t")) << second;
    EXPECT_TRUE(second.ends_with("\t")) << second;
    EXPECT_EQ(saved.find("session"), std::string::npos);
    struct stat info { };
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(CookieJar, RequestsCarryTheJarUnlessTheCallerSetsACookie)
{
    auto provider = std::make_shared<zub::http::testing::FakeProvider>();
    auto jar = CookieJar::create();
    jar->store(url("http://h/"), set_cookies({ "a=1" }));
    ClientBuilder builder;
    builder.provider = provider;
    builder.cookie_jar(jar);
    Client client = builder.build();
    auto prepared = prepare_request(client, HttpRequest::get("http://h/x"), RequestKind::Http);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(find_header(prepared->headers, "Cookie"), "a=1");
    prepared = prepare_request(
        client, HttpRequest::get("http://h/x").header("cookie", "mine=1"), RequestKind::Http);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->headers, (Headers { { "cookie", "mine=1" } }));

    builder.cookies = CookieSetting::disabled();
    prepared = prepare_request(builder.build(), HttpRequest::get("http://h/x"), RequestKind::Http);
    ASSERT_TRUE(prepared);
    EXPECT_FALSE(has_header(prepared->headers, "cookie"));
}

}
