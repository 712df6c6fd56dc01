#include "step_codec.hpp"

#include <cmath>

namespace zub::script {

namespace {

    void append_debug_text(std::string_view text, std::string& out)
    {
        static constexpr char HEX[] = "0123456789abcdef";
        auto escape_code = [&](unsigned code) {
            out += "\\u{";
            bool started = false;
            for (int shift = 20; shift >= 0; shift -= 4) {
                unsigned digit = (code >> shift) & 0xF;
                if (digit != 0 || started || shift == 0) {
                    out += HEX[digit];
                    started = true;
                }
            }
            out += '}';
        };
        for (size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\0':
                out += "\\0";
                continue;
            default:
                break;
            }
            if (c < 0x20 || c == 0x7F) {
                escape_code(c);
            } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0
                && static_cast<unsigned char>(text[i + 1]) >= 0x80) {
                escape_code(static_cast<unsigned char>(text[i + 1])); // a C1 control character
                ++i;
            } else {
                out += static_cast<char>(c);
            }
        }
    }

}

std::string describe_value(const Json& value, StepDialect dialect)
{
    std::string out;
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return dialect == StepDialect::Script ? "unit value" : "null";
    case Json::value_t::boolean:
        return value.get_ref<const Json::boolean_t&>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get_ref<const Json::number_unsigned_t&>()) + "`";
    case Json::value_t::number_integer:
        return "integer `" + std::to_string(value.get_ref<const Json::number_integer_t&>()) + "`";
    case Json::value_t::number_float: {
        double number = value.get_ref<const Json::number_float_t&>();
        out = "floating point `";
        if (std::isnan(number))
            out += "NaN";
        else if (std::isinf(number))
            out += number < 0 ? "-inf" : "inf";
        else if (dialect == StepDialect::Script)
            write_plain_number(number, out);
        else
            write_json_number(number, out);
        out += '`';
        return out;
    }
    case Json::value_t::string:
        out = "string \"";
        append_debug_text(value.get_ref<const Json::string_t&>(), out);
        out += '"';
        return out;
    case Json::value_t::array:
        return "sequence";
    case Json::value_t::object:
        return "map";
    case Json::value_t::binary:
        return "byte array";
    }
    return "null";
}

std::string invalid_type(const Json& value, std::string_view expected, StepDialect dialect)
{
    std::string message = "invalid type: " + describe_value(value, dialect) + ", expected ";
    message += expected;
    return message;
}

}
