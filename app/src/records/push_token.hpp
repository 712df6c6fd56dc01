#pragma once

#include <cstdint>
#include <string>

namespace vitrello {

enum class PushService : uint8_t { apns = 0, fcm = 1 };

// The token the platform's push service gave the device, with the service it belongs to. The push
// page only writes it, to tell whether the token changed since its last registration.
struct PushToken {
    PushService provider { PushService::apns };
    std::string value;
};

// {"provider":"apns"|"fcm","value":…}, compact; a value that is not UTF-8 is written with U+FFFD.
std::string write_push_token(const PushToken& token);

}
