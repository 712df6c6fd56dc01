#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/http/challenge.hpp>

// HTTP authentication: challenge parsing, the Digest answer and the Digest check.
namespace zub::http {

// Appends the challenges of one WWW-Authenticate or Proxy-Authenticate value. Never fails: text it cannot use
// is dropped or kept as "token68".
void parse_challenges(std::string_view value, std::vector<Challenge>& challenges);

// Adds one "name=value" piece to `challenge`.
void parse_challenge_param(Challenge& challenge, std::string_view piece);

// The challenge to answer: with `native_auth` only Bearer and unknown schemes are candidates (Bearer first),
// otherwise the scheme preference decides; the later one wins among equals.
std::optional<size_t> choose_challenge(const std::vector<Challenge>& challenges, bool native_auth);

// The Authorization value answering a Digest challenge: nothing when the challenge lacks a realm or nonce or
// names an algorithm other than MD5 and SHA-256. With qop "auth" offered the nonce count is 00000001 and
// `client_nonce` is sent as cnonce. Quoted values have '"' and '\' escaped.
std::optional<std::string> digest_answer_header(const Challenge& challenge, std::string_view user,
    std::string_view password, std::string_view method, std::string_view uri, std::string_view client_nonce);

// A fresh client nonce: 16 hexadecimal digits from a process-wide counter and the clock.
std::string next_client_nonce();

// The test server's check of a Digest Authorization value (MD5) for the expected user and password.
bool verify_digest(std::string_view authorization, std::string_view user, std::string_view password,
    std::string_view method);

}
