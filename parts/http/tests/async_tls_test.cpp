#include "server_support.hpp"
#include "transport_support.hpp"

#include <zub/http/async_provider.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

// The asynchronous transport's TLS against `openssl s_server`, with certificate authorities made by
// `openssl req` in a private folder; SSL_CERT_FILE points the system's trust store at one of them.
namespace zub::http {
namespace {

    using namespace std::chrono_literals;
    using testing::Recorder;
    using testing::run_command;

    // Two authorities and server certificates: for localhost from the trusted one, for another
    // name from the trusted one, and for localhost from the other one.
    class Authorities {
    public:
        Authorities()
        {
            const std::string d = m_dir.path().string();
            const std::string script = "cd " + d
                + " && "
                  "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "
                  "'/CN=zub test ca' && "
                  "openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 2 -subj "
                  "'/CN=other ca' && "
                  "for name in localhost wrong; do "
                  "openssl req -newkey rsa:2048 -nodes -keyout $name.key -out $name.csr -subj /CN=$name && "
                  "printf 'subjectAltName=DNS:%s\\n' $name > $name.ext && "
                  "openssl x509 -req -in $name.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out $name.pem "
                  "-days 2 "
                  "-extfile $name.ext || exit 1; done && "
                  "openssl x509 -req -in localhost.csr -CA other.pem -CAkey other.key -CAcreateserial -out "
                  "outside.pem "
                  "-days 2 -extfile localhost.ext";
            ok = run_command("(" + script + ") >/dev/null 2>&1").status == 0;
        }
        std::string path(const std::string& name) const { return (m_dir.path() / name).string(); }
        bool ok { false };

    private:
        zub::testing::TempDir m_dir;
    };

    // `openssl s_server -www` on 127.0.0.1 with the given certificate and options, stopped at the end.
    class TlsServer {
    public:
        TlsServer(const Authorities& authorities, const std::string& cert, const std::string& options)
            : port(testing::closed_port())
        {
            const std::string command = "openssl s_server -accept 127.0.0.1:" + std::to_string(port)
                + " -cert " + authorities.path(cert + ".pem") + " -key "
                + authorities.path(cert == "outside" ? "localhost.key" : cert + ".key") + " -www " + options;
            const std::string shell = "exec timeout 20 " + command + " >/dev/null 2>&1";
            pid = ::fork();
            if (pid == 0) {
                ::execl("/bin/sh", "sh", "-c", shell.c_str(), nullptr);
                ::_exit(127);
            }
            // Ready once it accepts.
            for (int i = 0; i < 100; ++i) {
                if (run_command("python3 -c \"import socket; socket.create_connection(('127.0.0.1', "
                        + std::to_string(port) + "), 1).close()\" 2>/dev/null && echo up")
                        .output.find("up")
                    != std::string::npos)
                    break;
                std::this_thread::sleep_for(50ms);
            }
        }
        ~TlsServer()
        {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        uint16_t port;
        pid_t pid { -1 };
    };

}

TEST(AsyncTls, VersionsSuitesNamesAndAuthorities)
{
    Authorities authorities;
    ASSERT_TRUE(authorities.ok);
    ::setenv("SSL_CERT_FILE", authorities.path("ca.pem").c_str(), 1);
    struct Case {
        const char* name;
        const char* cert;
        const char* options;
        bool connects;
        // A piece of OpenSSL's text for the failure.
        const char* text;
    };
    const Case cases[] = {
        { "TLS 1.3", "localhost", "-tls1_3", true, "" },
        { "TLS 1.2", "localhost", "-tls1_2", true, "" },
        { "TLS 1.1 only", "localhost", "-tls1_1 -cipher DEFAULT@SECLEVEL=0", false, "protocol version" },
        { "other suites only", "localhost", "-tls1_2 -cipher AES128-SHA", false, "handshake failure" },
        { "a certificate for another host name", "wrong", "", false, "hostname mismatch" },
        { "an authority outside the trust file", "outside", "", false,
            "unable to get local issuer certificate" },
        // The default certificate names another host: only the name sent in SNI picks the right one.
        { "SNI is sent", "wrong", "", true, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string options = c.options;
        if (std::string(c.name) == "SNI is sent")
            options = "-servername localhost -servername_fatal -cert2 " + authorities.path("localhost.pem")
                + " -key2 " + authorities.path("localhost.key");
        TlsServer server(authorities, c.cert, options);
        // Read when the transport is made.
        auto transport = make_async_provider(TransportSettings {});
        PreparedRequest request;
        request.method = "GET";
        request.url = "https://localhost:" + std::to_string(server.port) + "/";
        Recorder recorder;
        auto driver = transport->start_exchange(std::move(request), recorder.sink());
        driver->grant(1000);
        ASSERT_TRUE(recorder.wait_terminal(15s));
        if (c.connects) {
            EXPECT_FALSE(recorder.failure()) << recorder.failure()->display();
            ASSERT_EQ(recorder.count<event::Head>(), 1u);
            EXPECT_EQ(recorder.all<event::Head>()[0].status, 200);
        } else {
            ASSERT_TRUE(recorder.failure());
            EXPECT_EQ(recorder.failure()->kind(), HttpError::Kind::Io);
            EXPECT_NE(recorder.failure()->text().find(c.text), std::string::npos)
                << recorder.failure()->text();
            EXPECT_EQ(recorder.count<event::Head>(), 0u);
        }
    }
    ::unsetenv("SSL_CERT_FILE");
}

}

namespace zub::http {
namespace {

    // An HTTP proxy in python3 on 127.0.0.1: absolute-form requests are forwarded (one per
    // connection), CONNECT opens a tunnel; every request line is appended to the file "seen".
    class PythonProxy {
    public:
        PythonProxy()
        {
            std::ofstream(m_dir.path() / "proxy.py") << SCRIPT;
            m_command = "exec python3 " + (m_dir.path() / "proxy.py").string() + " "
                + (m_dir.path() / "seen").string();
            int out[2];
            if (::pipe(out) != 0)
                throw std::runtime_error("pipe");
            m_pid = ::fork();
            if (m_pid == 0) {
                ::dup2(out[1], 1);
                ::close(out[0]);
                ::execl("/bin/sh", "sh", "-c", m_command.c_str(), nullptr);
                ::_exit(127);
            }
            ::close(out[1]);
            FILE* reader = ::fdopen(out[0], "r");
            char line[64] = {};
            if (!reader || !std::fgets(line, sizeof line, reader))
                throw std::runtime_error("the proxy did not report its port");
            std::fclose(reader);
            port = static_cast<uint16_t>(std::stoi(line));
        }
        ~PythonProxy()
        {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        std::string seen() const
        {
            std::ifstream in(m_dir.path() / "seen");
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
        uint16_t port { 0 };

    private:
        static constexpr const char* SCRIPT = R"PY(
import socket, sys, threading
log = sys.argv[1]

def pipe(a, b):
    try:
        while True:
            got = a.recv(65536)
            if not got:
                break
            b.sendall(got)
    except OSError:
        pass
    for s in (a, b):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

def serve(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        got = conn.recv(65536)
        if not got:
            return
        data += got
    head, rest = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    with open(log, "a") as out:
        out.write(lines[0] + "\n")
    method, target, _ = lines[0].split(" ")
    if method == "CONNECT":
        host, port = target.rsplit(":", 1)
        upstream = socket.create_connection((host, int(port)))
        conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
    else:
        hostport = target.split("://", 1)[1].split("/", 1)[0]
        path = "/" + target.split("://", 1)[1].split("/", 1)[1] if "/" in target.split("://", 1)[1] else "/"
        host, port = hostport.rsplit(":", 1)
        upstream = socket.create_connection((host, int(port)))
        fields = [l for l in lines[1:] if not l.lower().startswith("connection:")]
        upstream.sendall(("%s %s HTTP/1.1\r\n" % (method, path) + "\r\n".join(fields + ["Connection: close"]) + "\r\n\r\n").encode("latin-1") + rest)
    threading.Thread(target=pipe, args=(upstream, conn), daemon=True).start()
    pipe(conn, upstream)

listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
)PY";

        zub::testing::TempDir m_dir;
        std::string m_command;
        pid_t m_pid { -1 };
    };

    // Sets the variables for the scope and restores the environment without them.
    struct Environment {
        explicit Environment(std::vector<std::pair<const char*, std::string>> values)
            : m_values(std::move(values))
        {
            for (const auto& [name, value] : m_values)
                ::setenv(name, value.c_str(), 1);
        }
        ~Environment()
        {
            for (const auto& [name, value] : m_values)
                ::unsetenv(name);
        }

    private:
        std::vector<std::pair<const char*, std::string>> m_values;
    };

    std::unique_ptr<Recorder> fetch(const std::string& url)
    {
        auto transport = make_async_provider(TransportSettings {});
        PreparedRequest request;
        request.method = "GET";
        request.url = url;
        auto recorder = std::make_unique<Recorder>();
        auto driver = transport->start_exchange(std::move(request), recorder->sink());
        driver->grant(1000);
        EXPECT_TRUE(recorder->wait_terminal(15s));
        return recorder;
    }

}

TEST(AsyncProxies, EnvironmentProxiesCarryRequestsUnlessExcepted)
{
    testing::ServerFixture f;
    Authorities authorities;
    ASSERT_TRUE(authorities.ok);
    PythonProxy proxy;
    const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port);
    const std::string plain = f.server.url("/");
    {
        Environment environment({ { "HTTP_PROXY", proxy_url } });
        auto recorder = fetch(plain);
        ASSERT_FALSE(recorder->failure()) << recorder->failure()->display();
        EXPECT_NE(proxy.seen().find("GET " + plain + " HTTP/1.1"), std::string::npos) << proxy.seen();
    }
    {
        TlsServer server(authorities, "localhost", "");
        Environment environment(
            { { "https_proxy", proxy_url }, { "SSL_CERT_FILE", authorities.path("ca.pem") } });
        auto recorder = fetch("https://localhost:" + std::to_string(server.port) + "/");
        ASSERT_FALSE(recorder->failure()) << recorder->failure()->display();
        EXPECT_EQ(recorder->all<event::Head>()[0].status, 200);
        EXPECT_NE(proxy.seen().find("CONNECT localhost:" + std::to_string(server.port) + " HTTP/1.1"),
            std::string::npos)
            << proxy.seen();
    }
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> variables;
    };
    const Case bypassing[] = {
        { "NO_PROXY covers the host",
            { { "HTTP_PROXY", proxy_url }, { "NO_PROXY", "example.org, 127.0.0.1" } } },
        { "no_proxy with a star", { { "ALL_PROXY", proxy_url }, { "no_proxy", "*" } } },
        { "a CGI program", { { "HTTP_PROXY", proxy_url }, { "REQUEST_METHOD", "GET" } } },
    };
    for (const auto& c : bypassing) {
        SCOPED_TRACE(c.name);
        const std::string before = proxy.seen();
        Environment environment(c.variables);
        auto recorder = fetch(plain);
        ASSERT_FALSE(recorder->failure()) << recorder->failure()->display();
        EXPECT_EQ(proxy.seen(), before);
    }
}

}
