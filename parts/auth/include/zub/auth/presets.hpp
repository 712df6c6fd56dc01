#pragma once

#include <string_view>

#include <zub/auth/error.hpp>
#include <zub/auth/provider.hpp>
#include <zub/reactive/result.hpp>

// Built-in provider records for Apple's and Google's sign-in services, and the rule every
// provider record passes before it is used.
namespace zub::auth {

// A fresh copy on every call.
Provider apple_endpoints();
Provider google_endpoints();

// Every endpoint present an acceptable endpoint URL (authorization, token, user information, key
// set, revocation, end of session, in that order) and an issuer without a query ("an issuer
// cannot contain a query"); the first refusal is the answer.
Result<void, AuthError> check_endpoints(const Provider& provider);

// Whether parse_endpoint_url accepts the text.
bool is_endpoint_url(std::string_view text);

}
