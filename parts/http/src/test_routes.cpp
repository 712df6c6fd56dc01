// The test server's routes: one answer per request, chosen from the path's segments.

#include "test_server_io.hpp"

#include <zub/http/auth.hpp>
#include <zub/http/encoding.hpp>
#include <zub/process/utf8.hpp>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace zub::http {

namespace {

    constexpr uint64_t MAX_U64 = std::numeric_limits<uint64_t>::max();
    constexpr uint64_t BYTES_LIMIT = 8ull * 1024 * 1024 * 1024;
    constexpr const char* REALM = "Zub test";

    struct Sha256 {
        Sha256()
            : context(EVP_MD_CTX_new(), EVP_MD_CTX_free)
        {
            EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
        }
        void update(const void* bytes, size_t count) { EVP_DigestUpdate(context.get(), bytes, count); }
        std::string hex()
        {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            EVP_DigestFinal_ex(context.get(), digest, &length);
            return hex_lower(digest, length);
        }
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context;
    };

    void fill_generated(std::string& into, uint64_t offset, size_t count)
    {
        into.resize(count);
        for (size_t i = 0; i < count; ++i)
            into[i] = static_cast<char>(generated_byte(offset + i));
    }

    std::vector<std::string_view> segments_of(std::string_view path)
    {
        while (!path.empty() && path.front() == '/')
            path.remove_prefix(1);
        std::vector<std::string_view> segments;
        for (;;) {
            size_t slash = path.find('/');
            segments.push_back(path.substr(0, slash));
            if (slash == std::string_view::npos)
                break;
            path.remove_prefix(slash + 1);
        }
        return segments;
    }

    std::optional<std::string_view> query_value(const TestRequest& request, std::string_view name)
    {
        for (const auto& [key, value] : request.query) {
            if (key == name)
                return std::string_view(value);
        }
        return std::nullopt;
    }

    uint64_t query_u64(const TestRequest& request, std::string_view name, uint64_t fallback)
    {
        auto value = query_value(request, name);
        if (!value)
            return fallback;
        return test_server::parse_unsigned(*value, MAX_U64).value_or(fallback);
    }

    bool has_cr_or_lf(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

    struct Reply {
        test_server::Writer& writer;
        const TestRequest& request;
        bool keep_alive;

        test_server::IoStatus operator()(uint16_t status, Headers headers, std::string_view body) const
        {
            return test_server::respond(writer, request.method, status, headers, body, keep_alive);
        }
        test_server::IoStatus text(uint16_t status, std::string_view body, Headers headers = {}) const
        {
            headers.push_back(text_plain_header());
            return (*this)(status, std::move(headers), body);
        }
    };

    test_server::IoStatus serve_bytes(
        test_server::Writer& writer, const TestRequest& request, uint64_t size, bool keep_alive)
    {
        const std::string etag = "\"zub-bytes-" + std::to_string(size) + "\"";
        const uint64_t rate = query_u64(request, "rate", 0);
        const uint64_t last = size == 0 ? 0 : size - 1;
        bool consider = true;
        if (auto if_range = find_header(request.headers, "if-range"))
            consider = *if_range == etag;
        enum class Range : uint8_t { None, Satisfiable, Unsatisfiable } range = Range::None;
        uint64_t start = 0;
        uint64_t end = last;
        auto header = find_header(request.headers, "range");
        if (consider && header && header->size() > 5 && header->starts_with("bytes=")) {
            std::string_view spec = header->substr(6);
            const size_t dash = spec.find('-');
            if (spec.find(',') == std::string_view::npos && dash != std::string_view::npos) {
                const std::string first = process::utf8::trim_white_space(spec.substr(0, dash));
                const std::string second = process::utf8::trim_white_space(spec.substr(dash + 1));
                if (!first.empty()) {
                    auto a = test_server::parse_unsigned(first, MAX_U64);
                    std::optional<uint64_t> b = last;
                    if (!second.empty())
                        b = test_server::parse_unsigned(second, MAX_U64);
                    if (a && b) {
                        start = *a;
                        end = std::min(*b, last);
                        range = start < size && end >= start ? Range::Satisfiable : Range::Unsatisfiable;
                    }
                } else if (auto count = test_server::parse_unsigned(second, MAX_U64)) {
                    if (size == 0 || *count == 0) {
                        range = Range::Unsatisfiable;
                    } else {
                        start = *count > size ? 0 : size - *count;
                        end = last;
                        range = Range::Satisfiable;
                    }
                }
            }
        }
        Headers headers { { "Accept-Ranges", "bytes" }, { "ETag", etag },
            { "Content-Type", "application/octet-stream" } };
        if (range == Range::Unsatisfiable) {
            headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
            return test_server::write_head(writer, 416, headers, 0, keep_alive);
        }
        uint16_t status = 200;
        uint64_t count = size;
        if (range == Range::Satisfiable) {
            headers.emplace_back("Content-Range",
                "bytes " + std::to_string(start) + "-" + std::to_string(end) + "/" + std::to_string(size));
            status = 206;
            count = end - start + 1;
        } else {
            start = 0;
        }
        if (auto written = test_server::write_head(writer, status, headers, count, keep_alive); !written)
            return written;
        if (request.method == "HEAD")
            return {};
        const auto began = std::chrono::steady_clock::now();
        std::string piece;
        uint64_t sent = 0;
        while (sent < count) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(16384, count - sent));
            fill_generated(piece, start + sent, take);
            if (auto written = writer.write(piece); !written)
                return written;
            sent += take;
            if (rate != 0) {
                const auto due = began
                    + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(static_cast<double>(sent) / static_cast<double>(rate)));
                if (due > std::chrono::steady_clock::now())
                    std::this_thread::sleep_until(due);
            }
        }
        return {};
    }

    test_server::IoStatus drip(test_server::Writer& writer, const TestRequest& request, bool keep_alive)
    {
        const uint64_t chunks = std::min<uint64_t>(query_u64(request, "chunks", 10), 10000);
        const uint64_t size = std::clamp<uint64_t>(query_u64(request, "size", 1024), 1, 1048576);
        const uint64_t delay = std::min<uint64_t>(query_u64(request, "delay_ms", 100), 10000);
        if (auto written = test_server::write_head(
                writer, 200, { { "Content-Type", "application/octet-stream" } }, std::nullopt, keep_alive);
            !written)
            return written;
        if (request.method == "HEAD")
            return {};
        char size_line[24];
        std::snprintf(size_line, sizeof size_line, "%llx\r\n", static_cast<unsigned long long>(size));
        for (uint64_t c = 0; c < chunks; ++c) {
            if (c > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            std::string chunk = size_line;
            chunk.append(static_cast<size_t>(size), static_cast<char>('a' + c % 26));
            chunk += "\r\n";
            if (auto written = writer.write(chunk); !written)
                return written;
        }
        return writer.write("0\r\n\r\n");
    }

    std::string cached_digest(TestServerState& state, uint64_t size)
    {
        {
            std::lock_guard lock(state.digest_mutex);
            if (auto found = state.digest_cache.find(size); found != state.digest_cache.end())
                return found->second;
        }
        std::string digest = bytes_digest(size);
        std::lock_guard lock(state.digest_mutex);
        state.digest_cache[size] = digest;
        return digest;
    }

    test_server::IoStatus upload(test_server::Reader& reader, const Reply& answer)
    {
        Sha256 sha;
        uint64_t count = 0;
        auto read = test_server::read_body_pieces(reader, answer.request, [&](std::string_view piece) {
            sha.update(piece.data(), piece.size());
            count += piece.size();
            return test_server::IoStatus();
        });
        if (!read)
            return read;
        return answer.text(200, std::to_string(count) + " " + sha.hex());
    }

}

std::string bytes_digest(uint64_t size)
{
    Sha256 sha;
    std::string block;
    for (uint64_t offset = 0; offset < size;) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(65536, size - offset));
        fill_generated(block, offset, take);
        sha.update(block.data(), take);
        offset += take;
    }
    return sha.hex();
}

namespace test_server {

    IoStatus handle(
        Reader& reader, Writer& writer, const TestRequest& request, TestServerState& state, bool keep_alive)
    {
        const Reply answer { writer, request, keep_alive };
        if (request.path == "/upload")
            return upload(reader, answer);
        auto body = read_body(reader, request);
        if (!body)
            return Err { body.error() };
        const auto segments = segments_of(request.path);
        const std::string_view method = request.method;
        const size_t count = segments.size();
        const std::string_view s0 = segments[0];

        if (count == 1) {
            if (s0.empty())
                return answer.text(200,
                    method == "GET" || method == "HEAD" ? std::string("zub-http-ok")
                                                        : "zub-http-ok:" + std::string(method));
            if (s0 == "echo") {
                Headers headers { { "X-Zub-Method", request.method } };
                if (auto type = find_header(request.headers, "content-type"))
                    headers.emplace_back("Content-Type", std::string(*type));
                return answer(200, std::move(headers), *body);
            }
            if (s0 == "headers") {
                std::string text;
                for (const auto& [name, value] : request.headers)
                    text.append(name).append(": ").append(value).append("\n");
                return answer.text(200, text);
            }
            if (s0 == "cookies")
                return answer.text(200, find_header(request.headers, "cookie").value_or("none"));
            if (s0 == "drip")
                return drip(writer, request, keep_alive);
            if (s0 == "redirect-to") {
                const uint16_t asked = static_cast<uint16_t>(
                    parse_unsigned(query_value(request, "status").value_or(""), 65535).value_or(302));
                const bool known
                    = asked == 301 || asked == 302 || asked == 303 || asked == 307 || asked == 308;
                const std::string location(query_value(request, "url").value_or("/"));
                // A target that would end the header line is refused, never written.
                if (has_cr_or_lf(location))
                    return answer.text(400, "bad redirect target");
                return answer(known ? asked : 302, { { "Location", location } }, "");
            }
        }
        if (count == 2) {
            const std::string_view s1 = segments[1];
            if (s0 == "status") {
                auto code = parse_unsigned(s1, 65535);
                const uint16_t status
                    = code && *code >= 200 && *code <= 599 ? static_cast<uint16_t>(*code) : 400;
                return answer.text(status, "status " + std::to_string(status));
            }
            if (s0 == "delay") {
                const uint64_t ms = std::min<uint64_t>(parse_unsigned(s1, MAX_U64).value_or(0), 60000);
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                return answer.text(200, "waited " + std::to_string(ms));
            }
            if (s0 == "cache") {
                const uint64_t seconds = parse_unsigned(s1, MAX_U64).value_or(60);
                const std::string etag = "\"zub-cache-" + std::to_string(seconds) + "\"";
                if (auto match = find_header(request.headers, "if-none-match"); match && *match == etag)
                    return answer(304, { { "ETag", etag } }, "");
                uint64_t generated = 0;
                {
                    std::lock_guard lock(state.hits_mutex);
                    generated = ++state.hits["generated:" + request.path];
                }
                return answer.text(200, "generated " + std::to_string(generated),
                    { { "Cache-Control", "public, max-age=" + std::to_string(seconds) }, { "ETag", etag } });
            }
            if (s0 == "bytes")
                return serve_bytes(writer, request,
                    std::min(parse_unsigned(s1, MAX_U64).value_or(0), BYTES_LIMIT), keep_alive);
            if (s0 == "bearer") {
                auto authorization = find_header(request.headers, "authorization");
                if (authorization && *authorization == "Bearer " + std::string(s1))
                    return answer.text(200, "authenticated");
                return answer.text(401, "token required",
                    { { "WWW-Authenticate", "Bearer realm=\"" + std::string(REALM) + "\"" } });
            }
            if (s0 == "cookies" && (s1 == "set" || s1 == "delete")) {
                Headers headers;
                for (const auto& [name, value] : request.query) {
                    // A name or value that would end the header line is refused, never written.
                    if (has_cr_or_lf(name) || (s1 == "set" && has_cr_or_lf(value)))
                        return answer.text(400, "bad cookie");
                    headers.emplace_back("Set-Cookie",
                        s1 == "set" ? name + "=" + value + "; Path=/" : name + "=; Path=/; Max-Age=0");
                }
                headers.emplace_back("Location", "/cookies");
                return answer(302, std::move(headers), "");
            }
            if (s0 == "redirect") {
                auto n = parse_unsigned(s1, 0xFFFFFFFFull);
                if (!n)
                    return answer.text(400, "bad count");
                if (*n > 0)
                    return answer(302, { { "Location", "/redirect/" + std::to_string(*n - 1) } }, "");
                return answer.text(200, "redirected");
            }
        }
        if (count == 3) {
            const std::string_view s1 = segments[1];
            const std::string_view s2 = segments[2];
            if (s0 == "bytes" && s2 == "sha256") {
                // Capped as the resource itself is, so the two always agree.
                const uint64_t size = std::min(parse_unsigned(s1, MAX_U64).value_or(0), BYTES_LIMIT);
                return answer.text(200, cached_digest(state, size));
            }
            if (s0 == "basic-auth") {
                auto authorization = find_header(request.headers, "authorization");
                if (authorization && *authorization == basic_authorization(s1, s2))
                    return answer.text(200, "authenticated " + std::string(s1));
                return answer.text(401, "credentials required",
                    { { "WWW-Authenticate", "Basic realm=\"" + std::string(REALM) + "\"" } });
            }
            if (s0 == "digest-auth") {
                auto authorization = find_header(request.headers, "authorization");
                if (authorization
                    && authorization->find("nonce=\"" + state.nonce + "\"") != std::string_view::npos
                    && verify_digest(*authorization, s1, s2, method))
                    return answer.text(200, "authenticated " + std::string(s1));
                return answer.text(401, "credentials required",
                    { { "WWW-Authenticate",
                        "Digest realm=\"" + std::string(REALM) + "\", qop=\"auth\", algorithm=MD5, nonce=\""
                            + state.nonce + "\", opaque=\"zub\"" } });
            }
        }
        return answer.text(404, "not found");
    }

}

}
