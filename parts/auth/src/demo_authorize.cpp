// The demo provider's authorization endpoint, its consent page and the decision that comes back
// from it.

#include "demo_state.hpp"

#include <zub/process/utf8.hpp>

namespace zub::auth::demo {

namespace {

    using std::chrono::seconds;

    constexpr seconds PENDING_LIFETIME { 600 };
    constexpr seconds CODE_LIFETIME { 120 };

    bool whole_seconds_at_least(Instant now, Instant then, seconds limit)
    {
        return std::chrono::duration_cast<seconds>(now - then) >= limit;
    }

    std::string_view separator(std::string_view redirect_uri)
    {
        return redirect_uri.find('?') == std::string_view::npos ? "?" : "&";
    }

    std::string code_url(const PendingSignIn& request, std::string_view code)
    {
        std::string url = request.redirect_uri;
        url += separator(request.redirect_uri);
        url += "code=";
        url += percent_encode(code);
        if (request.state) {
            url += "&state=";
            url += percent_encode(*request.state);
        }
        return url;
    }

    void redirect_with_error(Connection& connection, std::string_view redirect_uri,
        const std::optional<std::string>& state, std::string_view error, std::string_view description)
    {
        std::string url(redirect_uri);
        url += separator(redirect_uri);
        url += "error=";
        url += error;
        url += "&error_description=";
        url += percent_encode(description);
        if (state) {
            url += "&state=";
            url += percent_encode(*state);
        }
        connection.redirect_to(url);
    }

    // A random value that cannot be drawn ends the request here: an empty code or request id
    // would be one that anybody can guess.
    void answer_random_failure(Connection& connection, const AuthError& error)
    {
        connection.write_error_json(500, "server_error", error.text());
    }

    // Draws the code, stores it and answers with the code URL.
    void issue_code(
        Connection& connection, DemoState& state, const PendingSignIn& request, std::string_view subject)
    {
        auto code = state.draw_token();
        if (!code) {
            answer_random_failure(connection, code.error());
            return;
        }
        std::string url = code_url(request, *code);
        Instant now = state.now();
        state.codes.remove_if([&](const IssuedCode& issued) {
            return whole_seconds_at_least(now, issued.created_at, CODE_LIFETIME);
        });
        state.codes.put(*code,
            IssuedCode { std::string(subject), request.redirect_uri, request.scope, request.code_challenge,
                request.nonce, now });
        connection.redirect_to(url);
    }

    // The first character of the name (a whole UTF-8 sequence), "?" for an empty name.
    std::string initial(std::string_view name)
    {
        if (name.empty())
            return "?";
        size_t at = 0;
        std::string out;
        process::utf8::append(out, process::utf8::next(name, at));
        return out;
    }

    std::string sign_in_page(DemoState& state, const std::string& request_id)
    {
        std::string scope;
        {
            std::lock_guard lock(state.pending.mutex);
            auto found = state.pending.entries.find(request_id);
            if (found != state.pending.entries.end())
                scope = found->second.scope;
        }
        const std::string id = html_escape(request_id);
        std::string content = "<h1>Sign in to the demo</h1><p>The app asks for <code>" + html_escape(scope)
            + "</code>. Choose an account; nothing here is real.</p>";
        content
            += "<form method=\"post\" action=\"/decision\"><input type=\"hidden\" name=\"request\" value=\""
            + id + "\"><input type=\"hidden\" name=\"decision\" value=\"allow\">";
        for (const DemoAccount& account : state.config.accounts) {
            content += "<button type=\"submit\" name=\"user\" value=\"" + html_escape(account.subject)
                + "\"><span class=\"avatar\">" + html_escape(initial(account.name)) + "</span><span>"
                + html_escape(account.name) + "<br><small>" + html_escape(account.email)
                + "</small></span></button>";
        }
        content += "</form><form method=\"post\" action=\"/decision\"><input type=\"hidden\" "
                   "name=\"request\" value=\""
            + id
            + "\"><input type=\"hidden\" name=\"decision\" value=\"deny\"><button type=\"submit\" "
              "class=\"deny\">Cancel</button></form>";
        return page_frame("Zub demo provider", content);
    }

    // "http://" and a loopback host, then the port (digits, possibly none) and what follows it.
    struct LoopbackUri {
        std::string_view host;
        std::string_view rest;
    };

    std::optional<LoopbackUri> split_loopback(std::string_view uri)
    {
        constexpr std::string_view scheme = "http://";
        if (!uri.starts_with(scheme))
            return std::nullopt;
        uri.remove_prefix(scheme.size());
        for (std::string_view host : { "127.0.0.1", "localhost", "[::1]" }) {
            if (!uri.starts_with(host))
                continue;
            std::string_view rest = uri.substr(host.size());
            if (!rest.empty() && rest.front() == ':') {
                size_t digits = rest.find_first_not_of("0123456789", 1);
                if (digits == std::string_view::npos)
                    digits = rest.size();
                if (digits == 1 || digits > 6)
                    return std::nullopt;
                rest.remove_prefix(digits);
            }
            if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#')
                return std::nullopt;
            return LoopbackUri { host, rest };
        }
        return std::nullopt;
    }

}

bool redirect_uri_acceptable(const DemoConfig& config, std::string_view uri)
{
    if (uri.empty() || uri.find("://") == std::string_view::npos)
        return false;
    std::optional<LoopbackUri> loopback = split_loopback(uri);
    for (const std::string& registered : config.redirect_uris) {
        if (uri == registered)
            return true;
        if (!loopback)
            continue;
        std::optional<LoopbackUri> other = split_loopback(registered);
        if (other && other->host == loopback->host && other->rest == loopback->rest)
            return true;
    }
    return false;
}

void authorize(Connection& connection, DemoState& state, const FormPairs& query)
{
    if (param_or_empty(query, "client_id") != state.config.client_id) {
        connection.write_error_json(400, "unauthorized_client", "unknown client_id");
        return;
    }
    std::optional<std::string> redirect_uri = first_param(query, "redirect_uri");
    if (!redirect_uri || !redirect_uri_acceptable(state.config, *redirect_uri)) {
        connection.write_error_json(400, "invalid_request", "redirect_uri is not registered");
        return;
    }
    std::optional<std::string> client_state = first_param(query, "state");
    auto refuse = [&](std::string_view error, std::string_view description) {
        redirect_with_error(connection, *redirect_uri, client_state, error, description);
    };
    if (param_or_empty(query, "response_type") != "code")
        return refuse("unsupported_response_type", "only code is supported");
    std::string scope = first_param(query, "scope").value_or("openid");
    std::optional<std::string> challenge = first_param(query, "code_challenge");
    if (!challenge)
        return refuse("invalid_request", "PKCE is required: send code_challenge");
    if (first_param(query, "code_challenge_method") != "S256")
        return refuse("invalid_request", "code_challenge_method must be S256");

    PendingSignIn request { *redirect_uri, std::move(scope), std::move(*challenge), client_state,
        first_param(query, "nonce"), state.now() };

    if (first_param(query, "prompt") == "none") {
        std::optional<std::string> hint = first_param(query, "login_hint");
        if (state.config.silent_sign_in && hint && state.account(*hint))
            return issue_code(connection, state, request, *hint);
        return refuse("login_required", "prompt=none needs a login_hint naming a demo account");
    }
    if (state.config.auto_approve) {
        if (state.account(*state.config.auto_approve))
            return issue_code(connection, state, request, *state.config.auto_approve);
        return refuse("access_denied", "the auto-approve account is unknown");
    }

    auto request_id = state.draw_token();
    if (!request_id)
        return answer_random_failure(connection, request_id.error());
    Instant now = request.created_at;
    state.pending.remove_if([&](const PendingSignIn& pending) {
        return whole_seconds_at_least(now, pending.created_at, PENDING_LIFETIME);
    });
    state.pending.put(*request_id, std::move(request));
    connection.write_html(200, sign_in_page(state, *request_id));
}

void decide(Connection& connection, DemoState& state, const FormPairs& form)
{
    std::optional<PendingSignIn> request = state.pending.take(param_or_empty(form, "request"));
    if (!request) {
        connection.write_html(
            400, html_page("This sign-in request has expired.", "Go back to the app and try again."));
        return;
    }
    std::string user = param_or_empty(form, "user");
    if (first_param(form, "decision") == "allow" && state.account(user))
        return issue_code(connection, state, *request, user);
    redirect_with_error(connection, request->redirect_uri, request->state, "access_denied",
        "the person did not approve the request");
}

}
