#include "records/push_token.hpp"

#include <nlohmann/json.hpp>

namespace vitrello {

std::string write_push_token(const PushToken& token)
{
    nlohmann::ordered_json object;
    object["provider"] = token.provider == PushService::fcm ? "fcm" : "apns";
    object["value"] = token.value;
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}
