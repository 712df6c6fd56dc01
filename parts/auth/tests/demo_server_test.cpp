// The demo provider's server: start and failed start, routing as curl sees it, reading limits
// over raw sockets, the answer heads and the HTML frame.

#include "demo_support.hpp"

#include <zub/auth/base64url.hpp>
#include <zub/auth/p256.hpp>

#include <arpa/inet.h>
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zub::auth;
using namespace zub::auth::test;

namespace {

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t threads_named(const std::string& name)
{
    size_t count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    while (dirent* entry = tasks ? ::readdir(tasks) : nullptr) {
        if (entry->d_name[0] == '.')
            continue;
        std::string comm = read_text(std::string("/proc/self/task/") + entry->d_name + "/comm");
        if (comm == name + "\n")
            ++count;
    }
    if (tasks)
        ::closedir(tasks);
    return count;
}

size_t open_descriptors()
{
    size_t count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    while (dirent* entry = fds ? ::readdir(fds) : nullptr)
        count += entry->d_name[0] != '.';
    if (fds)
        ::closedir(fds);
    return count;
}

}

TEST(DemoProviderServer, StartsOnLoopbackWithItsOwnThreadsAndDescription)
{
    const size_t accept_threads = threads_named("zub-auth-demo-p");
    DemoFixture f;
    EXPECT_EQ(f.provider.address().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    ASSERT_NE(f.provider.port(), 0);
    const std::string issuer = "http://127.0.0.1:" + std::to_string(f.provider.port());
    EXPECT_EQ(f.provider.issuer(), issuer);
    EXPECT_EQ(f.provider.client_id(), "zub-demo");
    // The thread names itself once it runs.
    for (int i = 0; i < 200 && threads_named("zub-auth-demo-p") == accept_threads; ++i)
        ::usleep(5000);
    EXPECT_EQ(threads_named("zub-auth-demo-p"), accept_threads + 1);

    Provider metadata = f.provider.metadata();
    EXPECT_EQ(metadata.issuer, issuer);
    EXPECT_EQ(metadata.authorization_endpoint, issuer + "/authorize");
    EXPECT_EQ(metadata.token_endpoint, issuer + "/token");
    EXPECT_EQ(metadata.userinfo_endpoint, issuer + "/userinfo");
    EXPECT_EQ(metadata.jwks_uri, issuer + "/jwks");
    EXPECT_EQ(metadata.revocation_endpoint, issuer + "/revoke");
    EXPECT_EQ(metadata.end_session_endpoint, issuer + "/logout");
    EXPECT_EQ(metadata.scopes_supported, (std::vector<std::string> { "openid", "profile", "email" }));
    EXPECT_EQ(metadata.code_challenge_methods_supported, std::vector<std::string> { "S256" });

    // The key is on the curve and stays in memory: the key set carries the public point only.
    const DemoState& state = *f.provider.state();
    ASSERT_EQ(state.key_set.size(), 1u);
    const Jwk& key = state.key_set[0];
    EXPECT_EQ(key.kty, "EC");
    EXPECT_EQ(key.kid, "demo");
    EXPECT_EQ(key.alg, "ES256");
    EXPECT_EQ(key.use, "sig");
    EXPECT_EQ(key.crv, "P-256");
    ASSERT_EQ(key.x->size(), 43u);
    ASSERT_EQ(key.y->size(), 43u);
    EXPECT_FALSE(key.n || key.e);
    auto public_key = p256_public_key(p256_curve(), state.signing_key);
    ASSERT_TRUE(public_key);
    EXPECT_EQ(base64url_encode(ByteView(public_key->x.to_bytes_be(32))), *key.x);
    EXPECT_EQ(base64url_encode(ByteView(public_key->y.to_bytes_be(32))), *key.y);

    // A connection is served on a thread of its own, which ends with its one answer.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(
        ::connect(probe, reinterpret_cast<const sockaddr*>(&f.provider.address()), sizeof(sockaddr_in)), 0);
    for (int i = 0; i < 200 && threads_named("zub-auth-demo-c") == 0; ++i)
        ::usleep(5000);
    EXPECT_GE(threads_named("zub-auth-demo-c"), 1u);
    ::close(probe);
}

TEST(DemoProviderServer, AFailedStartLeavesNoThreadAndNoSocket)
{
    // The random device is read once the listener is bound; a start that fails there closes it.
    const size_t accept_threads = threads_named("zub-auth-demo-p");
    const size_t descriptors = open_descriptors();
    auto started = detail::start_demo_provider(DemoConfig::standard(),
        detail::DemoEnvironment { [] { return std::chrono::steady_clock::now(); }, "/nonexistent/urandom" });
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind(), AuthError::Kind::Platform);
    EXPECT_EQ(started.error().text(), "platform error: random: No such file or directory");
    EXPECT_EQ(threads_named("zub-auth-demo-p"), accept_threads);
    EXPECT_EQ(open_descriptors(), descriptors);
}

TEST(DemoProviderServer, RoutesAsCurlSeesThem)
{
    DemoFixture f;
    const std::string base = f.base();
    struct Case {
        const char* name;
        std::string arguments;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        { "GET of a POST endpoint", "-i " + base + "/token",
            { "HTTP/1.1 405 Method Not Allowed\r\n", "Content-Type: application/json\r\n",
                "\r\n\r\n{\"error\":\"invalid_request\",\"error_description\":\"POST only\"}" } },
        { "DELETE of a POST endpoint", "-i -X DELETE " + base + "/revoke",
            { "HTTP/1.1 405 Method Not Allowed\r\n", "\"POST only\"" } },
        { "POST of a GET endpoint", "-i -X POST -d x=1 " + base + "/authorize",
            { "HTTP/1.1 404 Not Found\r\n", "Content-Type: text/plain\r\n", "Content-Length: 9\r\n",
                "\r\n\r\nnot found" } },
        { "PUT", "-i -X PUT -d x=1 " + base + "/jwks",
            { "HTTP/1.1 404 Not Found\r\n", "\r\n\r\nnot found" } },
        { "HEAD", "-s -o /dev/null -w %{http_code} -I " + base + "/", { "404" } },
        { "trailing slash", "-i " + base + "/authorize/",
            { "HTTP/1.1 404 Not Found\r\n", "\r\n\r\nnot found" } },
        { "case of the path", "-i " + base + "/JWKS", { "HTTP/1.1 404 Not Found\r\n" } },
        { "query and fragment", "-i '" + base + "/authorize?client_id=other#frag'",
            { "HTTP/1.1 400 Bad Request\r\n", "\"unauthorized_client\"" } },
        { "home page", "-i " + base + "/",
            { "HTTP/1.1 200 OK\r\n", "Content-Type: text/html; charset=utf-8\r\n", "Connection: close\r\n",
                "Cache-Control: no-store\r\n", "Pragma: no-cache\r\n", "<title>Zub demo provider</title>",
                "<p>An OpenID Connect provider for demos, issuer " + base
                    + ". It signs in 2 demo accounts and keeps nothing.</p>" } },
        { "unknown path", "-i " + base + "/callback", { "HTTP/1.1 404 Not Found\r\n" } },
    };
    for (const Case& c : cases) {
        const std::string output = f.curl(c.arguments);
        for (const std::string& piece : c.expected)
            EXPECT_NE(output.find(piece), std::string::npos) << c.name << ": " << piece << " in\n" << output;
    }
}

TEST(DemoProviderServer, EscapesPageTextAndFramesEveryPage)
{
    EXPECT_EQ(demo::html_escape("<>&\""), "&lt;&gt;&amp;&quot;");
    EXPECT_EQ(demo::html_escape("&amp; 'x'"), "&amp;amp; 'x'");
    const std::string page = demo::html_page("a <b> & \"c\"", "x < y");
    EXPECT_TRUE(page.starts_with("<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                                 "content=\"width=device-width,initial-scale=1\"><title>a &lt;b&gt; &amp; "
                                 "&quot;c&quot;</title><style>body{"))
        << page;
    EXPECT_TRUE(page.ends_with("</style></head><body><main><h1>a &lt;b&gt; &amp; &quot;c&quot;</h1><p>x &lt; "
                               "y</p></main></body></html>"))
        << page;
    EXPECT_EQ(page.find('\n'), std::string::npos);

    // The same through the consent page, which shows the scope it was asked for.
    DemoFixture f;
    const std::string output = f.curl("'" + f.base()
        + "/authorize?client_id=zub-demo&redirect_uri=http://127.0.0.1:9/callback&response_type=code&"
          "code_challenge=x&code_challenge_method=S256&scope=%3C%3E%26%22'");
    EXPECT_NE(output.find("The app asks for <code>&lt;&gt;&amp;&quot;</code>. Choose an account"),
        std::string::npos)
        << output;

    for (auto [status, reason] : std::initializer_list<std::pair<uint16_t, const char*>> { { 200, "OK" },
             { 302, "Found" }, { 400, "Bad Request" }, { 401, "Unauthorized" }, { 404, "Not Found" },
             { 405, "Method Not Allowed" }, { 500, "Error" }, { 503, "Error" } })
        EXPECT_EQ(demo::reason_phrase(status), reason) << status;
}

TEST(DemoProviderServer, ReadsRequestsWithinItsLimits)
{
    DemoFixture f;
    // Each case sends its pieces (with a pause between them) and reports what came back and
    // whether the answer came before the last piece was sent.
    const nlohmann::json result = f.python(R"(
import socket, time
def exchange(pieces, pause=0.3, wait=5, half_close=False):
    s = socket.create_connection(("127.0.0.1", PORT))
    s.settimeout(wait)
    early = b""
    for index, piece in enumerate(pieces):
        try:
            s.sendall(piece)
        except ConnectionError:
            break
        if index + 1 < len(pieces):
            time.sleep(pause)
            s.setblocking(False)
            try:
                early += s.recv(65536)
            except (BlockingIOError, ConnectionError):
                pass
            s.setblocking(True)
            s.settimeout(wait)
    if half_close:
        s.shutdown(socket.SHUT_WR)
    data = early
    try:
        while True:
            got = s.recv(65536)
            if not got:
                break
            data += got
    except (socket.timeout, ConnectionError):
        pass
    s.close()
    return {"early": len(early) > 0, "answer": data[:200].decode("latin-1"), "size": len(data)}

def token_head(length):
    return b"POST /token HTTP/1.1\r\nHost: x\r\nContent-Length: " + length + b"\r\n\r\n"

out = {
  "pieces": exchange([b"GE", b"T /jw", b"ks HTTP/1.1\r\n", b"Host: x\r", b"\n\r\n"], pause=0.05),
  "plus": exchange([token_head(b"+11"), b"client_id=q"]),
  "minus": exchange([token_head(b"-11"), b"client_id=q"]),
  "letters": exchange([token_head(b"4a"), b"client_id=q"]),
  "empty": exchange([token_head(b""), b"client_id=q"]),
  "sign": exchange([token_head(b"+"), b"client_id=q"]),
  "overflow": exchange([token_head(b"18446744073709551616"), b"client_id=q"]),
  "capitals": exchange([b"POST /token HTTP/1.1\r\nCONTENT-LENGTH : 3\r\n\r\n", b"x=1"]),
  "huge": exchange([token_head(b"2000000"), b"client_id=q&" + b"x" * (1048576 - 12)], pause=0.3, wait=3),
  "no head end": exchange([b"GET / HTTP/1.1\r\nX: " + b"a" * 70000]),
  "long head": exchange([b"GET / HTTP/1.1\r\nX: " + b"a" * 65600 + b"\r\n\r\n"]),
  "head at the limit": exchange([b"GET / HTTP/1.1\r\nX: " + b"a" * (65536 - 23) + b"\r\n\r\n"]),
  "no space": exchange([b"GET\r\n\r\n"]),
  "bare target": exchange([b"GET /jwks\r\n\r\n"]),
  "early end": exchange([b"GET / HTTP/1.1\r\n"], half_close=True),
}
print(json.dumps(out))
)");
    auto status_of
        = [&](const char* name) { return result[name]["answer"].get<std::string>().substr(0, 12); };
    EXPECT_EQ(status_of("pieces"), "HTTP/1.1 200");
    EXPECT_NE(result["pieces"]["answer"].get<std::string>().find("Content-Type: application/json"),
        std::string::npos);
    // "+11": the body is waited for, read, and carries the unknown client id.
    EXPECT_FALSE(result["plus"]["early"]);
    EXPECT_EQ(status_of("plus"), "HTTP/1.1 401");
    // Lengths that do not read as a number mean no body: answered before it was sent.
    for (const char* name : { "minus", "letters", "empty", "sign", "overflow" }) {
        EXPECT_TRUE(result[name]["early"]) << name;
        EXPECT_EQ(status_of(name), "HTTP/1.1 400") << name;
        EXPECT_NE(result[name]["answer"].get<std::string>().find("unsupported_grant_type"), std::string::npos)
            << name;
    }
    EXPECT_FALSE(result["capitals"]["early"]);
    EXPECT_EQ(status_of("capitals"), "HTTP/1.1 400");
    // 2000000 is read as 1 MiB: the answer comes once 1 MiB has arrived.
    EXPECT_EQ(status_of("huge"), "HTTP/1.1 401");
    // Heads beyond 64 KiB, request lines without a space and early ends get no answer at all.
    for (const char* name : { "no head end", "long head", "no space", "early end" })
        EXPECT_EQ(result[name]["size"], 0) << name;
    EXPECT_EQ(status_of("head at the limit"), "HTTP/1.1 200");
    EXPECT_EQ(status_of("bare target"), "HTTP/1.1 200");
}

TEST(DemoProviderServer, DropsASilentClientAfterTenSeconds)
{
    DemoFixture f;
    const nlohmann::json result = f.python(R"(
import socket, time
s = socket.create_connection(("127.0.0.1", PORT))
s.settimeout(30)
begin = time.monotonic()
data = s.recv(100)
print(json.dumps({"seconds": time.monotonic() - begin, "size": len(data)}))
)");
    EXPECT_EQ(result["size"], 0);
    EXPECT_GE(result["seconds"].get<double>(), 9.9);
    EXPECT_LT(result["seconds"].get<double>(), 13.0);
}

TEST(DemoProviderServer, ARandomSourceThatFailsAnswersServerError)
{
    // A device that gives 32 bytes for the key, then nothing: codes, request ids and tokens cannot
    // be drawn, and nothing is answered with an empty one.
    zub::testing::TempDir random;
    const auto device = random.path() / "random";
    std::ofstream(device, std::ios::binary) << std::string(32, '\x5a');
    DemoFixture f(DemoConfig::standard(), device.string());
    std::ofstream(device, std::ios::binary | std::ios::trunc).flush();

    const nlohmann::json result = f.python(R"(
verifier, challenge = pkce()
page = get("/authorize", **authorize_params(challenge))
silent = get("/authorize", **authorize_params(challenge, prompt="none", login_hint="ada"))
print(json.dumps({"page": answer(*page), "silent": answer(*silent)}))
)");
    for (const char* name : { "page", "silent" }) {
        EXPECT_EQ(result[name]["status"], 500) << name;
        EXPECT_TRUE(result[name]["location"].is_null()) << name;
        EXPECT_EQ(result[name]["body"],
            R"({"error":"server_error","error_description":"platform error: random: failed to fill whole buffer"})")
            << name;
    }
    EXPECT_TRUE(table_size(f.provider.state()->pending) == 0);
    EXPECT_TRUE(table_size(f.provider.state()->codes) == 0);
    EXPECT_NE(f.curl("-i " + f.base() + "/authorize?x").find("HTTP/1.1 400 Bad Request"), std::string::npos);
    const std::string raw = f.curl("-i '" + f.base()
        + "/authorize?client_id=zub-demo&redirect_uri=http://127.0.0.1:9/callback&response_type=code&"
          "code_challenge=x&code_challenge_method=S256'");
    EXPECT_TRUE(raw.starts_with("HTTP/1.1 500 Error\r\n")) << raw;
}
