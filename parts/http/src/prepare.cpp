#include "client_state.hpp"

#include <zub/http/url.hpp>
#include <zub/process/utf8.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zub::http {

namespace {

    std::string os_error_text(int code) { return std::error_code(code, std::system_category()).message(); }

    bool is_loopback(const Url& url)
    {
        switch (url.host_kind()) {
        case HostKind::Domain:
            return eq_ignore_ascii_case(url.host(), "localhost");
        case HostKind::Ipv4:
            return url.host().starts_with("127.");
        case HostKind::Ipv6:
            return url.host() == "[::1]";
        default:
            return false;
        }
    }

    // A file descriptor closed with its owner.
    class OwnedFd {
    public:
        explicit OwnedFd(int fd)
            : m_fd(fd)
        {
        }
        OwnedFd(OwnedFd&& other) noexcept
            : m_fd(std::exchange(other.m_fd, -1))
        {
        }
        OwnedFd& operator=(OwnedFd&&) = delete;
        ~OwnedFd()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        int get() const { return m_fd; }

    private:
        int m_fd;
    };

    // The multipart body: byte segments and open part files, read in order.
    class FormSource final : public ByteSource {
    public:
        struct Segment {
            Bytes bytes;
            std::optional<OwnedFd> file;
        };

        explicit FormSource(std::vector<Segment> segments)
            : m_segments(std::move(segments))
        {
        }

        SourceRead read(char* into, size_t capacity) override
        {
            while (m_index < m_segments.size()) {
                Segment& segment = m_segments[m_index];
                if (segment.file) {
                    const ssize_t n = ::read(segment.file->get(), into, capacity);
                    if (n < 0 && errno == EINTR)
                        return { SourceRead::Status::Interrupted, 0, {} };
                    if (n < 0)
                        return { SourceRead::Status::Failed, 0, os_error_text(errno) };
                    if (n > 0)
                        return { SourceRead::Status::Data, static_cast<size_t>(n), {} };
                } else if (m_offset < segment.bytes.size()) {
                    const size_t n = std::min(capacity, segment.bytes.size() - m_offset);
                    std::memcpy(into, segment.bytes.data() + m_offset, n);
                    m_offset += n;
                    return { SourceRead::Status::Data, n, {} };
                }
                ++m_index;
                m_offset = 0;
            }
            return { SourceRead::Status::Data, 0, {} };
        }

    private:
        std::vector<Segment> m_segments;
        size_t m_index { 0 };
        size_t m_offset { 0 };
    };

    std::string escape_quoted(std::string_view text)
    {
        std::string out;
        for (char c : text) {
            if (c == '\\' || c == '"')
                out.push_back('\\');
            out.push_back(c);
        }
        return out;
    }

    Result<prepared::Stream, HttpError> form_stream(const MultipartForm& form)
    {
        std::vector<FormSource::Segment> segments;
        uint64_t length = 0;
        std::string text;
        auto flush_text = [&] {
            length += text.size();
            segments.push_back({ std::move(text), std::nullopt });
            text.clear();
        };
        for (const auto& part : form.parts) {
            text.append("--").append(form.boundary).append("\r\nContent-Disposition: form-data; name=\"");
            text.append(escape_quoted(part.name)).append("\"");
            if (part.file_name)
                text.append("; filename=\"").append(escape_quoted(*part.file_name)).append("\"");
            text.append("\r\n");
            if (part.content_type)
                text.append("Content-Type: ").append(*part.content_type).append("\r\n");
            text.append("\r\n");
            if (const auto* bytes = std::get_if<Bytes>(&part.data)) {
                text.append(*bytes);
            } else {
                const auto& path = std::get<std::filesystem::path>(part.data);
                OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
                if (fd.get() < 0)
                    return Err { HttpError::io(os_error_text(errno)) };
                struct stat info { };
                if (::fstat(fd.get(), &info) != 0)
                    return Err { HttpError::io(os_error_text(errno)) };
                flush_text();
                length += static_cast<uint64_t>(info.st_size);
                segments.push_back({ {}, std::move(fd) });
            }
            text.append("\r\n");
        }
        text.append("--").append(form.boundary).append("--\r\n");
        flush_text();
        auto source = std::make_unique<FormSource>(std::move(segments));
        return prepared::Stream { std::make_shared<BodyStream>(std::move(source)), length };
    }

    // Refuses a header that could end its line early on the wire. The error names the header only
    // when its name is clean, and never shows a value.
    std::optional<HttpError> refuse_injection(
        const Headers& headers, const std::vector<std::string>& protocols)
    {
        for (const auto& [name, value] : headers) {
            if (has_line_break_or_nul(name))
                return HttpError::io("a header name contains CR, LF or NUL");
            if (has_line_break_or_nul(value))
                return HttpError::io("the value of header " + name + " contains CR, LF or NUL");
        }
        for (const auto& protocol : protocols) {
            if (has_line_break_or_nul(protocol))
                return HttpError::io("a WebSocket subprotocol contains CR, LF or NUL");
        }
        return std::nullopt;
    }

}

Result<PreparedRequest, HttpError> prepare_request(
    const ExchangeClient& client, const HttpRequest& request, RequestKind kind)
{
    // 1. The URL, trimmed of Unicode white space; failures show the caller's own text.
    auto url = Url::parse(process::utf8::trim_white_space(request.url));
    if (!url)
        return Err { HttpError::bad_url(request.url) };
    // 2. The scheme must suit the kind of request, and there must be a host.
    const std::string& scheme = url->scheme();
    const bool scheme_ok = kind == RequestKind::Http ? scheme == "http" || scheme == "https"
                                                     : scheme == "ws" || scheme == "wss";
    if (!scheme_ok || !url->has_host() || url->host().empty())
        return Err { HttpError::bad_url(request.url) };

    // 3. The network restriction; loopback hosts are never restricted.
    if (!(request.allows_expensive && request.allows_constrained) && !is_loopback(*url)) {
        const NetworkConditions conditions = client.transport->network_conditions();
        if (conditions.expensive.value_or(false) && !request.allows_expensive)
            return Err { HttpError::network_restricted(NetworkRestriction::Expensive) };
        if (conditions.constrained.value_or(false) && !request.allows_constrained)
            return Err { HttpError::network_restricted(NetworkRestriction::Constrained) };
    }

    PreparedRequest prepared;
    // 4. Defaults first, except those the request names itself; then the request's own.
    for (const auto& header : client.state->default_headers) {
        if (!has_header(request.headers, header.first))
            prepared.headers.push_back(header);
    }
    prepared.headers.insert(prepared.headers.end(), request.headers.begin(), request.headers.end());

    // 5. The jar's cookies, unless the caller set a Cookie header.
    if (client.jar && !has_header(prepared.headers, "cookie")) {
        if (auto cookie = client.jar->header_for(*url))
            prepared.headers.emplace_back("Cookie", std::move(*cookie));
    }

    // 6. The body.
    if (std::holds_alternative<body::Empty>(request.body)) {
        prepared.body = prepared::Empty {};
    } else if (const auto* shared = std::get_if<body::Shared>(&request.body)) {
        prepared.body = prepared::Shared { shared->bytes };
    } else if (const auto* stream = std::get_if<body::Stream>(&request.body)) {
        prepared.body = prepared::Stream { stream->source, stream->length };
    } else if (const auto* file = std::get_if<body::File>(&request.body)) {
        struct stat info { };
        if (::stat(file->path.c_str(), &info) != 0)
            return Err { HttpError::io(os_error_text(errno)) };
        prepared.body = prepared::File { file->path, static_cast<uint64_t>(info.st_size) };
    } else {
        const auto& form = std::get<MultipartForm>(request.body);
        auto stream = form_stream(form);
        if (!stream)
            return Err { std::move(stream).error() };
        prepared.body = std::move(*stream);
        if (!has_header(prepared.headers, "content-type"))
            prepared.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + form.boundary);
    }

    if (auto refused = refuse_injection(prepared.headers, request.protocols))
        return Err { std::move(*refused) };

    // 7. The rest.
    prepared.method = method_text(request.method);
    prepared.url = url->href();
    prepared.protocols = request.protocols;
    prepared.extra_number = request.extra_number;
    prepared.timeout = request.timeout.value_or(client.state->timeout);
    prepared.allows_expensive = request.allows_expensive;
    prepared.allows_constrained = request.allows_constrained;
    prepared.extra_flag = request.extra_flag;
    return prepared;
}

}
