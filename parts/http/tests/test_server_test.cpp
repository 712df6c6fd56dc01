// The test server against outside clients: curl on the command line, Python's http.client on one
// keep-alive connection, and raw sockets from Python for malformed input.

#include "server_support.hpp"

#include <zub/http/encoding.hpp>
#include <zub/http/http_date.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fstream>
#include <sys/socket.h>
#include <unistd.h>

using namespace zub::http;
using namespace zub::http::testing;

namespace {

std::string sha256_hex(std::string_view bytes) { return *digest_hash("SHA-256", bytes); }

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> thread_names()
{
    std::vector<std::string> names;
    DIR* tasks = ::opendir("/proc/self/task");
    while (dirent* entry = tasks ? ::readdir(tasks) : nullptr) {
        if (entry->d_name[0] == '.')
            continue;
        std::string name = read_file(std::string("/proc/self/task/") + entry->d_name + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        names.push_back(name);
    }
    if (tasks)
        ::closedir(tasks);
    return names;
}

size_t count_of(const std::vector<std::string>& names, const std::string& name)
{
    return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}

}

TEST(TestServer, ListensOnLoopbackOnlyAndBuildsUrls)
{
    ServerFixture f;
    // The socket itself says where it listens.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(probe, reinterpret_cast<const sockaddr*>(&f.server.addr()), sizeof(sockaddr_in)), 0);
    sockaddr_in peer {};
    socklen_t length = sizeof peer;
    ASSERT_EQ(::getpeername(probe, reinterpret_cast<sockaddr*>(&peer), &length), 0);
    EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ntohs(peer.sin_port), f.server.port());
    EXPECT_NE(f.server.port(), 0);
    EXPECT_EQ(f.server.addr().sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    const std::string base = "http://127.0.0.1:" + std::to_string(f.server.port()) + "/";
    EXPECT_EQ(f.server.url(""), base);
    EXPECT_EQ(f.server.url("/status/200"), base + "status/200");
    EXPECT_EQ(f.server.url("//status/200"), f.server.url("status/200"));
    EXPECT_EQ(f.server.state()->nonce.size(), 24u);
    EXPECT_EQ(f.server.state()->nonce.find_first_not_of("0123456789abcdef"), std::string::npos);

    // The accept thread and the open connection's thread carry their names (cut to the kernel's 15 bytes).
    const char request[] = "GET /headers HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::send(probe, request, sizeof request - 1, 0), static_cast<ssize_t>(sizeof request - 1));
    char answer[512];
    const ssize_t got = ::recv(probe, answer, sizeof answer, 0);
    ASSERT_GT(got, 0);
    // The Date header is an IMF-fixdate of now.
    const std::string head(answer, static_cast<size_t>(got));
    const size_t date = head.find("\r\nDate: ");
    ASSERT_NE(date, std::string::npos) << head;
    const std::string date_text = head.substr(date + 8, head.find("\r\n", date + 2) - date - 8);
    EXPECT_EQ(date_text.size(), 29u) << date_text;
    EXPECT_TRUE(date_text.ends_with(" GMT")) << date_text;
    auto seconds = parse_http_date(date_text);
    ASSERT_TRUE(seconds) << date_text;
    EXPECT_LE(std::abs(*seconds - static_cast<int64_t>(::time(nullptr))), 5) << date_text;
    auto names = thread_names();
    EXPECT_GE(count_of(names, "zub-http-test-s"), 1u);
    EXPECT_GE(count_of(names, "zub-http-test-c"), 1u);
    ::close(probe);
    EXPECT_EQ(f.server.state()->hit_count("/headers"), 1u);

    // Once stopped, nothing more is accepted.
    auto second = TestServer::start();
    ASSERT_TRUE(second);
    EXPECT_NE(second->port(), f.server.port());
    const sockaddr_in addr = second->addr();
    second->stop();
    int late = ::socket(AF_INET, SOCK_STREAM, 0);
    bool refused = false;
    for (int i = 0; i < 100 && !refused; ++i) {
        refused = ::connect(late, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0;
        ::close(late);
        late = ::socket(AF_INET, SOCK_STREAM, 0);
        if (!refused)
            ::usleep(10000);
    }
    ::close(late);
    EXPECT_TRUE(refused);
}

TEST(TestServer, AnswersCurl)
{
    ServerFixture f;
    const std::string base = f.server.url("");
    const struct {
        const char* name;
        std::string arguments;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    } cases[] = {
        { "status outside the table", "-i " + base + "status/418",
            { "HTTP/1.1 418 Status\r\n", "\r\n\r\nstatus 418" }, {} },
        { "status below 200", "-i " + base + "status/150", { "HTTP/1.1 400 Bad Request\r\n", "status 400" },
            {} },
        { "empty status body", "-i " + base + "status/204", { "HTTP/1.1 204 No Content\r\n" }, {} },
        { "range", "-i --range 10-19 " + base + "bytes/100",
            { "HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 10-19/100\r\n",
                "Content-Length: 10\r\n", "ETag: \"zub-bytes-100\"\r\n", "Accept-Ranges: bytes\r\n" },
            {} },
        { "suffix of nothing", "-i -H 'Range: bytes=-0' " + base + "bytes/100",
            { "HTTP/1.1 416 Range Not Satisfiable\r\n", "Content-Range: bytes */100\r\n",
                "Content-Length: 0\r\n" },
            {} },
        { "start at the end", "-i -H 'Range: bytes=100-' " + base + "bytes/100",
            { "HTTP/1.1 416 ", "Content-Range: bytes */100\r\n" }, {} },
        { "end before start", "-i -H 'Range: bytes=50-40' " + base + "bytes/100",
            { "HTTP/1.1 416 ", "Content-Range: bytes */100\r\n" }, {} },
        { "two ranges are ignored", "-i -H 'Range: bytes=0-9,20-29' " + base + "bytes/100",
            { "HTTP/1.1 200 OK\r\n", "Content-Length: 100\r\n" }, { "Content-Range" } },
        { "other units are ignored", "-i -H 'Range: items=0-9' " + base + "bytes/100",
            { "HTTP/1.1 200 OK\r\n" }, {} },
        { "a stale If-Range", "-i -H 'Range: bytes=0-9' -H 'If-Range: zub-bytes-100' " + base + "bytes/100",
            { "HTTP/1.1 200 OK\r\n", "Content-Length: 100\r\n" }, {} },
        { "empty resource, open range", "-i -H 'Range: bytes=0-' " + base + "bytes/0", { "HTTP/1.1 416 " },
            {} },
        { "fresh cache", "-i " + base + "cache/30",
            { "HTTP/1.1 200 OK\r\n", "Cache-Control: public, max-age=30\r\n", "ETag: \"zub-cache-30\"\r\n",
                "generated 1" },
            {} },
        { "If-None-Match", "-i -H 'If-None-Match: \"zub-cache-30\"' " + base + "cache/30",
            { "HTTP/1.1 304 Not Modified\r\n", "ETag: \"zub-cache-30\"\r\n" }, { "generated" } },
        { "cache again", "-i " + base + "cache/30", { "generated 2" }, {} },
        { "digest", "--digest -u u:p " + base + "digest-auth/u/p", { "authenticated u" }, {} },
        { "basic", "--basic -u u:p " + base + "basic-auth/u/p", { "authenticated u" }, {} },
        { "basic, wrong password", "-i --basic -u u:q " + base + "basic-auth/u/p",
            { "HTTP/1.1 401 Unauthorized\r\n", "WWW-Authenticate: Basic realm=\"Zub test\"\r\n",
                "credentials required" },
            { "authenticated" } },
        { "bearer", "-H 'Authorization: Bearer t0k' " + base + "bearer/t0k", { "authenticated" }, {} },
        { "100-continue", "-i -H 'Expect: 100-continue' --data-binary hello " + base + "echo",
            { "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n", "X-Zub-Method: POST\r\n", "\r\n\r\nhello" },
            {} },
        { "HTTP/1.0", "-i --http1.0 " + base,
            { "HTTP/1.1 200 OK\r\n", "Connection: close\r\n", "zub-http-ok" }, {} },
        { "HTTP/1.1 keeps the connection", "-i " + base,
            { "HTTP/1.1 200 OK\r\n", "Server: zub-part-http test server\r\n" }, { "Connection: close" } },
        { "POST to the root", "-d x " + base, { "zub-http-ok:POST" }, {} },
        { "chunked upload from standard input",
            "-T - " + base + "upload < " + (f.dir.path() / "abc").string(), { "3 " + sha256_hex("abc") },
            {} },
        { "empty upload", "-X POST " + base + "upload", { "0 " + sha256_hex("") }, {} },
        { "unknown path", "-i " + base + "unknown", { "HTTP/1.1 404 Not Found\r\n", "not found" }, {} },
        { "empty resource", "-i " + base + "bytes/0", { "HTTP/1.1 200 OK\r\n", "Content-Length: 0\r\n" },
            {} },
        { "HEAD of the resource", "-I " + base + "bytes/100",
            { "HTTP/1.1 200 OK\r\n", "Content-Length: 100\r\n" }, {} },
        { "HEAD of a drip", "-I " + base + "drip",
            { "HTTP/1.1 200 OK\r\n", "Transfer-Encoding: chunked\r\n" }, { "aaaa" } },
        { "unreadable delay", base + "delay/abc", { "waited 0" }, {} },
        { "bearer, wrong token", "-i -H 'Authorization: Bearer other' " + base + "bearer/t0k",
            { "HTTP/1.1 401 ", "WWW-Authenticate: Bearer realm=\"Zub test\"\r\n", "token required" }, {} },
    };
    std::ofstream(f.dir.path() / "abc") << "abc";
    for (const auto& c : cases) {
        const std::string output = f.curl(c.arguments);
        for (const auto& text : c.expected)
            EXPECT_NE(output.find(text), std::string::npos) << c.name << ": no " << text << " in\n" << output;
        for (const auto& text : c.absent)
            EXPECT_EQ(output.find(text), std::string::npos) << c.name << ": " << text << " in\n" << output;
    }

    // The ranged bytes are the resource's own.
    const auto part = f.dir.path() / "part";
    f.curl("--range 10-19 -o " + part.string() + " " + base + "bytes/100");
    std::string expected;
    for (uint64_t i = 10; i < 20; ++i)
        expected.push_back(static_cast<char>(generated_byte(i)));
    EXPECT_EQ(read_file(part), expected);

    // A wrong Digest password is refused with the same nonce each time.
    auto nonce_of = [](const std::string& output) {
        const size_t at = output.find("nonce=\"");
        return at == std::string::npos ? std::string() : output.substr(at + 7, 24);
    };
    const std::string refused = f.curl("-i --digest -u u:wrong " + base + "digest-auth/u/p");
    EXPECT_NE(refused.find("HTTP/1.1 401 Unauthorized\r\n"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("authenticated"), std::string::npos) << refused;
    const std::string challenge = f.curl("-i " + base + "digest-auth/u/p");
    EXPECT_EQ(nonce_of(challenge), f.server.state()->nonce) << challenge;
    EXPECT_EQ(nonce_of(refused), f.server.state()->nonce) << refused;
    EXPECT_NE(
        challenge.find("WWW-Authenticate: Digest realm=\"Zub test\", qop=\"auth\", algorithm=MD5, nonce=\""),
        std::string::npos);
}

TEST(TestServer, ByteResourceDigestsAgreeWithSha256sum)
{
    ServerFixture f;
    for (uint64_t size : { 0ull, 1ull, 65536ull, 10000000ull }) {
        const std::string path = "bytes/" + std::to_string(size);
        const CommandResult download
            = run_command("curl -sS --max-time 60 " + f.server.url(path) + " | sha256sum | cut -d' ' -f1");
        const CommandResult digest = run_command("curl -sS --max-time 60 " + f.server.url(path + "/sha256"));
        ASSERT_EQ(download.output.size(), 65u) << download.output;
        EXPECT_EQ(download.output.substr(0, 64), digest.output) << size;
        EXPECT_EQ(digest.output, bytes_digest(size)) << size;
    }
    // The digest is computed once per size.
    {
        std::lock_guard lock(f.server.state()->digest_mutex);
        EXPECT_EQ(f.server.state()->digest_cache.size(), 4u);
    }

    // A paced download takes its time: 65536 bytes at 65536 B/s leave in four pieces, the last one
    // after three quarters of a second.
    const CommandResult paced = run_command("curl -sS --max-time 60 -o /dev/null -w '%{time_total}' '"
        + f.server.url("bytes/65536?rate=65536") + "'");
    const double seconds = std::stod(paced.output);
    EXPECT_GE(seconds, 0.74) << paced.output;
    EXPECT_LT(seconds, 3.0) << paced.output;
}

TEST(TestServer, RoutesOnOneKeepAliveConnection)
{
    ServerFixture f;
    const CommandResult result = f.python("routes.py", R"(import http.client, json, sys
connection = http.client.HTTPConnection('127.0.0.1', int(sys.argv[1]), timeout=20)
out = []
def ask(method, path, body=None, headers={}):
    connection.request(method, path, body=body, headers=headers)
    response = connection.getresponse()
    data = response.read()
    out.append({'path': path, 'status': response.status, 'headers': response.getheaders(),
                'body': data.decode('latin-1'), 'peer': connection.sock.getsockname()[1]})
    return response
# Follow the redirect chain by hand on the same connection.
path = '/redirect/3'
while True:
    response = ask('GET', path)
    if response.status != 302:
        break
    path = response.getheader('Location')
ask('GET', '/redirect/x')
ask('GET', '/redirect-to?url=/headers&status=307')
ask('GET', '/redirect-to?url=/headers&status=304')
ask('GET', '/redirect-to?url=/headers&status=abc')
ask('GET', '/cookies/set?a=1&b=2')
ask('GET', '/cookies', headers={'Cookie': 'a=1; b=2'})
ask('GET', '/cookies/delete?a=1')
ask('GET', '/drip?chunks=3&size=2&delay_ms=0')
ask('GET', '/drip?size=0&chunks=1&delay_ms=0')
ask('POST', '/echo', body=b'{"k": 1}', headers={'Content-Type': 'application/json'})
ask('HEAD', '/unknown')
ask('GET', '/headers', headers={'X-One': 'a', 'x-two': 'b'})
ask('GET', '/delay/20')
ask('GET', '/echo/')
ask('GET', '//upload')
ask('GET', '/cookies/set/x')
ask('GET', '/ws/echo')
print(json.dumps(out))
)");
    ASSERT_EQ(result.status, 0) << result.output;
    // Each answer is looked up as the text Python's json module wrote for it.
    const std::string& out = result.output;
    auto entry = [&](const std::string& path) {
        const std::string key = "{\"path\": \"" + path + "\"";
        const size_t at = out.find(key);
        return at == std::string::npos ? std::string() : out.substr(at, out.find("\"peer\"", at) - at);
    };
    const struct {
        const char* path;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    } cases[] = {
        { "/redirect/3", { "\"status\": 302", "[\"Location\", \"/redirect/2\"]" }, {} },
        { "/redirect/1", { "[\"Location\", \"/redirect/0\"]" }, {} },
        { "/redirect/0", { "\"status\": 200", "\"body\": \"redirected\"" }, {} },
        { "/redirect/x", { "\"status\": 400", "\"body\": \"bad count\"" }, {} },
        { "/redirect-to?url=/headers&status=307", { "\"status\": 307", "[\"Location\", \"/headers\"]" }, {} },
        { "/redirect-to?url=/headers&status=304", { "\"status\": 302", "[\"Location\", \"/headers\"]" }, {} },
        { "/redirect-to?url=/headers&status=abc", { "\"status\": 302" }, {} },
        { "/cookies/set?a=1&b=2",
            { "\"status\": 302",
                "[\"Set-Cookie\", \"a=1; Path=/\"], [\"Set-Cookie\", \"b=2; Path=/\"], [\"Location\", "
                "\"/cookies\"]" },
            {} },
        { "/cookies", { "\"body\": \"a=1; b=2\"" }, {} },
        { "/cookies/delete?a=1", { "[\"Set-Cookie\", \"a=; Path=/; Max-Age=0\"]" }, {} },
        { "/drip?chunks=3&size=2&delay_ms=0",
            { "[\"Transfer-Encoding\", \"chunked\"]", "\"body\": \"aabbcc\"" }, {} },
        { "/drip?size=0&chunks=1&delay_ms=0", { "\"body\": \"a\"" }, {} },
        { "/echo",
            { "[\"X-Zub-Method\", \"POST\"]", "[\"Content-Type\", \"application/json\"]",
                "\"body\": \"{\\\"k\\\": 1}\"" },
            {} },
        { "/unknown", { "\"status\": 404", "[\"Content-Length\", \"9\"]", "\"body\": \"\"" }, {} },
        { "/headers", { "X-One: a\\nx-two: b\\n" }, {} },
        { "/delay/20", { "\"body\": \"waited 20\"" }, {} },
        { "/echo/", { "\"status\": 404" }, {} },
        { "//upload", { "\"status\": 404" }, {} },
        { "/cookies/set/x", { "\"status\": 404" }, {} },
        { "/ws/echo", { "\"status\": 404" }, { "Connection\", \"close" } },
    };
    for (const auto& c : cases) {
        const std::string text = entry(c.path);
        ASSERT_FALSE(text.empty()) << c.path << " missing from " << out;
        for (const auto& expected : c.expected)
            EXPECT_NE(text.find(expected), std::string::npos)
                << c.path << ": no " << expected << " in " << text;
        for (const auto& absent : c.absent)
            EXPECT_EQ(text.find(absent), std::string::npos) << c.path << ": " << absent << " in " << text;
    }
    // Every answer came on the one connection: one local port throughout.
    const std::string first_peer = out.substr(out.find("\"peer\": "), 14);
    size_t peers = 0;
    for (size_t at = out.find("\"peer\": "); at != std::string::npos; at = out.find("\"peer\": ", at + 1)) {
        EXPECT_EQ(out.substr(at, 14), first_peer);
        ++peers;
    }
    EXPECT_EQ(peers, 21u);
}

TEST(TestServer, MalformedInputOverRawSockets)
{
    ServerFixture f;
    const CommandResult result = f.python("raw.py", R"(import socket, sys
port = int(sys.argv[1])
def exchange(data, shut=True):
    s = socket.create_connection(('127.0.0.1', port), timeout=20)
    try:
        s.sendall(data)
    except OSError:
        pass
    if shut:
        try:
            s.shutdown(socket.SHUT_WR)
        except OSError:
            pass
    got = b''
    while True:
        try:
            piece = s.recv(65536)
        except ConnectionResetError:
            break
        if not piece:
            break
        got += piece
    s.close()
    return got
def show(name, got):
    print(name + '\t' + repr(got))
show('head too large', exchange(b'GET / HTTP/1.1\r\n' + b''.join(b'X-%d: %s\r\n' % (i, b'v' * 100) for i in range(700)) + b'\r\n'))
show('one long line', exchange(b'GET /' + b'a' * 70000 + b' HTTP/1.1\r\n\r\n', shut=False))
show('head at the limit', exchange(b'GET / HTTP/1.1\r\nX: ' + b'v' * (65536 - 16 - 3 - 2 - 2) + b'\r\n\r\n'))
show('bad chunk size', exchange(b'POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n'))
show('chunked with extension', exchange(b'POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5;ext=1\r\nhello\r\n0\r\n\r\n'))
show('bad content length', exchange(b'POST /echo HTTP/1.1\r\nContent-Length: abc\r\nConnection: close\r\n\r\n'))
show('chunked beats length', exchange(b'POST /echo HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n4\r\nabcd\r\n0\r\n\r\n'))
show('bare GET', exchange(b'GET\r\n\r\n'))
show('blank lines first', exchange(b'\r\n\r\nGET /status/201 HTTP/1.1\r\nConnection: close\r\n\r\n'))
show('invalid utf-8', exchange(b'GET / HTTP/1.1\r\nX: \xff\r\n\r\n'))
show('early end of body', exchange(b'POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc'))
show('back to back', exchange(b'GET /status/201 HTTP/1.1\r\n\r\nGET /status/202 HTTP/1.1\r\nConnection: close\r\n\r\n'))
show('close in capitals', exchange(b'GET / HTTP/1.1\r\nConnection: CLOSE\r\n\r\n', shut=False))
show('close and more', exchange(b'GET / HTTP/1.1\r\nConnection: close, te\r\n\r\n'))
show('HTTP/1.0 keep-alive', exchange(b'GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n', shut=False))
show('second expect', exchange(b'POST /echo HTTP/1.1\r\nExpect: nothing\r\nExpect: 100-continue\r\nContent-Length: 0\r\nConnection: close\r\n\r\n'))
show('redirect with CRLF', exchange(b'GET /redirect-to?url=/x%0D%0ASet-Cookie:%20evil=1 HTTP/1.1\r\nConnection: close\r\n\r\n'))
show('redirect with LF', exchange(b'GET /redirect-to?url=/x%0Aevil HTTP/1.1\r\nConnection: close\r\n\r\n'))
show('cookie with CRLF', exchange(b'GET /cookies/set?a=1%0D%0ALocation:%20http://evil/ HTTP/1.1\r\nConnection: close\r\n\r\n'))
show('cookie name with LF', exchange(b'GET /cookies/set?a%0Ab=1 HTTP/1.1\r\nConnection: close\r\n\r\n'))
show('collected body too large', exchange(b'POST /echo HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n' + b'x' * 65536))
show('chunked body too large', exchange(b'POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n' + b'4000001\r\n' + b'x' * 65536))
show('upload is not collected', exchange(b'POST /upload HTTP/1.1\r\nContent-Length: 70000000\r\nConnection: close\r\n\r\n' + b'\0' * 70000000))
)");
    ASSERT_EQ(result.status, 0) << result.output;
    std::map<std::string, std::string> answers;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        answers[line.substr(0, tab)] = line.substr(tab + 1);
    }
    const struct {
        const char* name;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    } cases[] = {
        { "head too large", {}, { "HTTP" } },
        { "one long line", {}, { "HTTP" } },
        { "head at the limit", { "HTTP/1.1 200 OK", "zub-http-ok" }, {} },
        { "bad chunk size", {}, { "HTTP" } },
        { "chunked with extension", { "Content-Length: 5\\r\\n", "\\r\\n\\r\\nhello'" }, {} },
        { "bad content length", { "HTTP/1.1 200 OK", "Content-Length: 0\\r\\n" }, {} },
        { "chunked beats length", { "Content-Length: 4\\r\\n", "\\r\\n\\r\\nabcd'" }, {} },
        { "bare GET", { "HTTP/1.1 200 OK", "zub-http-ok'" }, {} },
        { "blank lines first", { "HTTP/1.1 201 Created", "status 201" }, {} },
        { "invalid utf-8", {}, { "HTTP" } },
        { "early end of body", {}, { "HTTP" } },
        { "back to back", { "HTTP/1.1 201 Created", "status 201HTTP/1.1 202 Status", "status 202'" }, {} },
        { "close in capitals", { "Connection: close\\r\\n" }, {} },
        { "close and more", { "HTTP/1.1 200 OK" }, { "Connection: close" } },
        { "HTTP/1.0 keep-alive", { "Connection: close\\r\\n", "zub-http-ok'" }, {} },
        { "second expect", { "HTTP/1.1 200 OK" }, { "100 Continue" } },
        { "redirect with CRLF", { "HTTP/1.1 400 Bad Request", "bad redirect target" },
            { "Location", "evil" } },
        { "redirect with LF", { "HTTP/1.1 400 Bad Request" }, { "Location", "evil" } },
        { "cookie with CRLF", { "HTTP/1.1 400 Bad Request", "bad cookie" }, { "Set-Cookie", "evil" } },
        { "cookie name with LF", { "HTTP/1.1 400 Bad Request" }, { "Set-Cookie" } },
        { "collected body too large", {}, { "HTTP" } },
        { "chunked body too large", {}, { "HTTP" } },
        { "upload is not collected", { "70000000 " + sha256_hex(std::string(70000000, '\0')) }, {} },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(answers.count(c.name)) << c.name << " missing from " << result.output;
        const std::string& answer = answers[c.name];
        for (const auto& expected : c.expected)
            EXPECT_NE(answer.find(expected), std::string::npos)
                << c.name << ": no " << expected << " in " << answer;
        for (const auto& absent : c.absent)
            EXPECT_EQ(answer.find(absent), std::string::npos) << c.name << ": " << absent << " in " << answer;
    }
    // The bare GET was served as "GET /".
    EXPECT_EQ(f.server.state()->hit_count("/"), 5u);
}

TEST(TestServer, WebSocketEchoForAPythonClient)
{
    ServerFixture f;
    const CommandResult result = f.python("ws.py", R"(import os, socket, struct, sys
port = int(sys.argv[1])
def connect(path='/ws/echo', extra=b''):
    s = socket.create_connection(('127.0.0.1', port), timeout=30)
    s.sendall(b'GET ' + path.encode() + b' HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n'
              b'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n' + extra + b'\r\n')
    head = b''
    while b'\r\n\r\n' not in head:
        piece = s.recv(1)
        if not piece:
            break
        head += piece
    return s, head
def frame(opcode, payload, fin=True, mask=True, length=None):
    n = len(payload) if length is None else length
    first = bytes([(0x80 if fin else 0) | opcode])
    bit = 0x80 if mask else 0
    if n <= 125:
        header = first + bytes([bit | n])
    elif n <= 65535:
        header = first + bytes([bit | 126]) + struct.pack('>H', n)
    else:
        header = first + bytes([bit | 127]) + struct.pack('>Q', n)
    if not mask:
        return header + payload
    key = os.urandom(4)
    keys = (key * (len(payload) // 4 + 1))[:len(payload)]
    masked = (int.from_bytes(payload, 'big') ^ int.from_bytes(keys, 'big')).to_bytes(len(payload), 'big')
    return header + key + masked
def exact(s, n):
    data = b''
    while len(data) < n:
        try:
            piece = s.recv(n - len(data))
        except ConnectionResetError:
            return None
        if not piece:
            return None
        data += piece
    return data
def read_frame(s):
    header = exact(s, 2)
    if header is None:
        return 'closed'
    n = header[1] & 0x7f
    if n == 126:
        n = struct.unpack('>H', exact(s, 2))[0]
    elif n == 127:
        n = struct.unpack('>Q', exact(s, 8))[0]
    payload = exact(s, n) if n else b''
    masked = bool(header[1] & 0x80)
    return (bool(header[0] & 0x80), header[0] & 0x0f, masked, len(payload), payload[:40])
def show(name, value):
    print(name + '\t' + repr(value))

s, head = connect(extra=b'Sec-WebSocket-Protocol: chat, superchat\r\n')
show('handshake', head)
s.sendall(frame(1, b'hello'))
show('text', read_frame(s))
s.sendall(frame(2, b'one-', fin=False) + frame(0, b'two-', fin=False) + frame(9, b'mid') + frame(0, b'three'))
show('pong between fragments', read_frame(s))
show('fragments', read_frame(s))
s.sendall(frame(9, b'p'))
show('ping', read_frame(s))
s.sendall(frame(10, b'ignored') + frame(1, b'Close:4001'))
show('capital close', read_frame(s))
s.sendall(frame(1, b'close:'))
show('close without code', read_frame(s))
s.sendall(frame(1, b'close:abc'))
show('close with junk code', read_frame(s))
s.sendall(frame(1, b'unmasked', mask=False))
show('unmasked', read_frame(s))
s.sendall(frame(1, b'close:4001:bye'))
show('close command', read_frame(s))
s.sendall(frame(1, b'still open'))
show('after the command', read_frame(s))
s.sendall(frame(8, struct.pack('>H', 4001) + b'bye'))
show('close echo', read_frame(s))
show('then the end', read_frame(s))

s, head = connect(extra=b'Sec-WebSocket-Protocol: , chat\r\n')
show('empty first protocol', head)
s.sendall(frame(2, b'', length=16777217))
show('frame too large', read_frame(s))

s, head = connect()
s.sendall(frame(2, b'\x01' * 16777216, mask=False))
show('frame at the limit', read_frame(s))

s, head = connect()
s.sendall(frame(3, b'x'))
show('opcode 3', read_frame(s))

s, head = connect()
chunk = b'\x02' * (4 * 1024 * 1024)
try:
    s.sendall(frame(2, chunk, fin=False, mask=False))
    for i in range(4):
        s.sendall(frame(0, chunk, fin=False, mask=False))
except OSError:
    pass
show('fragments past the limit', read_frame(s))

s, head = connect('/ws/other')
show('other path', head + (s.recv(100) or b''))
)");
    ASSERT_EQ(result.status, 0) << result.output;
    std::map<std::string, std::string> answers;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        answers[line.substr(0, tab)] = line.substr(tab + 1);
    }
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        { "handshake",
            { "HTTP/1.1 101 Switching Protocols\\r\\nUpgrade: websocket\\r\\nConnection: Upgrade\\r\\n",
                "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\\r\\n",
                "Sec-WebSocket-Protocol: chat\\r\\n\\r\\n" } },
        { "text", { "(True, 1, False, 5, b'hello')" } },
        { "pong between fragments", { "(True, 10, False, 3, b'mid')" } },
        { "fragments", { "(True, 2, False, 13, b'one-two-three')" } },
        { "ping", { "(True, 10, False, 1, b'p')" } },
        { "capital close", { "(True, 1, False, 10, b'Close:4001')" } },
        { "close without code", { "(True, 8, False, 2, b'\\x03\\xe8')" } },
        { "close with junk code", { "(True, 8, False, 2, b'\\x03\\xe8')" } },
        { "unmasked", { "(True, 1, False, 8, b'unmasked')" } },
        { "close command", { "(True, 8, False, 5, b'\\x0f\\xa1bye')" } },
        { "after the command", { "(True, 1, False, 10, b'still open')" } },
        { "close echo", { "(True, 8, False, 5, b'\\x0f\\xa1bye')" } },
        { "then the end", { "'closed'" } },
        { "empty first protocol", { "Sec-WebSocket-Accept: " } },
        { "frame too large", { "'closed'" } },
        { "frame at the limit", { "(True, 2, False, 16777216, b'\\x01\\x01" } },
        { "opcode 3", { "'closed'" } },
        { "fragments past the limit", { "'closed'" } },
        { "other path",
            { "HTTP/1.1 404 Not Found\\r\\n", "Content-Length: 9\\r\\n", "Connection: close\\r\\n",
                "not found'" } },
    };
    for (const auto& [name, expected] : cases) {
        ASSERT_TRUE(answers.count(name)) << name << " missing from " << result.output;
        for (const auto& text : expected)
            EXPECT_NE(answers[name].find(text), std::string::npos)
                << name << ": no " << text << " in " << answers[name];
    }
    EXPECT_EQ(answers["empty first protocol"].find("Sec-WebSocket-Protocol"), std::string::npos);
    EXPECT_EQ(answers["handshake"].find("Date:"), std::string::npos);
}
