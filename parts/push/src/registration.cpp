#include <zub/push/registration.hpp>

#include <zub/auth/record_reader.hpp>

namespace zub::push {

namespace {

    using auth::MemberKind;
    using auth::MemberShape;
    using auth::RecordShape;

    constexpr MemberShape REGISTRATION_MEMBERS[] = {
        { "id", MemberKind::String },
        { "credential", MemberKind::String },
    };

    const RecordShape REGISTRATION_SHAPE {
        "struct Registration",
        "struct Registration with 2 elements",
        REGISTRATION_MEMBERS,
        [](void* record, size_t index) -> void* {
            auto* registration = static_cast<Registration*>(record);
            return index == 0 ? &registration->id : &registration->credential;
        },
    };

    std::string describe(const nlohmann::json& value)
    {
        switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case nlohmann::json::value_t::string:
            return "string " + value.dump();
        case nlohmann::json::value_t::object:
            return "map";
        default:
            return "sequence";
        }
    }

    Result<std::string, std::string> text_member(const nlohmann::json& value)
    {
        if (!value.is_string())
            return Err { "invalid type: " + describe(value) + ", expected a string" };
        return value.get<std::string>();
    }

}

std::string write_registration(const Registration& registration)
{
    nlohmann::ordered_json object;
    object["id"] = registration.id;
    object["credential"] = registration.credential;
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<Registration, std::string> read_registration(std::string_view text)
{
    Registration registration;
    if (auto read = auth::read_record(text, REGISTRATION_SHAPE, &registration); read.is_err())
        return Err { read.error() };
    return registration;
}

Result<Registration, std::string> registration_from_value(const nlohmann::json& value)
{
    Registration registration;
    if (value.is_object()) {
        const char* keys[] = { "id", "credential" };
        std::string* slots[] = { &registration.id, &registration.credential };
        for (size_t i = 0; i < 2; ++i) {
            auto found = value.find(keys[i]);
            if (found == value.end())
                return Err { std::string("missing field `") + keys[i] + "`" };
            auto text = text_member(*found);
            if (text.is_err())
                return Err { text.error() };
            *slots[i] = std::move(*text);
        }
        return registration;
    }
    if (value.is_array()) {
        if (value.size() != 2)
            return Err { "invalid length " + std::to_string(value.size())
                + (value.size() < 2 ? ", expected struct Registration with 2 elements"
                                    : ", expected fewer elements in array") };
        auto id = text_member(value[0]);
        if (id.is_err())
            return Err { id.error() };
        auto credential = text_member(value[1]);
        if (credential.is_err())
            return Err { credential.error() };
        return Registration { std::move(*id), std::move(*credential) };
    }
    return Err { "invalid type: " + describe(value) + ", expected struct Registration" };
}

}
