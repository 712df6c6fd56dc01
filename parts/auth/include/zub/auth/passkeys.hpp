#pragma once

#include <nlohmann/json.hpp>

#include <zub/auth/error.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/task.hpp>

// The two WebAuthn ceremonies. The options are checked when the operation is called; this
// platform has no passkey authenticator, so options that pass answer Unsupported and options that
// fail answer an invalid request naming the first fault. Awaiting completes at the first poll.
namespace zub::auth {

using PasskeyResult = Result<nlohmann::json, AuthError>;

// Needs rp.id, rp.name, user.id, user.name and challenge as non-empty strings and a non-empty
// pubKeyCredParams array.
Task<PasskeyResult> passkey_creation_options(nlohmann::json options);

// Needs a non-empty string challenge.
Task<PasskeyResult> passkey_request_options(nlohmann::json options);

}
