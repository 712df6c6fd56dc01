#include <zub/http/encoding.hpp>
#include <zub/http/request.hpp>
#include <zub/process/utf8.hpp>

#include <random>

namespace zub::http {

const char* method_text(HttpMethod method)
{
    static constexpr const char* TEXTS[] = {
        "GET",
        "POST",
        "PUT",
        "DELETE",
        "PATCH",
        "HEAD",
        "OPTIONS",
        "PROPFIND",
        "PROPPATCH",
        "MKCOL",
        "COPY",
        "MOVE",
        "LOCK",
        "UNLOCK",
        "REPORT",
    };
    const auto index = static_cast<size_t>(method);
    return index < std::size(TEXTS) ? TEXTS[index] : "GET";
}

MultipartForm MultipartForm::with_random_boundary()
{
    std::random_device device;
    std::string boundary = "zub-form-";
    static constexpr char DIGITS[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        uint32_t word = device();
        for (int j = 0; j < 8; ++j, word >>= 4)
            boundary.push_back(DIGITS[word & 15]);
    }
    return MultipartForm { std::move(boundary), {} };
}

HttpRequest& HttpRequest::header(std::string name, std::string value) &
{
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpRequest HttpRequest::header(std::string name, std::string value) &&
{
    header(std::move(name), std::move(value));
    return std::move(*this);
}

HttpRequest& HttpRequest::bearer_auth(std::string_view token) &
{
    return header("Authorization", "Bearer " + std::string(token));
}

HttpRequest HttpRequest::bearer_auth(std::string_view token) &&
{
    bearer_auth(token);
    return std::move(*this);
}

HttpRequest& HttpRequest::basic_auth(std::string_view user, std::string_view password) &
{
    return header("Authorization", basic_authorization(user, password));
}

HttpRequest HttpRequest::basic_auth(std::string_view user, std::string_view password) &&
{
    basic_auth(user, password);
    return std::move(*this);
}

HttpRequest& HttpRequest::with_body(Bytes bytes) &
{
    body = body::Shared { std::make_shared<const Bytes>(std::move(bytes)) };
    return *this;
}

HttpRequest HttpRequest::with_body(Bytes bytes) &&
{
    with_body(std::move(bytes));
    return std::move(*this);
}

std::string HttpResponse::text_lossy() const { return process::utf8::decode_lossy(body); }

}
