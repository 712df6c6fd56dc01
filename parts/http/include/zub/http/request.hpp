#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <zub/http/headers.hpp>

namespace zub::http {

// Body bytes: any octets, not necessarily UTF-8.
using Bytes = std::string;
using Duration = std::chrono::nanoseconds;

// The methods a request can carry; there is no free-form method.
enum class HttpMethod : uint8_t {
    Get = 0,
    Post = 1,
    Put = 2,
    Delete = 3,
    Patch = 4,
    Head = 5,
    Options = 6,
    Propfind = 7,
    Proppatch = 8,
    Mkcol = 9,
    Copy = 10,
    Move = 11,
    Lock = 12,
    Unlock = 13,
    Report = 14,
};

// The wire text: "GET", "POST", …, "REPORT".
const char* method_text(HttpMethod method);

// One read of a streamed body: some bytes (a count of 0 is the end), a request to ask again, or a
// failure with its text.
struct SourceRead {
    enum class Status : uint8_t { Data, Interrupted, Failed };
    Status status { Status::Data };
    size_t count { 0 };
    std::string error;
};

// Where a streamed request body comes from. Transports read it on their own threads.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `capacity` bytes into `into`.
    virtual SourceRead read(char* into, size_t capacity) = 0;
};

// A streamed body shared by the clones of one request: the source is taken out by the first
// transport that sends it; later takers get nothing.
class BodyStream {
public:
    explicit BodyStream(std::unique_ptr<ByteSource> source)
        : m_source(std::move(source))
    {
    }
    std::unique_ptr<ByteSource> take()
    {
        std::lock_guard lock(m_mutex);
        return std::move(m_source);
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<ByteSource> m_source;
};

// One part of a multipart form: its data is bytes or a file read when the body is sent.
struct FormPart {
    std::string name;
    std::optional<std::string> file_name;
    std::optional<std::string> content_type;
    std::variant<Bytes, std::filesystem::path> data;
};

// A multipart/form-data body. The form carries its boundary; preparation uses it as given.
struct MultipartForm {
    std::string boundary;
    std::vector<FormPart> parts;

    // A form with a boundary of 32 random hexadecimal digits after "zub-form-".
    static MultipartForm with_random_boundary();
};

namespace body {
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    // Immutable bytes shared by every clone of the request.
    struct Shared {
        std::shared_ptr<const Bytes> bytes;
    };
    // A file, not read when the request is built.
    struct File {
        std::filesystem::path path;
    };
    struct Stream {
        std::shared_ptr<BodyStream> source;
        std::optional<uint64_t> length;
    };
}

using RequestBody = std::variant<body::Empty, body::Shared, body::File, body::Stream, MultipartForm>;

// Told how much of a request body the transport has sent.
class UploadObserver {
public:
    virtual ~UploadObserver() = default;
    virtual void progress(uint64_t sent, std::optional<uint64_t> total) = 0;
};

// A request: a plain value moved into the client when sent. Copying it copies texts, lists, file
// paths and form parts, and shares shared bytes, streams and the upload observer.
struct HttpRequest {
    HttpRequest(HttpMethod method, std::string url)
        : url(std::move(url))
        , method(method)
    {
    }
    static HttpRequest get(std::string url) { return HttpRequest(HttpMethod::Get, std::move(url)); }

    // Kept exactly as the caller wrote it; trimmed and parsed only when prepared.
    std::string url;
    // Sent after the client's default headers.
    Headers headers;
    // WebSocket subprotocols offered.
    std::vector<std::string> protocols;
    RequestBody body;
    // Connect-and-stall limit; absent means the client's.
    std::optional<Duration> timeout;
    // Limit on the whole exchange; absent means the client's.
    std::optional<Duration> total_timeout;
    std::shared_ptr<UploadObserver> upload_progress;
    bool allows_expensive { true };
    bool allows_constrained { true };
    HttpMethod method { HttpMethod::Get };
    // Carried into the prepared request unread, for the transport.
    std::optional<uint32_t> extra_number;
    bool extra_flag { false };

    // Appends a header (nothing is replaced or merged).
    HttpRequest& header(std::string name, std::string value) &;
    HttpRequest header(std::string name, std::string value) &&;
    // Appends ("Authorization", "Bearer " + token).
    HttpRequest& bearer_auth(std::string_view token) &;
    HttpRequest bearer_auth(std::string_view token) &&;
    // Appends ("Authorization", the Basic value of user and password).
    HttpRequest& basic_auth(std::string_view user, std::string_view password) &;
    HttpRequest basic_auth(std::string_view user, std::string_view password) &&;
    // Replaces the body with shared bytes.
    HttpRequest& with_body(Bytes bytes) &;
    HttpRequest with_body(Bytes bytes) &&;
};

// A complete response.
struct HttpResponse {
    uint16_t status { 0 };
    // As the transport reported them.
    Headers headers;
    // The final URL after redirects.
    std::string url;
    Bytes body;

    // The body as UTF-8 text, each ill-formed sequence replaced by U+FFFD.
    std::string text_lossy() const;
};

}
