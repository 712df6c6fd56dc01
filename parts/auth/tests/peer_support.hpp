#pragma once

// The outside peers of the sign-in tests and benchmark: a Python OpenID provider (http.server,
// tokens signed by python3-jwt) started on 127.0.0.1 with a port of the system's choice, and a
// stand-in for the UI thread's main loop on the calling thread.

#include <zub/auth/provider.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/task.hpp>
#include <zub/testing/support.hpp>
#include <zub/testing/task_executor.hpp>

#include <nlohmann/json.hpp>

#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zub::auth::test {

inline const char* PROVIDER_SCRIPT = R"PY(
import base64, hashlib, http.server, json, os, sys, threading, time, urllib.parse
import jwt
from cryptography.hazmat.primitives.asymmetric import ec, rsa
from jwt.algorithms import ECAlgorithm, RSAAlgorithm

ALG = sys.argv[1] if len(sys.argv) > 1 else "RS256"
CLIENT_SECRET = "s3cret-client"

def b64(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()

def new_key():
    if ALG == "ES256":
        private = ec.generate_private_key(ec.SECP256R1())
        public = json.loads(ECAlgorithm.to_jwk(private.public_key()))
    else:
        private = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        public = json.loads(RSAAlgorithm.to_jwk(private.public_key()))
    return private, public

class State:
    lock = threading.Lock()
    keys = []  # (kid, private, public jwk)
    codes = {}
    access = set()
    refresh = set()
    log = []
    jwks_hits = 0
    elsewhere_hits = 0

def rotate():
    private, public = new_key()
    kid = "k%d" % (len(State.keys) + 1)
    public.update({"kid": kid, "alg": ALG, "use": "sig"})
    State.keys = [(kid, private, public)]

rotate()

def id_token(issuer, client_id, nonce, access_token):
    kid, private, _ = State.keys[-1]
    now = int(time.time())
    claims = {"iss": issuer, "sub": "user-1", "aud": client_id, "iat": now, "exp": now + 600,
              "at_hash": b64(hashlib.sha256(access_token.encode()).digest()[:16]), "email": "ada@example.test"}
    if nonce is not None:
        claims["nonce"] = nonce
    return jwt.encode(claims, private, algorithm=ALG, headers={"kid": kid})

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Head and body go out in two writes; without this a client that keeps its connection waits
    # for its own delayed acknowledgement before the body arrives.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def issuer(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def send(self, status, body=b"", content_type="application/json", headers=()):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        elif isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        try:
            self.wfile.write(body)
        except ConnectionError:
            pass  # the client stopped reading (the body limit)

    def form(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length).decode()
        return raw, dict(urllib.parse.parse_qsl(raw, keep_blank_values=True))

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        if url.path == "/authorize":
            code = b64(os.urandom(18))
            with State.lock:
                State.codes[code] = query
            target = query["redirect_uri"] + "?" + urllib.parse.urlencode({"code": code, "state": query.get("state", "")})
            return self.send(302, "", "text/plain", [("Location", target)])
        if url.path == "/jwks":
            with State.lock:
                State.jwks_hits += 1
                keys = [public for _, _, public in State.keys]
            return self.send(200, {"keys": keys})
        if url.path == "/userinfo":
            token = self.headers.get("Authorization", "")[len("Bearer "):]
            with State.lock:
                known = token in State.access
            return self.send(200, {"sub": "user-1", "email": "ada@example.test"}) if known else self.send(401, {"error": "invalid_token"})
        if url.path == "/elsewhere":
            with State.lock:
                State.elsewhere_hits += 1
            return self.send(200, {"access_token": "from-elsewhere"})
        if url.path == "/admin/state":
            with State.lock:
                return self.send(200, {"jwks_hits": State.jwks_hits, "elsewhere_hits": State.elsewhere_hits, "log": State.log})
        return self.send(404, {"error": "not_found"})

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        raw, form = self.form()
        with State.lock:
            State.log.append({"path": url.path, "body": raw, "authorization": self.headers.get("Authorization"),
                              "content_type": self.headers.get("Content-Type"), "accept": self.headers.get("Accept")})
        if url.path == "/admin/rotate":
            with State.lock:
                rotate()
            return self.send(200, {})
        if url.path == "/token-redirect":
            return self.send(302, "", "text/plain", [("Location", self.issuer() + "/elsewhere")])
        if url.path == "/token-invalid-grant":
            return self.send(400, {"error": "invalid_grant", "error_description": "bad code"})
        if url.path == "/token-503-text":
            return self.send(503, " down for maintenance ", "text/plain")
        if url.path == "/token-503-html":
            page = "<html><body>" + "x" * (2000 - 27) + "</body></html>"
            return self.send(503, page, "text/html")
        if url.path == "/token-huge":
            return self.send(200, "[" + "1," * 600000 + "1]")
        if url.path == "/revoke":
            return self.send(200, "")
        if url.path not in ("/token", "/token-wrong-nonce"):
            return self.send(404, {"error": "not_found"})
        client_id = form.get("client_id")
        basic = self.headers.get("Authorization", "")
        if basic.startswith("Basic "):
            user, _, password = base64.b64decode(basic[6:]).decode().partition(":")
            if password != CLIENT_SECRET:
                return self.send(401, {"error": "invalid_client"})
            client_id = urllib.parse.unquote(user)
        if form.get("grant_type") == "authorization_code":
            with State.lock:
                request = State.codes.pop(form.get("code", ""), None)
            if request is None or request.get("client_id") != client_id or request.get("redirect_uri") != form.get("redirect_uri"):
                return self.send(400, {"error": "invalid_grant", "error_description": "unknown code"})
            challenge = b64(hashlib.sha256(form.get("code_verifier", "").encode()).digest())
            if challenge != request.get("code_challenge"):
                return self.send(400, {"error": "invalid_grant", "error_description": "PKCE check failed"})
            nonce = request.get("nonce")
            if url.path == "/token-wrong-nonce":
                nonce = "another-nonce"
            access, refresh = b64(os.urandom(24)), b64(os.urandom(24))
            with State.lock:
                State.access.add(access)
                State.refresh.add(refresh)
            answer = {"access_token": access, "token_type": "Bearer", "expires_in": 3600, "refresh_token": refresh,
                      "scope": request.get("scope")}
            if "openid" in request.get("scope", "").split(" "):
                answer["id_token"] = id_token(self.issuer(), client_id, nonce, access)
            return self.send(200, answer)
        if form.get("grant_type") == "refresh_token":
            with State.lock:
                known = form.get("refresh_token") in State.refresh
            if not known:
                return self.send(400, {"error": "invalid_grant", "error_description": "unknown refresh token"})
            access = b64(os.urandom(24))
            with State.lock:
                State.access.add(access)
            return self.send(200, {"access_token": access, "expires_in": "3600",
                                   "id_token": id_token(self.issuer(), client_id, None, access)})
        return self.send(400, {"error": "unsupported_grant_type"})

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
)PY";

inline bool have_python_jwt()
{
    return ::access("/usr/bin/python3", X_OK) == 0
        && zub::testing::run_command("/usr/bin/python3 -c 'import jwt, cryptography' 2>/dev/null").status
        == 0;
}

// The Python provider, killed (by its own process id) when the peer is dropped.
class PythonProvider {
public:
    explicit PythonProvider(const std::string& algorithm)
    {
        m_script = m_folder.path() / "provider.py";
        std::ofstream(m_script) << PROVIDER_SCRIPT;
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            // argv[0] names the interpreter by its path: a PATH that finds another python3 first would
            // otherwise lend it its library folders.
            ::execl("/usr/bin/python3", "/usr/bin/python3", m_script.c_str(), algorithm.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        if (line.starts_with("PORT "))
            m_port = std::stoi(line.substr(5));
    }
    ~PythonProvider()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    PythonProvider(const PythonProvider&) = delete;
    PythonProvider& operator=(const PythonProvider&) = delete;

    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    Provider provider(const std::string& token_path = "/token") const
    {
        Provider p;
        p.issuer = base();
        p.authorization_endpoint = base() + "/authorize";
        p.token_endpoint = base() + token_path;
        p.userinfo_endpoint = base() + "/userinfo";
        p.jwks_uri = base() + "/jwks";
        p.revocation_endpoint = base() + "/revoke";
        return p;
    }

    // What the provider recorded: key-set downloads, hits on the redirect target, form posts.
    nlohmann::json state() const
    {
        auto fetched = zub::testing::run_command("curl -s " + base() + "/admin/state");
        return nlohmann::json::parse(fetched.output);
    }
    void rotate_key() const { zub::testing::run_command("curl -s -X POST " + base() + "/admin/rotate"); }

private:
    zub::testing::TempDir m_folder;
    std::filesystem::path m_script;
    pid_t m_pid { -1 };
    int m_port { 0 };
};

// The UI thread's loop on the test thread: main-thread jobs queue here and run one turn at a time.
class TestLoop {
public:
    static void install()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            reactive::install_main_poster([](reactive::MainJob job) {
                std::lock_guard lock(queue().mutex);
                queue().jobs.push_back(std::move(job));
            });
            reactive::install_spawner(
                [](LocalTask task) { return zub::testing::spawn_task_handle(std::move(task)); });
        });
    }
    static size_t run_turn()
    {
        std::deque<reactive::MainJob> turn;
        {
            std::lock_guard lock(queue().mutex);
            turn.swap(queue().jobs);
        }
        for (auto& job : turn)
            job.run();
        return turn.size();
    }

private:
    struct Queue {
        std::mutex mutex;
        std::deque<reactive::MainJob> jobs;
    };
    static Queue& queue()
    {
        static Queue q;
        return q;
    }
};

}
