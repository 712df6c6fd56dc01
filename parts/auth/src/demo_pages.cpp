// The demo provider's answers: the response head, JSON bodies, redirects and the HTML frame
// shared by its pages.

#include "demo_state.hpp"

#include <cerrno>
#include <sys/socket.h>

#include <zub/spec/styled_codec.hpp>

namespace zub::auth::demo {

namespace {

    constexpr std::string_view STYLE_SHEET
        = "body{margin:0;font-family:system-ui,-apple-system,sans-serif;background:#eef1f5;color:#1f2933;"
          "display:flex;align-items:center;justify-content:center;min-height:100vh}"
          "main{background:#fff;border-radius:16px;box-shadow:0 10px 40px rgba(31,41,51,.12);padding:2rem;"
          "width:min(92vw,420px)}"
          "h1{font-size:1.3rem;margin:0 0 .25rem}"
          "p{margin:0 0 1.25rem;color:#52606d;line-height:1.45}"
          "form{display:flex;flex-direction:column;gap:.6rem}"
          "button{appearance:none;-webkit-appearance:none;border:1px solid #d9dee5;border-radius:12px;"
          "background:#fff;padding:.8rem 1rem;font:inherit;text-align:left;cursor:pointer;display:flex;"
          "align-items:center;gap:.8rem}"
          "button:hover{border-color:#3a7bd5;background:#f5f9ff}"
          "button span{display:block}"
          "button small{color:#52606d}"
          "button.deny{justify-content:center;color:#52606d;margin-top:.5rem}"
          ".avatar{width:36px;height:36px;border-radius:50%;background:#3a7bd5;color:#fff;font-weight:600;"
          "display:flex;align-items:center;justify-content:center}";

    void write_all(int fd, std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return;
            bytes.remove_prefix(size_t(sent));
        }
    }

}

std::string_view reason_phrase(uint16_t status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "Error";
    }
}

void Connection::write_response(uint16_t status, std::string_view content_type, std::string_view body,
    std::optional<std::pair<std::string_view, std::string_view>> extra_header)
{
    m_status = status;
    std::string response;
    response.reserve(192 + body.size());
    response += "HTTP/1.1 ";
    response += std::to_string(status);
    response += ' ';
    response += reason_phrase(status);
    response += "\r\nContent-Type: ";
    response += content_type;
    response += "\r\nContent-Length: ";
    response += std::to_string(body.size());
    response += "\r\nConnection: close\r\nCache-Control: no-store\r\nPragma: no-cache\r\n";
    if (extra_header) {
        response += extra_header->first;
        response += ": ";
        response += extra_header->second;
        response += "\r\n";
    }
    response += "\r\n";
    response += body;
    write_all(m_fd, response);
}

void Connection::write_json(uint16_t status, const nlohmann::json& value)
{
    write_response(
        status, "application/json", value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Connection::write_error_json(uint16_t status, std::string_view error, std::string_view description)
{
    write_json(status, { { "error", error }, { "error_description", description } });
}

void Connection::write_html(uint16_t status, std::string_view page)
{
    write_response(status, "text/html; charset=utf-8", page);
}

void Connection::redirect_to(std::string_view url)
{
    write_response(302, "text/plain", "", std::pair<std::string_view, std::string_view>("Location", url));
}

std::string html_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    zub::spec::escape_markup(text, out);
    return out;
}

std::string page_frame(std::string_view title, std::string_view main_content)
{
    std::string page = "<!doctype html><html><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>";
    page += html_escape(title);
    page += "</title><style>";
    page += STYLE_SHEET;
    page += "</style></head><body><main>";
    page += main_content;
    page += "</main></body></html>";
    return page;
}

std::string html_page(std::string_view title, std::string_view text)
{
    std::string content = "<h1>" + html_escape(title) + "</h1><p>" + html_escape(text) + "</p>";
    return page_frame(title, content);
}

void home_page(Connection& connection, const DemoState& state)
{
    connection.write_html(200,
        html_page("Zub demo provider",
            "An OpenID Connect provider for demos, issuer " + state.issuer + ". It signs in "
                + std::to_string(state.config.accounts.size()) + " demo accounts and keeps nothing."));
}

}
