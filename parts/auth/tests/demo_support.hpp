#pragma once

// A started demo provider with a clock the test moves, and the outside clients that talk to it:
// curl, and Debian's python3 with a small http.client helper module.

#include "demo_state.hpp"

#include <zub/testing/support.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <string>

namespace zub::auth::test {

using zub::testing::CommandResult;
using zub::testing::run_command;

// The helper module the scripts import: requests on fresh connections, PKCE pairs, and the code
// of a silent sign-in.
inline const char* DEMO_CLIENT_MODULE = R"(
import base64, hashlib, http.client, json, os, sys, urllib.parse
PORT = int(sys.argv[1])
BASE = "http://127.0.0.1:%d" % PORT
CALLBACK = "http://127.0.0.1:5555/callback"

def request(method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=30)
    headers = dict(headers or {})
    if isinstance(body, dict):
        body = urllib.parse.urlencode(body)
        headers.setdefault("Content-Type", "application/x-www-form-urlencoded")
    connection.request(method, path, body=body, headers=headers)
    response = connection.getresponse()
    data = response.read().decode()
    connection.close()
    return response.status, {k.lower(): v for k, v in response.getheaders()}, data

def get(path, **params):
    return request("GET", path + ("?" + urllib.parse.urlencode(params) if params else ""))

def post(path, form, headers=None):
    return request("POST", path, form, headers)

def b64(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()

def pkce():
    verifier = b64(os.urandom(32))
    return verifier, b64(hashlib.sha256(verifier.encode()).digest())

def query_of(location):
    return dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(location).query, keep_blank_values=True))

def authorize_params(challenge, **extra):
    params = {"client_id": "zub-demo", "redirect_uri": CALLBACK, "response_type": "code",
              "scope": "openid profile email", "code_challenge": challenge,
              "code_challenge_method": "S256", "state": "s 1&2", "nonce": "n-1"}
    params.update(extra)
    return {k: v for k, v in params.items() if v is not None}

def silent_code(challenge, **extra):
    status, headers, body = get("/authorize", **authorize_params(challenge, prompt="none", login_hint="ada", **extra))
    assert status == 302, (status, body)
    return query_of(headers["location"])["code"]

def redeem(code, verifier, redirect_uri=CALLBACK):
    form = {"grant_type": "authorization_code", "code": code, "code_verifier": verifier, "client_id": "zub-demo"}
    if redirect_uri is not None:
        form["redirect_uri"] = redirect_uri
    status, headers, body = post("/token", form)
    return status, json.loads(body) if body.startswith("{") else body

def signed_in(scope="openid profile email"):
    verifier, challenge = pkce()
    status, tokens = redeem(silent_code(challenge, scope=scope), verifier)
    assert status == 200, tokens
    return tokens

def answer(status, headers, body):
    return {"status": status, "location": headers.get("location"), "type": headers.get("content-type"),
            "www": headers.get("www-authenticate"), "body": body}
)";

// The number of entries of a provider's table, read under its lock.
template <class Record> size_t table_size(demo::Table<Record>& table)
{
    std::lock_guard lock(table.mutex);
    return table.entries.size();
}

template <class Record> bool table_contains(demo::Table<Record>& table, const std::string& key)
{
    std::lock_guard lock(table.mutex);
    return table.entries.contains(key);
}

// A monotonic clock that moves only when the test moves it.
struct ManualClock {
    std::chrono::steady_clock::time_point start { std::chrono::steady_clock::now() };
    std::shared_ptr<std::atomic<int64_t>> offset_seconds { std::make_shared<std::atomic<int64_t>>(0) };

    void advance(int64_t seconds) { offset_seconds->fetch_add(seconds); }
    std::function<std::chrono::steady_clock::time_point()> function() const
    {
        return
            [start = start, offset = offset_seconds] { return start + std::chrono::seconds(offset->load()); };
    }
};

// A provider started with `config` on the manual clock, and a folder for scripts.
struct DemoFixture {
    explicit DemoFixture(
        DemoConfig config = DemoConfig::standard(), std::string random_device = "/dev/urandom")
        : provider(start(std::move(config), clock, std::move(random_device)))
    {
        std::ofstream(dir.path() / "demo.py") << DEMO_CLIENT_MODULE;
    }

    static DemoProvider start(DemoConfig config, const ManualClock& clock, std::string random_device)
    {
        auto started = detail::start_demo_provider(
            std::move(config), detail::DemoEnvironment { clock.function(), std::move(random_device) });
        if (!started)
            throw std::runtime_error(started.error().text());
        return std::move(started).value();
    }

    std::string base() const { return provider.issuer(); }

    // Runs the script (after "from demo import *") with the port as its argument; what it
    // prints last is read as JSON.
    nlohmann::json python(const std::string& script) const
    {
        const auto path = dir.path() / ("case" + std::to_string(++scripts) + ".py");
        std::ofstream(path) << "import sys\nsys.path.insert(0, " << nlohmann::json(dir.path().string()).dump()
                            << ")\nfrom demo import *\n"
                            << script;
        CommandResult run
            = run_command("/usr/bin/python3 " + path.string() + " " + std::to_string(provider.port()));
        EXPECT_EQ(run.status, 0) << run.output;
        size_t last_line = run.output.find_last_of('\n', run.output.size() >= 2 ? run.output.size() - 2 : 0);
        std::string last = last_line == std::string::npos ? run.output : run.output.substr(last_line + 1);
        auto parsed = nlohmann::json::parse(last, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << run.output;
        return parsed;
    }

    // curl's output for `arguments` (-sS, and a time limit).
    std::string curl(const std::string& arguments) const
    {
        return run_command("curl -sS --max-time 30 " + arguments + " 2>&1").output;
    }

    ManualClock clock;
    zub::testing::TempDir dir;
    DemoProvider provider;
    mutable int scripts { 0 };
};

}
