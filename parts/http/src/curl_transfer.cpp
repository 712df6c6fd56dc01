#include "curl_worker.hpp"

#include <zub/http/headers.hpp>
#include <zub/process/utf8.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace zub::http::curl {

namespace {

    constexpr long RECEIVE_BUFFER = 65536;

    bool contains_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

    bool is_space(char c) { return c == ' ' || c == '\t'; }

    std::string_view trim(std::string_view text)
    {
        while (!text.empty() && (is_space(text.front()) || text.front() == '\r' || text.front() == '\n'))
            text.remove_prefix(1);
        while (!text.empty() && (is_space(text.back()) || text.back() == '\r' || text.back() == '\n'))
            text.remove_suffix(1);
        return text;
    }

    // An unsigned decimal number with an optional leading "+"; nothing else may follow.
    std::optional<uint64_t> parse_decimal(std::string_view text, uint64_t max)
    {
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        if (text.empty())
            return std::nullopt;
        uint64_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            const uint64_t digit = static_cast<uint64_t>(c - '0');
            if (value > (max - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
        return value;
    }

    // Milliseconds of a duration, limited to what a long holds.
    long milliseconds(Duration duration)
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
        if (ms < 0)
            return 0;
        return static_cast<long>(std::min<int64_t>(ms, std::numeric_limits<long>::max()));
    }

    // A body length as libcurl takes it: −1 for unknown or too large.
    curl_off_t upload_size(std::optional<uint64_t> length)
    {
        if (!length || *length >= (uint64_t(1) << 63))
            return -1;
        return static_cast<curl_off_t>(*length);
    }

    // The status of a status line: the second word as a decimal u16, 0 when there is none.
    uint16_t status_of(std::string_view line)
    {
        size_t at = 0;
        while (at < line.size() && !is_space(line[at]))
            ++at;
        while (at < line.size() && is_space(line[at]))
            ++at;
        size_t end = at;
        while (end < line.size() && !is_space(line[end]))
            ++end;
        return static_cast<uint16_t>(parse_decimal(line.substr(at, end - at), 65535).value_or(0));
    }

    std::optional<uint64_t> content_length_of(const Headers& pairs)
    {
        for (const auto& [name, value] : pairs) {
            if (eq_ignore_ascii_case(name, "content-encoding")) {
                if (!eq_ignore_ascii_case(value, "identity"))
                    return std::nullopt;
                break;
            }
        }
        if (auto length = find_header(pairs, "content-length"))
            return parse_decimal(trim(*length), std::numeric_limits<uint64_t>::max());
        return std::nullopt;
    }

    size_t on_header(char* buffer, size_t size, size_t count, void* data)
    {
        auto& transfer = *static_cast<CurlTransfer*>(data);
        const size_t n = size * count;
        // A well-formed line is read where libcurl keeps it; only an ill-formed one is copied.
        std::string_view line(buffer, n);
        std::string decoded;
        if (!process::utf8::is_valid(line)) {
            decoded = process::utf8::decode_lossy(line);
            line = decoded;
        }
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        if (line.size() >= 5 && line.starts_with("HTTP/")) {
            transfer.status = status_of(line);
            transfer.header_pairs.clear();
        } else if (!line.empty()) {
            if (transfer.head_seen)
                return n;
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
                transfer.header_pairs.emplace_back(
                    std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
        } else if (!transfer.head_seen && (transfer.status == 101 || transfer.status >= 200)) {
            transfer.head_seen = true;
            if (transfer.websocket) {
                auto chosen = find_header(transfer.header_pairs, "sec-websocket-protocol");
                if (chosen && !chosen->empty())
                    transfer.protocol = std::string(*chosen);
                else
                    transfer.protocol.reset();
                return n;
            }
            event::Head head;
            head.status = transfer.status;
            head.headers = std::exchange(transfer.header_pairs, {});
            char* effective = nullptr;
            if (transfer.api->easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK
                && effective)
                head.url = process::utf8::decode_lossy(effective);
            else
                head.url = transfer.url;
            head.content_length = content_length_of(head.headers);
            transfer.deliver(std::move(head));
        }
        return n;
    }

    size_t on_write(char* buffer, size_t size, size_t count, void* data)
    {
        auto& transfer = *static_cast<CurlTransfer*>(data);
        if (transfer.credit == 0) {
            transfer.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        --transfer.credit;
        const size_t n = size * count;
        transfer.deliver(event::Data { http::Bytes(buffer, n) });
        return n;
    }

    size_t on_read(char* buffer, size_t size, size_t count, void* data)
    {
        auto& transfer = *static_cast<CurlTransfer*>(data);
        const size_t room = size * count;
        return std::visit(
            [&](auto& body) -> size_t {
                using T = std::decay_t<decltype(body)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    return 0;
                } else if constexpr (std::is_same_v<T, source::Bytes>) {
                    const size_t take = std::min(room, body.bytes->size() - body.position);
                    std::memcpy(buffer, body.bytes->data() + body.position, take);
                    body.position += take;
                    return take;
                } else if constexpr (std::is_same_v<T, source::File>) {
                    for (;;) {
                        const ssize_t got = ::read(body.fd, buffer, room);
                        if (got >= 0)
                            return static_cast<size_t>(got);
                        if (errno != EINTR)
                            return CURL_READFUNC_ABORT;
                    }
                } else {
                    for (;;) {
                        const SourceRead read = body.source->read(buffer, room);
                        switch (read.status) {
                        case SourceRead::Status::Data:
                            return std::min(read.count, room);
                        case SourceRead::Status::Interrupted:
                            continue;
                        case SourceRead::Status::Failed:
                            return CURL_READFUNC_ABORT;
                        }
                    }
                }
            },
            transfer.body);
    }

    int on_progress(void* data, curl_off_t, curl_off_t, curl_off_t upload_total, curl_off_t upload_now)
    {
        auto& transfer = *static_cast<CurlTransfer*>(data);
        if (upload_now >= 0 && static_cast<uint64_t>(upload_now) > transfer.upload_mark) {
            transfer.upload_mark = static_cast<uint64_t>(upload_now);
            event::UploadProgress progress;
            progress.sent = transfer.upload_mark;
            if (upload_total > 0)
                progress.total = static_cast<uint64_t>(upload_total);
            transfer.deliver(progress);
        }
        return 0;
    }

    std::optional<Duration> microseconds(std::optional<curl_off_t> value)
    {
        if (!value || *value < 0)
            return std::nullopt;
        return std::chrono::microseconds(*value);
    }

    // The difference of two reported times, 0 when the later one is smaller.
    std::optional<Duration> between(std::optional<curl_off_t> later, std::optional<curl_off_t> earlier)
    {
        if (!later || !earlier || *later < 0 || *earlier < 0)
            return std::nullopt;
        return std::chrono::microseconds(std::max<curl_off_t>(*later - *earlier, 0));
    }

}

EasyPool::~EasyPool()
{
    for (CURL* easy : m_idle)
        m_api->easy_cleanup(easy);
}

CURL* EasyPool::take()
{
    if (m_idle.empty())
        return m_api->easy_init();
    CURL* easy = m_idle.back();
    m_idle.pop_back();
    return easy;
}

void EasyPool::give_back(CURL* easy)
{
    if (!m_api->easy_reset || m_idle.size() >= KEPT) {
        m_api->easy_cleanup(easy);
        return;
    }
    m_api->easy_reset(easy);
    m_idle.push_back(easy);
}

CurlTransfer::~CurlTransfer()
{
    // The handle is reset before the header list it points at goes.
    if (easy) {
        // Only an HTTP transfer's handle that left the multi handle is reused; a WebSocket's keeps
        // its connection to itself.
        if (pool && !websocket && !added)
            pool->give_back(easy);
        else
            api->easy_cleanup(easy);
    }
    if (header_list)
        api->slist_free_all(header_list);
    if (auto* file = std::get_if<source::File>(&body); file && file->fd >= 0)
        ::close(file->fd);
}

Result<std::unique_ptr<CurlTransfer>, HttpError> CurlTransfer::set_up(
    const CurlApi& api, CurlJob job, EasyPool* pool)
{
    PreparedRequest& request = job.request;
    CURL* easy = pool && !job.websocket ? pool->take() : api.easy_init();
    if (!easy)
        return Err { HttpError::io("libcurl could not start a transfer") };
    auto transfer = std::make_unique<CurlTransfer>();
    transfer->api = &api;
    transfer->easy = easy;
    transfer->pool = pool;
    transfer->id = job.id;
    transfer->websocket = job.websocket;
    transfer->http_sink = std::move(job.http_sink);
    transfer->ws_sink = std::move(job.ws_sink);
    transfer->url = request.url;

    const bool has_body = !std::holds_alternative<prepared::Empty>(request.body);
    std::optional<uint64_t> length = 0;
    if (!job.websocket) {
        if (auto* shared = std::get_if<prepared::Shared>(&request.body)) {
            length = shared->bytes ? shared->bytes->size() : 0;
            if (shared->bytes)
                transfer->body = source::Bytes { shared->bytes, 0 };
        } else if (auto* file = std::get_if<prepared::File>(&request.body)) {
            const int fd = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return Err { HttpError::io(std::strerror(errno)) };
            transfer->body = source::File { fd };
            length = file->length;
        } else if (auto* stream = std::get_if<prepared::Stream>(&request.body)) {
            auto taken = stream->source ? stream->source->take() : nullptr;
            if (!taken)
                return Err { HttpError::io("the request body stream was already sent") };
            transfer->body = source::Stream { std::move(taken) };
            length = stream->length;
        }
    }

    if (contains_nul(request.url))
        return Err { HttpError::bad_url(request.url) };
    if (contains_nul(request.method))
        return Err { HttpError::unsupported() };
    api.easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    api.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    api.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    api.easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    const long idle_ms = milliseconds(request.timeout);
    api.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, idle_ms);
    if (job.overall_timeout)
        api.easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds(*job.overall_timeout));

    Headers pairs = std::move(request.headers);
    if (job.websocket) {
        if (!request.protocols.empty()) {
            std::string offered;
            for (const auto& protocol : request.protocols) {
                if (!offered.empty())
                    offered += ", ";
                offered += protocol;
            }
            pairs.emplace_back("Sec-WebSocket-Protocol", std::move(offered));
        }
        api.easy_setopt(easy, CURLOPT_CONNECT_ONLY, 2L);
    } else {
        api.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_write);
        api.easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        api.easy_setopt(easy, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER);
        api.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        api.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max<long>(idle_ms / 1000, 1));
        api.easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        api.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        api.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_progress);
        api.easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());

        const std::string& method = request.method;
        const curl_off_t size = upload_size(length);
        if (method == "HEAD") {
            api.easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (method == "POST") {
            api.easy_setopt(easy, CURLOPT_POST, 1L);
            api.easy_setopt(easy, CURLOPT_READFUNCTION, &on_read);
            api.easy_setopt(easy, CURLOPT_READDATA, transfer.get());
            api.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, has_body ? size : curl_off_t(0));
        } else if (has_body) {
            api.easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            api.easy_setopt(easy, CURLOPT_READFUNCTION, &on_read);
            api.easy_setopt(easy, CURLOPT_READDATA, transfer.get());
            api.easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, size);
            if (method != "PUT")
                api.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method != "GET") {
            api.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    }

    for (const auto& [name, value] : pairs) {
        std::string line = name + ": " + value;
        if (contains_nul(line))
            continue;
        if (curl_slist* appended = api.slist_append(transfer->header_list, line.c_str()))
            transfer->header_list = appended;
    }
    if (transfer->header_list)
        api.easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->header_list);

    if (job.identity && job.identity->pkcs12) {
        curl_blob blob {};
        blob.data = const_cast<char*>(job.identity->pkcs12->data());
        blob.len = job.identity->pkcs12->size();
        blob.flags = CURL_BLOB_COPY;
        api.easy_setopt(easy, CURLOPT_SSLCERT_BLOB, &blob);
        api.easy_setopt(easy, CURLOPT_SSLCERTTYPE, "P12");
        if (!contains_nul(job.identity->password))
            api.easy_setopt(easy, CURLOPT_KEYPASSWD, job.identity->password.c_str());
    }
    return transfer;
}

void CurlTransfer::finish(CURLcode result)
{
    if (result != CURLE_OK) {
        deliver(event::Failed { curl_error(*api, result) });
        return;
    }
    if (!head_seen) {
        deliver(event::Failed { HttpError::io("the server sent no response") });
        return;
    }
    auto off = [&](CURLINFO info) -> std::optional<curl_off_t> {
        curl_off_t value = 0;
        if (api->easy_getinfo(easy, info, &value) != CURLE_OK)
            return std::nullopt;
        return value;
    };
    TransferMetrics metrics;
    if (auto sent = off(CURLINFO_SIZE_UPLOAD_T); sent && *sent >= 0)
        metrics.bytes_sent = static_cast<uint64_t>(*sent);
    if (auto received = off(CURLINFO_SIZE_DOWNLOAD_T); received && *received >= 0)
        metrics.bytes_received = static_cast<uint64_t>(*received);
    long version = 0;
    if (api->easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version) == CURLE_OK) {
        switch (version) {
        case CURL_HTTP_VERSION_1_0:
            metrics.protocol = "http/1.0";
            break;
        case CURL_HTTP_VERSION_1_1:
            metrics.protocol = "http/1.1";
            break;
        case CURL_HTTP_VERSION_2_0:
            metrics.protocol = "h2";
            break;
        case CURL_HTTP_VERSION_3:
            metrics.protocol = "h3";
            break;
        default:
            break;
        }
    }
    char* address = nullptr;
    if (api->easy_getinfo(easy, CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address)
        metrics.remote_address = process::utf8::decode_lossy(address);
    const auto lookup = off(CURLINFO_NAMELOOKUP_TIME_T);
    const auto connect = off(CURLINFO_CONNECT_TIME_T);
    const auto app_connect = off(CURLINFO_APPCONNECT_TIME_T);
    metrics.dns = microseconds(lookup);
    metrics.connect = between(connect, lookup);
    if (app_connect && *app_connect > 0)
        metrics.tls = between(app_connect, connect);
    metrics.first_byte = microseconds(off(CURLINFO_STARTTRANSFER_TIME_T));
    metrics.total = microseconds(off(CURLINFO_TOTAL_TIME_T));
    long connects = 0;
    if (api->easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK)
        metrics.connection_reused = connects == 0 ? Tristate::Yes : Tristate::No;
    deliver(event::Metrics { std::move(metrics) });
    deliver(event::Done {});
}

}
