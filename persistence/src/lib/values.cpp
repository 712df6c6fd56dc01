#include <zub/persistence/values.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <variant>

#include <unicode/uchar.h>

#include <zub/process/utf8.hpp>

namespace zub::persistence {

namespace {

    bool printable(char32_t c)
    {
        if (c == U' ')
            return true;
        switch (u_charType(UChar32(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_UNASSIGNED:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return false;
        default:
            return true;
        }
    }

    Error decode_error(const char* expected, const SqlValue& found)
    {
        return Error { ErrorKind::Decode,
            std::string("expected ") + expected + ", found " + debug_text(found) };
    }

}

std::string quoted_debug_text(std::string_view text)
{
    std::string out = "\"";
    size_t at = 0;
    while (at < text.size()) {
        char32_t c = process::utf8::next(text, at);
        switch (c) {
        case U'"':
            out += "\\\"";
            break;
        case U'\\':
            out += "\\\\";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'\t':
            out += "\\t";
            break;
        case U'\0':
            out += "\\0";
            break;
        default:
            if (printable(c)) {
                process::utf8::append(out, c);
            } else {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "\\u{%x}", unsigned(c));
                out += buffer;
            }
        }
    }
    out += '"';
    return out;
}

std::string real_text(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    double magnitude = std::fabs(value);
    bool exponent = magnitude >= 1e16 || (magnitude != 0 && magnitude < 1e-4);
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
        exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer, end);
    if (exponent) {
        // "1.5e-05" → "1.5e-5", "1e+16" → "1e16"
        size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        std::string power = text.substr(e + 1);
        bool negative = !power.empty() && power[0] == '-';
        if (!power.empty() && (power[0] == '-' || power[0] == '+'))
            power.erase(0, 1);
        while (power.size() > 1 && power[0] == '0')
            power.erase(0, 1);
        return mantissa + "e" + (negative ? "-" : "") + power;
    }
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::string debug_text(const SqlValue& value)
{
    switch (value.kind()) {
    case SqlValue::Kind::Null:
        return "Null";
    case SqlValue::Kind::Int:
        return "Int(" + std::to_string(*value.as_int()) + ")";
    case SqlValue::Kind::Real:
        return "Real(" + real_text(*value.as_real()) + ")";
    case SqlValue::Kind::Text:
        return "Text(" + quoted_debug_text(*value.as_text()) + ")";
    case SqlValue::Kind::Blob: {
        std::string out = "Blob([";
        bool first = true;
        for (uint8_t byte : *value.as_blob()) {
            if (!first)
                out += ", ";
            first = false;
            out += std::to_string(byte);
        }
        return out + "])";
    }
    }
    return "Null";
}

DbResult<int64_t> decode_i64(SqlValue value)
{
    if (const int64_t* v = value.as_int())
        return *v;
    return zub::Err { decode_error("INTEGER", value) };
}

DbResult<uint32_t> decode_u32(SqlValue value)
{
    if (const int64_t* v = value.as_int())
        return uint32_t(uint64_t(*v));
    return zub::Err { decode_error("INTEGER", value) };
}

DbResult<bool> decode_bool(SqlValue value)
{
    if (const int64_t* v = value.as_int())
        return *v != 0;
    return zub::Err { decode_error("INTEGER", value) };
}

DbResult<double> decode_f64(SqlValue value)
{
    if (const int64_t* v = value.as_int())
        return double(*v);
    if (const double* v = value.as_real())
        return *v;
    return zub::Err { decode_error("REAL", value) };
}

DbResult<std::string> decode_text(SqlValue value)
{
    if (const std::string* v = value.as_text())
        return std::string(*v);
    return zub::Err { decode_error("TEXT", value) };
}

DbResult<std::string> text_from_value(const SqlValue& value) { return decode_text(value); }

bool values_equal(std::span<const SqlValue> a, std::span<const SqlValue> b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

SqlValue value_at(std::span<const SqlValue> values, size_t position)
{
    return position < values.size() ? values[position] : SqlValue::null();
}

Values collect_row_values(const Row& row, size_t start, size_t end)
{
    Values out;
    for (size_t i = start; i < end; ++i)
        out.push_back(row.get(i));
    return out;
}

SqlValue key_to_sql_value(model::Key key)
{
    std::optional<model::KeyValue> resolved = key.resolve();
    if (!resolved)
        return SqlValue::null();
    if (const uint64_t* integer = std::get_if<uint64_t>(&*resolved))
        return SqlValue::integer(int64_t(*integer));
    if (const model::Id128* id = std::get_if<model::Id128>(&*resolved)) {
        SqlValue::Blob bytes(16);
        for (int i = 0; i < 8; ++i) {
            bytes[size_t(i)] = uint8_t(id->high >> (56 - 8 * i));
            bytes[size_t(8 + i)] = uint8_t(id->low >> (56 - 8 * i));
        }
        return SqlValue::blob(std::move(bytes));
    }
    if (const model::SharedText* text = std::get_if<model::SharedText>(&*resolved))
        return SqlValue::text(**text);
    return SqlValue::null();
}

Values keys_to_sql_values(std::span<const model::Key> keys)
{
    Values out;
    out.reserve(keys.size());
    for (model::Key key : keys)
        out.push_back(key_to_sql_value(key));
    return out;
}

std::optional<model::Key> key_from_value(const SqlValue& value)
{
    if (const int64_t* v = value.as_int()) {
        if (*v < 0)
            return std::nullopt;
        return model::Key(uint64_t(*v));
    }
    if (const std::string* text = value.as_text())
        return model::Key::intern_text(*text);
    if (const SqlValue::Blob* bytes = value.as_blob()) {
        if (bytes->size() != 16)
            return std::nullopt;
        model::Id128 id;
        for (size_t i = 0; i < 8; ++i) {
            id.high = (id.high << 8) | (*bytes)[i];
            id.low = (id.low << 8) | (*bytes)[8 + i];
        }
        return model::Key::intern(model::KeySource(id));
    }
    return std::nullopt;
}

std::string ForeignKeyViolation::display() const
{
    if (rowid)
        return "foreign key: " + table + " row " + std::to_string(*rowid) + " references missing " + parent;
    return "foreign key: " + table + " row references missing " + parent;
}

}
