#pragma once

// The value forms of step fields: which JSON each form accepts, what it becomes, and the message for
// anything else. One reader per member type; the form chooses the expecting text where one member
// type serves several forms.

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include <zub/script_protocol/memory_size.hpp>
#include <zub/script_protocol/step.hpp>

#include "json_text.hpp"
#include "step_codec.hpp"
#include "step_table.hpp"

namespace zub::script::fields {

using table::Form;

[[noreturn]] inline void fail_type(const Json& value, std::string_view expected, StepDialect dialect)
{
    fail(invalid_type(value, expected, dialect));
}

[[noreturn]] inline void fail_value(std::string found, std::string_view expected)
{
    fail("invalid value: " + found + ", expected " + std::string(expected));
}

[[noreturn]] inline void fail_length(size_t count, std::string_view expected)
{
    fail("invalid length " + std::to_string(count) + ", expected " + std::string(expected));
}

inline std::string_view form_expecting(Form form, StepDialect dialect)
{
    switch (form) {
    case Form::Text:
        return "a string";
    case Form::Flag:
        return "a boolean";
    case Form::Number:
        return "f64";
    case Form::U8:
        return "u8";
    case Form::U32:
        return "u32";
    case Form::U64:
    case Form::MemorySize:
        return "u64";
    case Form::Usize:
        return "usize";
    case Form::Position:
        return dialect == StepDialect::Script ? "u64" : "usize";
    case Form::I64:
        return "i64";
    case Form::Point:
        return "an array of length 2";
    case Form::Points:
    case Form::Texts:
        return "a sequence";
    case Form::Args:
        return "a map";
    case Form::Any:
        return "any valid JSON value";
    case Form::Mode:
    case Form::Shots:
        return "string or map";
    }
    return "";
}

// ---- reading one field value ---------------------------------------------------------------

struct Reading {
    StepDialect dialect;
};

template <class J> void read(std::string& out, J& value, Form form, const Reading& r)
{
    if (!value.is_string())
        fail_type(value, form_expecting(form, r.dialect), r.dialect);
    if constexpr (std::is_const_v<J>)
        out = value.template get_ref<const Json::string_t&>();
    else
        out = std::move(value.template get_ref<Json::string_t&>());
}

template <class J> void read(bool& out, J& value, Form form, const Reading& r)
{
    if (!value.is_boolean())
        fail_type(value, form_expecting(form, r.dialect), r.dialect);
    out = value.template get<bool>();
}

template <class J> void read(double& out, J& value, Form form, const Reading& r)
{
    switch (value.type()) {
    case Json::value_t::number_unsigned:
        out = static_cast<double>(value.template get_ref<const Json::number_unsigned_t&>());
        return;
    case Json::value_t::number_integer:
        out = static_cast<double>(value.template get_ref<const Json::number_integer_t&>());
        return;
    case Json::value_t::number_float:
        out = value.template get_ref<const Json::number_float_t&>();
        return;
    default:
        fail_type(value, form_expecting(form, r.dialect), r.dialect);
    }
}

// An unsigned whole number up to `max`.
template <class J> uint64_t read_unsigned(J& value, uint64_t max, Form form, const Reading& r)
{
    std::string_view expecting = form_expecting(form, r.dialect);
    if (value.type() == Json::value_t::number_unsigned) {
        uint64_t number = value.template get_ref<const Json::number_unsigned_t&>();
        if (number > max)
            fail_value("integer `" + std::to_string(number) + "`", expecting);
        return number;
    }
    if (value.type() == Json::value_t::number_integer) {
        int64_t number = value.template get_ref<const Json::number_integer_t&>();
        if (number < 0 || static_cast<uint64_t>(number) > max)
            fail_value("integer `" + std::to_string(number) + "`", expecting);
        return static_cast<uint64_t>(number);
    }
    fail_type(value, expecting, r.dialect);
}

template <class J> void read(uint8_t& out, J& value, Form form, const Reading& r)
{
    out = static_cast<uint8_t>(read_unsigned(value, std::numeric_limits<uint8_t>::max(), form, r));
}

template <class J> void read(uint32_t& out, J& value, Form form, const Reading& r)
{
    out = static_cast<uint32_t>(read_unsigned(value, std::numeric_limits<uint32_t>::max(), form, r));
}

template <class J> void read(uint64_t& out, J& value, Form form, const Reading& r)
{
    if (form == Form::MemorySize) {
        auto bytes = decode_memory_size(value);
        if (!bytes)
            fail(std::move(bytes).error());
        out = *bytes;
        return;
    }
    out = read_unsigned(value, std::numeric_limits<uint64_t>::max(), form, r);
}

template <class J> void read(int64_t& out, J& value, Form form, const Reading& r)
{
    if (value.type() == Json::value_t::number_integer) {
        out = value.template get_ref<const Json::number_integer_t&>();
        return;
    }
    if (value.type() == Json::value_t::number_unsigned) {
        uint64_t number = value.template get_ref<const Json::number_unsigned_t&>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            fail_value("integer `" + std::to_string(number) + "`", form_expecting(form, r.dialect));
        out = static_cast<int64_t>(number);
        return;
    }
    fail_type(value, form_expecting(form, r.dialect), r.dialect);
}

template <class J> void read(Point& out, J& value, Form, const Reading& r)
{
    if (!value.is_array())
        fail_type(value, "an array of length 2", r.dialect);
    auto& elements = value.template get_ref<const Json::array_t&>();
    double coordinates[2] {};
    for (size_t i = 0; i < 2; ++i) {
        if (i >= elements.size())
            fail_length(i, "an array of length 2");
        read(coordinates[i], elements[i], Form::Number, r);
    }
    if (elements.size() > 2)
        fail_length(elements.size(), "2 elements in sequence");
    out = { coordinates[0], coordinates[1] };
}

template <class J, class T> void read(std::vector<T>& out, J& value, Form form, const Reading& r)
{
    if (!value.is_array())
        fail_type(value, form_expecting(form, r.dialect), r.dialect);
    using Elements = std::conditional_t<std::is_const_v<J>, const Json::array_t, Json::array_t>;
    auto& elements = value.template get_ref<Elements&>();
    out.clear();
    out.reserve(elements.size());
    for (auto& element : elements)
        read(out.emplace_back(), element, std::is_same_v<T, Point> ? Form::Point : Form::Text, r);
}

template <class J> void read(StepArgs& out, J& value, Form form, const Reading& r)
{
    if (!value.is_object())
        fail_type(value, form_expecting(form, r.dialect), r.dialect);
    if constexpr (std::is_const_v<J>)
        out = value.template get_ref<const Json::object_t&>();
    else
        out = std::move(value.template get_ref<Json::object_t&>());
}

template <class J> void read(Json& out, J& value, Form, const Reading&)
{
    if constexpr (std::is_const_v<J>)
        out = value;
    else
        out = std::move(value);
}

// A choice given as its name, or as a map with the name as its single key and null or an empty
// map as the value.
template <class E, class J, size_t N>
void read_choice(E& out, J& value, const std::array<std::string_view, N>& names, std::string_view expected,
    const Reading& r)
{
    const Json* name = &value;
    const Json* unit = nullptr;
    Json key;
    if (value.is_object()) {
        auto& members = value.template get_ref<const Json::object_t&>();
        if (members.size() != 1)
            fail_value("map", "map with a single key");
        key = members.begin()->first;
        name = &key;
        unit = &members.begin()->second;
    } else if (!value.is_string()) {
        fail_type(value, "string or map", r.dialect);
    }
    const auto& text = name->template get_ref<const Json::string_t&>();
    auto found = std::find(names.begin(), names.end(), text);
    if (found == names.end())
        fail("unknown variant `" + text + "`, expected " + std::string(expected));
    if (unit && !unit->is_null() && !(unit->is_object() && unit->empty()))
        fail_type(*unit, "unit", r.dialect);
    out = static_cast<E>(found - names.begin());
}

inline constexpr std::array<std::string_view, 2> MODE_NAMES { "native", "scripted" };
inline constexpr std::array<std::string_view, 3> SHOT_NAMES { "never", "on-failure", "always" };

template <class J> void read(PresentationMode& out, J& value, Form, const Reading& r)
{
    read_choice(out, value, MODE_NAMES, "`native` or `scripted`", r);
}

template <class J> void read(ShotPolicy& out, J& value, Form, const Reading& r)
{
    read_choice(out, value, SHOT_NAMES, "one of `never`, `on-failure`, `always`", r);
}

template <class J, class T> void read(std::optional<T>& out, J& value, Form form, const Reading& r)
{
    if (value.is_null()) {
        out.reset();
        return;
    }
    read(out.emplace(), value, form, r);
}

}
