#include "async_transport.hpp"
#include "spin_wait.hpp"

#include <zub/http/headers.hpp>
#include <zub/reactive/named_thread.hpp>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace zub::http::async {

namespace {

    constexpr size_t MAX_BLOCKING_THREADS = 512;
    constexpr auto BLOCKING_IDLE = std::chrono::seconds(10);

    [[noreturn]] void runtime_panic(const char* what)
    {
        std::fprintf(stderr, "HTTP provider runtime: %s\n", what);
        std::abort();
    }

}

struct Runtime::Pool {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<MoveFunction<void()>> jobs;
    size_t threads { 0 };
    size_t idle { 0 };

    static void serve(const std::shared_ptr<Pool>& pool)
    {
        std::unique_lock lock(pool->mutex);
        for (;;) {
            if (pool->jobs.empty()) {
                ++pool->idle;
                const bool woke
                    = pool->ready.wait_for(lock, BLOCKING_IDLE, [&] { return !pool->jobs.empty(); });
                --pool->idle;
                if (!woke) {
                    --pool->threads;
                    return;
                }
            }
            auto job = std::move(pool->jobs.front());
            pool->jobs.pop_front();
            lock.unlock();
            job();
            // The job's captures go before the lock is taken again.
            job = {};
            lock.lock();
        }
    }
};

Runtime::Runtime()
    : m_pool(std::make_shared<Pool>())
{
    for (auto& worker : m_workers) {
        if (!reactive::start_named_thread("zub-http-async", [&io = worker.io] {
                for (;;) {
                    try {
                        // Each pass looks for ready work a while before it sleeps in the
                        // reactor, so a quick answer finds the thread still running.
                        while (!io.stopped()) {
                            if (!spin_until(SPIN_BEFORE_SLEEP, [&io] { return io.poll() > 0; }))
                                io.run_one();
                        }
                        return;
                    } catch (const std::exception& error) {
                        std::fprintf(stderr, "zub-http-async: %s\n", error.what());
                    }
                }
            }))
            runtime_panic("the worker threads could not be started");
    }
}

Runtime& Runtime::get()
{
    // Never destroyed: its threads are detached and run for the rest of the process.
    static Runtime* runtime = new Runtime();
    return *runtime;
}

asio::io_context& Runtime::io(std::string_view origin)
{
    return m_workers[std::hash<std::string_view> {}(origin) % m_workers.size()].io;
}

std::string_view url_origin(std::string_view url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return url;
    const size_t end = url.find_first_of("/?#", scheme + 3);
    return url.substr(0, end);
}

void Runtime::run_blocking(MoveFunction<void()> job)
{
    bool start = false;
    {
        std::lock_guard lock(m_pool->mutex);
        m_pool->jobs.push_back(std::move(job));
        if (m_pool->idle < m_pool->jobs.size() && m_pool->threads < MAX_BLOCKING_THREADS) {
            ++m_pool->threads;
            start = true;
        }
    }
    m_pool->ready.notify_one();
    if (start && !reactive::start_named_thread("zub-http-block", [pool = m_pool] { Pool::serve(pool); })) {
        std::lock_guard lock(m_pool->mutex);
        --m_pool->threads;
        if (m_pool->threads == 0)
            runtime_panic("no blocking thread could be started");
    }
}

std::shared_ptr<asio::ssl::context> tls_config()
{
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    SSL_CTX* ctx = context->native_handle();
    const bool configured = SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1
        && SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) == 1
        && SSL_CTX_set_ciphersuites(
               ctx, "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256")
            == 1
        && SSL_CTX_set_cipher_list(ctx,
               "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-CHACHA20-POLY1305:"
               "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305")
            == 1
        && SSL_CTX_set1_groups_list(ctx, "X25519:P-256:P-384") == 1;
    if (!configured)
        runtime_panic("the TLS configuration was refused");
    // The system's store (OpenSSL's default file and folder, SSL_CERT_FILE and SSL_CERT_DIR when set).
    boost::system::error_code ignored;
    context->set_default_verify_paths(ignored);
    context->set_verify_mode(asio::ssl::verify_peer);
    return context;
}

bool prepare_tls(SSL* ssl, const Url& url)
{
    // The URL keeps brackets around an IPv6 host.
    std::string host = url.host();
    if (host.size() > 2 && host.front() == '[')
        host = host.substr(1, host.size() - 2);
    if (url.host_is_ip()) {
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
        return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    }
    return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
}

std::string tls_failure_text(SSL* ssl, const boost::system::error_code& error)
{
    std::string text = error.message();
    const long verified = SSL_get_verify_result(ssl);
    if (verified != X509_V_OK)
        text += ": " + std::string(X509_verify_cert_error_string(verified));
    return text;
}

namespace {

    std::optional<std::string> environment(const char* upper, const char* lower)
    {
        if (const char* value = std::getenv(upper); value && *value)
            return std::string(value);
        if (const char* value = std::getenv(lower); value && *value)
            return std::string(value);
        return std::nullopt;
    }

    std::optional<Url> proxy_url(std::optional<std::string> text)
    {
        if (!text)
            return std::nullopt;
        std::string value = *text;
        if (value.find("://") == std::string::npos)
            value = "http://" + value;
        auto url = Url::parse(value);
        // Only HTTP proxies are spoken to.
        if (!url || url->scheme() != "http" || !url->has_host())
            return std::nullopt;
        return url;
    }

}

ProxyConfig ProxyConfig::from_environment()
{
    ProxyConfig config;
    // A CGI program's HTTP_PROXY may come from a request's "Proxy:" header.
    if (std::getenv("REQUEST_METHOD"))
        return config;
    auto all = environment("ALL_PROXY", "all_proxy");
    config.http = proxy_url(environment("HTTP_PROXY", "http_proxy"));
    if (!config.http)
        config.http = proxy_url(all);
    config.https = proxy_url(environment("HTTPS_PROXY", "https_proxy"));
    if (!config.https)
        config.https = proxy_url(all);
    if (auto no_proxy = environment("NO_PROXY", "no_proxy")) {
        size_t start = 0;
        while (start <= no_proxy->size()) {
            size_t end = no_proxy->find(',', start);
            if (end == std::string::npos)
                end = no_proxy->size();
            std::string entry = no_proxy->substr(start, end - start);
            while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
                entry.erase(entry.begin());
            while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t'))
                entry.pop_back();
            while (!entry.empty() && entry.front() == '.')
                entry.erase(entry.begin());
            if (!entry.empty())
                config.exceptions.push_back(ascii_lower(entry));
            start = end + 1;
        }
    }
    return config;
}

const Url* ProxyConfig::proxy_for(const Url& url) const
{
    const bool secure = url.scheme() == "https" || url.scheme() == "wss";
    const std::optional<Url>& proxy = secure ? https : http;
    if (!proxy)
        return nullptr;
    std::string host = ascii_lower(url.host());
    if (host.size() > 2 && host.front() == '[')
        host = host.substr(1, host.size() - 2);
    for (const auto& entry : exceptions) {
        if (entry == "*" || entry == host)
            return nullptr;
        if (host.size() > entry.size() && host.ends_with(entry)
            && host[host.size() - entry.size() - 1] == '.')
            return nullptr;
    }
    return &*proxy;
}

bool valid_header_name(std::string_view name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
        if (!ok)
            return false;
    }
    return true;
}

bool valid_header_value(std::string_view value)
{
    for (unsigned char c : value)
        if (!(c == '\t' || (c >= 0x20 && c != 0x7f)))
            return false;
    return true;
}

bool visible_ascii(std::string_view value)
{
    for (unsigned char c : value)
        if (!(c == '\t' || (c >= 0x20 && c <= 0x7e)))
            return false;
    return true;
}

std::optional<Clock::time_point> deadline_after(Clock::time_point now, Duration limit)
{
    if (limit < Duration::zero())
        limit = Duration::zero();
    const auto room = Clock::time_point::max() - now;
    if (std::chrono::duration_cast<Duration>(room) <= limit)
        return std::nullopt;
    return now + std::chrono::duration_cast<Clock::duration>(limit);
}

std::string host_header(const Url& url)
{
    std::string host = url.host();
    if (url.port())
        host += ":" + std::to_string(*url.port());
    return host;
}

std::string origin_form(const Url& url)
{
    std::string target = url.path();
    if (target.empty())
        target = "/";
    if (url.query())
        target += "?" + *url.query();
    return target;
}

}
