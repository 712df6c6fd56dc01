#include "exchange.hpp"

#include <zub/http/auth.hpp>
#include <zub/http/encoding.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/log.hpp>

namespace zub::http {

namespace {

    constexpr std::string_view LOG_TARGET = "zub_part_http::auth";

    std::string digest_uri(const Url& url)
    {
        std::string uri = url.path();
        if (url.query())
            uri.append("?").append(*url.query());
        return uri;
    }

    // Turns an answer into the retry's header and restarts, or ends the exchange.
    void digest_authorization(Exchange& exchange, const Challenge& challenge, bool proxy,
        const std::optional<std::string>& realm, const Url& challenge_url, const Answer& answer,
        const event::Head& response, Actions& actions)
    {
        std::string value;
        switch (answer.kind()) {
        case Answer::Kind::Cancel:
            exchange.finish_with_error(HttpError::cancelled(), actions);
            return;
        case Answer::Kind::Token:
            value = "Bearer " + answer.token_text();
            break;
        case Answer::Kind::Credentials:
            if (challenge.scheme.kind == AuthScheme::Kind::Digest) {
                auto header = digest_answer_header(challenge, answer.user(), answer.password(),
                    method_text(exchange.request.method), digest_uri(challenge_url), next_client_nonce());
                if (!header) {
                    log::debug(LOG_TARGET, "the Digest challenge cannot be answered; the response is final");
                    exchange.finish_with_response(response, actions);
                    return;
                }
                value = std::move(*header);
            } else {
                value = basic_authorization(answer.user(), answer.password());
            }
            break;
        default:
            exchange.finish_with_response(response, actions);
            return;
        }
        const char* name = proxy ? "Proxy-Authorization" : "Authorization";
        HttpRequest retry = exchange.request;
        remove_headers(retry.headers, name);
        retry.headers.emplace_back(name, std::move(value));
        ++exchange.auth_answers;
        exchange.pending_credential = PendingCredential { challenge_url.origin(), realm, proxy, answer };
        log::debug(LOG_TARGET, "answering a {} challenge (answer {})", proxy ? "proxy" : "server",
            exchange.auth_answers);
        exchange.restart(std::move(retry), actions);
    }

}

bool handle_challenge(Exchange& exchange, const event::Head& head, Actions& actions)
{
    const bool proxy = head.status == 407;
    std::vector<Challenge> challenges;
    for (const auto& [name, value] : head.headers) {
        if (eq_ignore_ascii_case(name, proxy ? "proxy-authenticate" : "www-authenticate"))
            parse_challenges(value, challenges);
    }
    const auto chosen
        = choose_challenge(challenges, exchange.client.capabilities.has(ProviderCapabilities::NativeAuth));
    if (!chosen)
        return false;
    auto challenge_url = Url::parse(head.url);
    if (!challenge_url)
        challenge_url = Url::parse(process::utf8::trim_white_space(exchange.request.url));
    if (!challenge_url)
        return false;
    const Challenge& challenge = challenges[*chosen];
    std::optional<std::string> realm;
    if (auto found = challenge.param("realm"))
        realm = std::string(*found);

    const ClientState& state = *exchange.client.state;
    if (exchange.auth_answers == 0) {
        if (auto stored = state.credential_table.find(challenge_url->origin(), realm, proxy)) {
            digest_authorization(exchange, challenge, proxy, realm, *challenge_url, *stored, head, actions);
            return true;
        }
    }
    if (!state.credentials)
        return false;
    QuestionEntry entry;
    entry.credential = CredentialRequest { challenge_url->href(), challenge_url->host(),
        challenge_url->port_or_default(), realm, challenge, proxy, exchange.auth_answers };
    entry.challenge_url = std::move(challenge_url);
    entry.response = head;
    exchange.raise_question(exchange.add_question(std::move(entry)), actions);
    return true;
}

void apply_credential_answer(Exchange& exchange, QuestionEntry entry, Answer answer, Actions& actions)
{
    const auto kind = answer.kind();
    if (kind != Answer::Kind::Credentials && kind != Answer::Kind::Token && kind != Answer::Kind::Cancel)
        exchange.auth_declined = true;
    const CredentialRequest& request = *entry.credential;
    digest_authorization(exchange, request.challenge, request.proxy, request.realm, *entry.challenge_url,
        answer, entry.response, actions);
}

}
