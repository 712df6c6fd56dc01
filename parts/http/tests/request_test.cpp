#include "fake_provider.hpp"

#include <zub/http/client.hpp>
#include <zub/http/encoding.hpp>
#include <zub/http/request.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <fstream>

using namespace zub::http;
using zub::http::testing::FakeProvider;

namespace {

TEST(HttpError, DisplayAndDebugTexts)
{
    const struct {
        HttpError error;
        const char* display;
        const char* debug;
    } cases[] = {
        { HttpError::bad_url(" x "), "bad url:  x ", "BadUrl(\" x \")" },
        { HttpError::timeout(), "request timed out", "Timeout" },
        { HttpError::dns(), "host name resolution failed", "Dns" },
        { HttpError::connect(), "connection failed", "Connect" },
        { HttpError::network_restricted(NetworkRestriction::Expensive), "network restricted (Expensive)",
            "NetworkRestricted(Expensive)" },
        { HttpError::network_restricted(NetworkRestriction::Cellular), "network restricted (Cellular)",
            "NetworkRestricted(Cellular)" },
        { HttpError::tls("bad certificate"), "TLS failure: bad certificate", "Tls(\"bad certificate\")" },
        { HttpError::io("said \"no\""), "said \"no\"", "Io(\"said \\\"no\\\"\")" },
        { HttpError::cancelled(), "request cancelled", "Cancelled" },
        { HttpError::unsupported(), "not supported on this platform", "Unsupported" },
        { HttpError::too_many_redirects(), "too many redirects", "TooManyRedirects" },
        { HttpError::status(503), "unexpected status 503", "Status(503)" },
        { HttpError::body_too_large(8388608), "response exceeds 8388608 bytes",
            "BodyTooLarge { limit: 8388608 }" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.display(), c.display);
        EXPECT_EQ(c.error.debug(), c.debug);
    }
}

TEST(HttpRequest, MethodsBuildersAndResponses)
{
    const char* expected[] = { "GET", "POST", "PUT", "DELETE", "PATCH", "HEAD", "OPTIONS", "PROPFIND",
        "PROPPATCH", "MKCOL", "COPY", "MOVE", "LOCK", "UNLOCK", "REPORT" };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_STREQ(method_text(static_cast<HttpMethod>(i)), expected[i]);

    auto request = HttpRequest::get("http://h/")
                       .header("X-A", "1")
                       .header("x-a", "2")
                       .bearer_auth("tok")
                       .basic_auth("Aladdin", "open sesame")
                       .basic_auth("user", "")
                       .with_body("abc");
    const Headers headers = {
        { "X-A", "1" },
        { "x-a", "2" },
        { "Authorization", "Bearer tok" },
        { "Authorization", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==" },
        { "Authorization", "Basic dXNlcjo=" },
    };
    EXPECT_EQ(request.headers, headers);
    EXPECT_EQ(*std::get<body::Shared>(request.body).bytes, "abc");
    EXPECT_EQ(request.method, HttpMethod::Get);
    EXPECT_TRUE(request.allows_expensive && request.allows_constrained);

    // A copy shares the body's buffer.
    HttpRequest copy = request;
    EXPECT_EQ(std::get<body::Shared>(copy.body).bytes, std::get<body::Shared>(request.body).bytes);

    HttpResponse response;
    response.body = std::string("\xFF"
                                "A");
    EXPECT_EQ(response.text_lossy(),
        "\xEF\xBF\xBD"
        "A");
    auto form = MultipartForm::with_random_boundary();
    EXPECT_EQ(form.boundary.size(), 9u + 32u);
    EXPECT_NE(form.boundary, MultipartForm::with_random_boundary().boundary);
}

TEST(Encoding, Base64HexAndDigests)
{
    const std::pair<std::string, std::string> base64[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
        { std::string("\xff\xfe\x00", 3), "//4A" },
    };
    for (const auto& [raw, encoded] : base64)
        EXPECT_EQ(base64_encode(raw), encoded);
    EXPECT_EQ(hex_lower(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
    EXPECT_EQ(digest_hash("md5", ""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(
        digest_hash("SHA-256", "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(digest_hash("sha-256", "abc")->size(), 64u);
    EXPECT_EQ(digest_hash("MD5-sess", "abc"), std::nullopt);
    EXPECT_EQ(digest_hash("SHA-256-sess", "abc"), std::nullopt);
    EXPECT_EQ(basic_authorization("user", ""), "Basic dXNlcjo=");
}

Client client_on(const std::shared_ptr<FakeProvider>& provider, Headers defaults = {})
{
    ClientBuilder builder;
    builder.provider = provider;
    builder.default_headers = std::move(defaults);
    return builder.build();
}

TEST(PrepareRequest, UrlsSchemesAndRestrictions)
{
    auto provider = std::make_shared<FakeProvider>();
    provider->conditions = { true, true };
    Client client = client_on(provider);
    const struct {
        const char* name;
        std::string url;
        RequestKind kind;
        bool refuse_networks;
        std::optional<std::string> prepared_url;
        std::optional<HttpError> error;
    } cases[] = {
        { "outer spaces trimmed", "  http://example.com/a  ", RequestKind::Http, false,
            "http://example.com/a", {} },
        { "unicode spaces trimmed", "\xE2\x80\x83https://example.com\xC2\xA0", RequestKind::Http, false,
            "https://example.com/", {} },
        { "junk keeps the caller's text", " not a url ", RequestKind::Http, false, {},
            HttpError::bad_url(" not a url ") },
        { "capital scheme", "HTTP://Example.COM", RequestKind::Http, false, "http://example.com/", {} },
        { "ws as HTTP", "ws://example.com/", RequestKind::Http, false, {},
            HttpError::bad_url("ws://example.com/") },
        { "wss as HTTP", "wss://example.com/", RequestKind::Http, false, {},
            HttpError::bad_url("wss://example.com/") },
        { "http as WebSocket", "http://example.com/", RequestKind::WebSocket, false, {},
            HttpError::bad_url("http://example.com/") },
        { "wss as WebSocket", "WSS://example.com/chat", RequestKind::WebSocket, false,
            "wss://example.com/chat", {} },
        { "other scheme", "ftp://example.com/", RequestKind::Http, false, {},
            HttpError::bad_url("ftp://example.com/") },
        { "restricted network", "http://example.com/", RequestKind::Http, true, {},
            HttpError::network_restricted(NetworkRestriction::Expensive) },
        { "LOCALHOST skips the restriction", "http://LOCALHOST:8080/", RequestKind::Http, true,
            "http://localhost:8080/", {} },
        { "127.x.y.z skips it", "http://127.45.6.7/", RequestKind::Http, true, "http://127.45.6.7/", {} },
        { "[::1] skips it", "http://[::1]:9/", RequestKind::Http, true, "http://[::1]:9/", {} },
        { "128.0.0.1 does not", "http://128.0.0.1/", RequestKind::Http, true, {},
            HttpError::network_restricted(NetworkRestriction::Expensive) },
    };
    for (const auto& c : cases) {
        HttpRequest request = HttpRequest::get(c.url);
        request.allows_expensive = !c.refuse_networks;
        request.allows_constrained = !c.refuse_networks;
        provider->conditions_asked = 0;
        auto prepared = prepare_request(client, request, c.kind);
        if (c.error) {
            ASSERT_FALSE(prepared) << c.name;
            EXPECT_EQ(prepared.error(), *c.error) << c.name;
            EXPECT_EQ(prepared.error().display(), c.error->display()) << c.name;
        } else {
            ASSERT_TRUE(prepared) << c.name << ": " << prepared.error();
            EXPECT_EQ(prepared->url, *c.prepared_url) << c.name;
            // Loopback hosts never ask the transport about the network.
            if (c.refuse_networks) {
                EXPECT_EQ(provider->conditions_asked, 0) << c.name;
            }
        }
    }
}

TEST(PrepareRequest, RestrictionOrderAndUnreportedConditions)
{
    auto provider = std::make_shared<FakeProvider>();
    Client client = client_on(provider);
    const struct {
        NetworkConditions conditions;
        bool allows_expensive;
        bool allows_constrained;
        std::optional<NetworkRestriction> refused;
    } cases[] = {
        { { true, true }, false, false, NetworkRestriction::Expensive },
        { { true, true }, true, false, NetworkRestriction::Constrained },
        { { false, true }, false, false, NetworkRestriction::Constrained },
        { { true, false }, true, false, std::nullopt },
        { { std::nullopt, std::nullopt }, false, false, std::nullopt },
    };
    for (const auto& c : cases) {
        provider->conditions = c.conditions;
        HttpRequest request = HttpRequest::get("https://example.com/");
        request.allows_expensive = c.allows_expensive;
        request.allows_constrained = c.allows_constrained;
        auto prepared = prepare_request(client, request, RequestKind::Http);
        if (c.refused) {
            EXPECT_EQ(prepared.error(), HttpError::network_restricted(*c.refused));
        } else {
            EXPECT_TRUE(prepared);
        }
    }
}

TEST(PrepareRequest, MergesHeadersAndCarriesTheRest)
{
    auto provider = std::make_shared<FakeProvider>();
    ClientBuilder builder;
    builder.provider = provider;
    builder.default_headers = { { "Accept", "*/*" }, { "User-Agent", "zub" }, { "X-Default", "d" } };
    builder.timeout = std::chrono::seconds(7);
    Client client = builder.build();

    HttpRequest request(HttpMethod::Propfind, "http://h/");
    request.headers = { { "accept", "text/plain" }, { "X-Extra", "1" }, { "x-extra", "2" } };
    request.protocols = { "zub" };
    request.extra_number = 9;
    request.extra_flag = true;
    auto prepared = prepare_request(client, request, RequestKind::Http);
    ASSERT_TRUE(prepared);
    const Headers expected = {
        { "User-Agent", "zub" },
        { "X-Default", "d" },
        { "accept", "text/plain" },
        { "X-Extra", "1" },
        { "x-extra", "2" },
    };
    EXPECT_EQ(prepared->headers, expected);
    EXPECT_EQ(prepared->method, "PROPFIND");
    EXPECT_EQ(prepared->protocols, std::vector<std::string> { "zub" });
    EXPECT_EQ(prepared->timeout, std::chrono::seconds(7));
    EXPECT_EQ(prepared->extra_number, 9u);
    EXPECT_TRUE(prepared->extra_flag);
    request.timeout = std::chrono::seconds(2);
    EXPECT_EQ(prepare_request(client, request, RequestKind::Http)->timeout, std::chrono::seconds(2));
}

TEST(PrepareRequest, RefusesLineBreaksAndNulInHeaders)
{
    auto provider = std::make_shared<FakeProvider>();
    const struct {
        const char* name;
        Headers defaults;
        Headers headers;
        std::vector<std::string> protocols;
        std::string error;
    } cases[] = {
        { "CR LF in a value", {}, { { "X-A", "1\r\nX-Injected: yes" } }, {},
            "the value of header X-A contains CR, LF or NUL" },
        { "bare LF in a value", {}, { { "X-A", "1\nB" } }, {},
            "the value of header X-A contains CR, LF or NUL" },
        { "NUL in a value", {}, { { "X-A", std::string("a\0b", 3) } }, {},
            "the value of header X-A contains CR, LF or NUL" },
        { "CR in a name", {}, { { "X-A\r", "1" } }, {}, "a header name contains CR, LF or NUL" },
        { "LF in a default", { { "X-D", "x\ny" } }, {}, {},
            "the value of header X-D contains CR, LF or NUL" },
        { "LF in a bearer token", {}, HttpRequest::get("http://h/").bearer_auth("t\r\nX: 1").headers, {},
            "the value of header Authorization contains CR, LF or NUL" },
        { "LF in a subprotocol", {}, {}, { "zub\r\nX: 1" },
            "a WebSocket subprotocol contains CR, LF or NUL" },
    };
    for (const auto& c : cases) {
        Client client = client_on(provider, c.defaults);
        HttpRequest request = HttpRequest::get("http://h/");
        request.headers = c.headers;
        request.protocols = c.protocols;
        auto prepared = prepare_request(client, request, RequestKind::Http);
        ASSERT_FALSE(prepared) << c.name;
        EXPECT_EQ(prepared.error(), HttpError::io(c.error)) << c.name;
        // The refused value never reaches the error text.
        EXPECT_EQ(prepared.error().display().find("Injected"), std::string::npos);
    }
}

std::string read_all(ByteSource& source, size_t piece = 5)
{
    std::string out;
    std::vector<char> buffer(piece);
    for (;;) {
        SourceRead read = source.read(buffer.data(), buffer.size());
        if (read.status == SourceRead::Status::Interrupted)
            continue;
        EXPECT_EQ(read.status, SourceRead::Status::Data) << read.error;
        if (read.status != SourceRead::Status::Data || read.count == 0)
            return out;
        out.append(buffer.data(), read.count);
    }
}

TEST(PrepareRequest, Bodies)
{
    zub::testing::TempDir dir;
    const auto file = dir.path() / "part.bin";
    std::ofstream(file, std::ios::binary) << "FILEDATA";
    auto provider = std::make_shared<FakeProvider>();
    Client client = client_on(provider);

    HttpRequest shared = HttpRequest::get("http://h/").with_body("abc");
    auto prepared = prepare_request(client, shared, RequestKind::Http);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(std::get<prepared::Shared>(prepared->body).bytes, std::get<body::Shared>(shared.body).bytes);

    HttpRequest file_request(HttpMethod::Put, "http://h/");
    file_request.body = body::File { file };
    prepared = prepare_request(client, file_request, RequestKind::Http);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(std::get<prepared::File>(prepared->body).length, 8u);
    EXPECT_EQ(std::get<prepared::File>(prepared->body).path, file);
    file_request.body = body::File { dir.path() / "missing" };
    EXPECT_EQ(prepare_request(client, file_request, RequestKind::Http).error(),
        HttpError::io("No such file or directory"));

    MultipartForm form { "BOUNDARY", {} };
    form.parts.push_back({ "a\"b", std::nullopt, std::nullopt, Bytes("1") });
    form.parts.push_back({ "up\\load", "x\"y.bin", "application/octet-stream", file });
    HttpRequest form_request(HttpMethod::Post, "http://h/");
    form_request.body = form;
    prepared = prepare_request(client, form_request, RequestKind::Http);
    ASSERT_TRUE(prepared);
    const std::string expected
        = "--BOUNDARY\r\n"
          "Content-Disposition: form-data; name=\"a\\\"b\"\r\n"
          "\r\n"
          "1\r\n"
          "--BOUNDARY\r\n"
          "Content-Disposition: form-data; name=\"up\\\\load\"; filename=\"x\\\"y.bin\"\r\n"
          "Content-Type: application/octet-stream\r\n"
          "\r\n"
          "FILEDATA\r\n"
          "--BOUNDARY--\r\n";
    auto& stream = std::get<prepared::Stream>(prepared->body);
    EXPECT_EQ(stream.length, expected.size());
    auto source = stream.source->take();
    ASSERT_TRUE(source);
    EXPECT_EQ(read_all(*source), expected);
    EXPECT_EQ(stream.source->take(), nullptr);
    EXPECT_EQ(find_header(prepared->headers, "content-type"), "multipart/form-data; boundary=BOUNDARY");

    form_request.headers = { { "content-TYPE", "multipart/mixed; boundary=BOUNDARY" } };
    prepared = prepare_request(client, form_request, RequestKind::Http);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->headers, form_request.headers);

    form.parts.push_back({ "gone", std::nullopt, std::nullopt, dir.path() / "missing" });
    form_request.body = form;
    EXPECT_EQ(prepare_request(client, form_request, RequestKind::Http).error(),
        HttpError::io("No such file or directory"));
}

}
