#include <zub/auth/passkeys.hpp>

#include <array>
#include <string>

namespace zub::auth {

namespace {

    Task<PasskeyResult> ready(PasskeyResult result) { co_return result; }

    bool non_empty_string(const nlohmann::json& options, std::string_view parent, std::string_view member)
    {
        const nlohmann::json* holder = &options;
        if (!parent.empty()) {
            auto found = options.find(parent);
            if (found == options.end() || !found->is_object())
                return false;
            holder = &*found;
        }
        auto value = holder->find(member);
        return value != holder->end() && value->is_string() && !value->get_ref<const std::string&>().empty();
    }

    // The compact text that would go to an authenticator, which does not exist here.
    PasskeyResult hand_to_authenticator(const nlohmann::json& options)
    {
        try {
            std::string text = options.dump();
            (void)text;
        } catch (const nlohmann::json::exception& error) {
            return Err { AuthError::invalid_request(error.what()) };
        }
        return Err { AuthError::unsupported() };
    }

    PasskeyResult check_creation(const nlohmann::json& options)
    {
        if (!options.is_object())
            return Err { AuthError::invalid_request("the options must be a JSON object") };
        struct Required {
            std::string_view parent;
            std::string_view member;
            std::string_view dotted;
        };
        constexpr std::array<Required, 5> REQUIRED = { {
            { "rp", "id", "rp.id" },
            { "rp", "name", "rp.name" },
            { "user", "id", "user.id" },
            { "user", "name", "user.name" },
            { "", "challenge", "challenge" },
        } };
        for (const Required& required : REQUIRED)
            if (!non_empty_string(options, required.parent, required.member))
                return Err { AuthError::invalid_request(
                    "the creation options need " + std::string(required.dotted)) };
        auto params = options.find("pubKeyCredParams");
        if (params == options.end() || !params->is_array() || params->empty())
            return Err { AuthError::invalid_request("the creation options need pubKeyCredParams") };
        return hand_to_authenticator(options);
    }

    PasskeyResult check_request(const nlohmann::json& options)
    {
        if (!options.is_object())
            return Err { AuthError::invalid_request("the options must be a JSON object") };
        if (!non_empty_string(options, "", "challenge"))
            return Err { AuthError::invalid_request("the request options need a challenge") };
        return hand_to_authenticator(options);
    }

}

Task<PasskeyResult> passkey_creation_options(nlohmann::json options)
{
    return ready(check_creation(options));
}

Task<PasskeyResult> passkey_request_options(nlohmann::json options) { return ready(check_request(options)); }

}
