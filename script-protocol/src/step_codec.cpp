#include "step_codec.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include <zub/script_protocol/memory_size.hpp>

#include "json_text.hpp"
#include "step_table.hpp"

namespace zub::script {

using table::Emit;
using table::Form;
using table::Need;
using table::VERB;

namespace {

    template <size_t I> using Alternative = std::variant_alternative_t<I, Step::Variant>;

    // ---- compile-time checks of the table -----------------------------------------------------

    // Counts the members of an aggregate by trying to initialise it with ever more arguments.
    struct AnyMember {
        template <class T> operator T() const;
    };
    template <class T, class... A> constexpr size_t member_count()
    {
        if constexpr (requires { T { A {}..., AnyMember {} }; })
            return member_count<T, A..., AnyMember>();
        else
            return sizeof...(A);
    }

    template <class V> constexpr bool verb_is_consistent()
    {
        constexpr auto& spec = VERB<V>;
        return []<size_t... I>(std::index_sequence<I...>)
        {
            bool fits = true;
            bool required_may_follow = true;
            [[maybe_unused]] auto check = [&](const auto& field) {
                using M = typename std::decay_t<decltype(field)>::Member;
                fits = fits && table::form_fits<M>(field.form);
                if (table::is_optional<M>::value && field.need == Need::Required)
                    fits = false;
                if (field.emit == Emit::WhenTrue && !std::is_same_v<M, bool>)
                    fits = false;
                if (field.emit == Emit::WhenPresent && !table::is_optional<M>::value)
                    fits = false;
                // Required fields come first, so that a short positional form is never missing a
                // required field after one that may be left out.
                if (field.need == Need::Required && !required_may_follow)
                    fits = false;
                if (field.need == Need::Defaulted)
                    required_may_follow = false;
            };
            (check(std::get<I>(spec.fields)), ...);
            return fits;
        }
        (std::make_index_sequence<spec.FIELD_COUNT> {});
    }

    template <size_t... I> constexpr bool table_is_consistent(std::index_sequence<I...>)
    {
        return ((verb_is_consistent<Alternative<I>>()
                    && member_count<Alternative<I>>() == VERB<Alternative<I>>.FIELD_COUNT)
            && ...);
    }
    static_assert(table_is_consistent(std::make_index_sequence<Step::VERB_COUNT> {}),
        "the step table and the step structs disagree");

    // ---- verb names ----------------------------------------------------------------------------

    template <size_t... I> constexpr auto verb_names(std::index_sequence<I...>)
    {
        return std::array<std::string_view, sizeof...(I)> { VERB<Alternative<I>>.name... };
    }
    constexpr auto VERB_NAMES = verb_names(std::make_index_sequence<Step::VERB_COUNT> {});

    struct NamedVerb {
        std::string_view name;
        size_t index;
    };
    constexpr auto VERBS_BY_NAME = [] {
        std::array<NamedVerb, Step::VERB_COUNT> sorted {};
        for (size_t i = 0; i < Step::VERB_COUNT; ++i)
            sorted[i] = { VERB_NAMES[i], i };
        std::sort(sorted.begin(), sorted.end(), [](NamedVerb a, NamedVerb b) { return a.name < b.name; });
        return sorted;
    }();
    static_assert(std::adjacent_find(VERBS_BY_NAME.begin(), VERBS_BY_NAME.end(),
                      [](NamedVerb a, NamedVerb b) { return a.name == b.name; })
            == VERBS_BY_NAME.end(),
        "two verbs share a name");

    // "tap" → "Tap", "a11y_audit" → "A11yAudit": the alternative's name in the length texts.
    std::string alternative_name(std::string_view verb)
    {
        std::string name;
        bool upper = true;
        for (char c : verb) {
            if (c == '_') {
                upper = true;
                continue;
            }
            name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            upper = false;
        }
        return name;
    }

    std::string elements(size_t count, std::string_view what)
    {
        return std::to_string(count) + (count == 1 ? " element" : " elements") + std::string(what);
    }

    // ---- messages ------------------------------------------------------------------------------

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

namespace {

    [[noreturn]] void fail_type(const Json& value, std::string_view expected, StepDialect dialect)
    {
        fail(invalid_type(value, expected, dialect));
    }

    [[noreturn]] void fail_value(std::string found, std::string_view expected)
    {
        fail("invalid value: " + found + ", expected " + std::string(expected));
    }

    [[noreturn]] void fail_length(size_t count, std::string_view expected)
    {
        fail("invalid length " + std::to_string(count) + ", expected " + std::string(expected));
    }

    std::string_view form_expecting(Form form, StepDialect dialect)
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
    void read_choice(E& out, J& value, const std::array<std::string_view, N>& names,
        std::string_view expected, const Reading& r)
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

    constexpr std::array<std::string_view, 2> MODE_NAMES { "native", "scripted" };
    constexpr std::array<std::string_view, 3> SHOT_NAMES { "never", "on-failure", "always" };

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

    // ---- reading a variant's fields ------------------------------------------------------------

    template <class J> struct HeldMember {
        std::string_view key;
        J* value;
    };

    // The rest of a step once its verb is known: the other members of the object, in the order
    // they arrived, or the elements after the verb.
    template <class J> struct Body {
        bool is_object;
        std::span<const HeldMember<J>> members;
        std::span<J> elements;
    };

    template <class Tuple, class F> void with_field(const Tuple& fields, size_t index, F&& action)
    {
        std::apply(
            [&](const auto&... field) {
                size_t at = 0;
                ((at++ == index ? (action(field), 0) : 0), ...);
            },
            fields);
    }

    template <class V> constexpr auto field_names()
    {
        return std::apply(
            [](const auto&... field) {
                return std::array<std::string_view, sizeof...(field)> { field.name... };
            },
            VERB<V>.fields);
    }
    template <class V> constexpr auto field_needs()
    {
        return std::apply(
            [](const auto&... field) { return std::array<Need, sizeof...(field)> { field.need... }; },
            VERB<V>.fields);
    }

    template <class V, class J> Step decode_alternative(const Body<J>& body, const Reading& r)
    {
        constexpr auto& spec = VERB<V>;
        constexpr size_t count = spec.FIELD_COUNT;
        static constexpr auto names = field_names<V>();
        static constexpr auto needs = field_needs<V>();
        V decoded {};
        auto read_field = [&](size_t index, J& value) {
            with_field(spec.fields, index,
                [&](const auto& field) { read(decoded.*(field.member), value, field.form, r); });
        };
        if (body.is_object) {
            std::array<bool, count> seen {};
            for (const auto& member : body.members) {
                size_t index = 0;
                while (index < count && names[index] != member.key)
                    ++index;
                if (index == count)
                    continue;
                if (seen[index])
                    fail("duplicate field `" + std::string(member.key) + "`");
                seen[index] = true;
                read_field(index, *member.value);
            }
            for (size_t i = 0; i < count; ++i)
                if (!seen[i] && needs[i] == Need::Required)
                    fail("missing field `" + std::string(names[i]) + "`");
        } else {
            size_t given = body.elements.size();
            for (size_t i = 0; i < count; ++i) {
                if (i < given)
                    read_field(i, body.elements[i]);
                else if (needs[i] == Need::Required)
                    fail_length(i,
                        "struct variant Step::" + alternative_name(spec.name) + " with "
                            + elements(count, ""));
            }
            if (given > count)
                fail_length(given, elements(count, " in sequence"));
        }
        return Step { std::move(decoded) };
    }

    template <class J> using Decoder = Step (*)(const Body<J>&, const Reading&);

    template <class J, size_t... I> constexpr auto decoders(std::index_sequence<I...>)
    {
        return std::array<Decoder<J>, sizeof...(I)> { &decode_alternative<Alternative<I>, J>... };
    }
    template <class J> constexpr auto DECODERS = decoders<J>(std::make_index_sequence<Step::VERB_COUNT> {});

    size_t verb_index(const Json& name, StepDialect dialect)
    {
        if (!name.is_string())
            fail_type(name, "variant identifier", dialect);
        auto index = Step::variant_from_name(name.get_ref<const Json::string_t&>());
        if (!index)
            fail(std::move(index).error());
        return *index;
    }

    size_t verb_index(JsonText& text)
    {
        if (text.skip_space() != '"')
            fail_type(text.read_for_description(), "variant identifier", StepDialect::Wire);
        auto index = Step::variant_from_name(text.read_string());
        if (!index)
            fail(std::move(index).error());
        return *index;
    }

    // ---- encoding ------------------------------------------------------------------------------

    Json encode(const std::string& value) { return Json(value); }
    Json encode(bool value) { return Json(value); }
    Json encode(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }
    Json encode(uint8_t value) { return Json(static_cast<uint64_t>(value)); }
    Json encode(uint32_t value) { return Json(static_cast<uint64_t>(value)); }
    Json encode(uint64_t value) { return Json(value); }
    Json encode(int64_t value) { return Json(value); }
    Json encode(const Point& value) { return Json::array({ encode(value.x), encode(value.y) }); }
    Json encode(const StepArgs& value) { return Json(value); }
    Json encode(const Json& value) { return value; }
    Json encode(PresentationMode value) { return Json(MODE_NAMES[static_cast<size_t>(value)]); }
    Json encode(ShotPolicy value) { return Json(SHOT_NAMES[static_cast<size_t>(value)]); }
    template <class T> Json encode(const std::vector<T>& values)
    {
        Json array = Json::array();
        auto& elements = array.get_ref<Json::array_t&>();
        elements.reserve(values.size());
        for (const auto& value : values)
            elements.push_back(encode(value));
        return array;
    }
    template <class T> Json encode(const std::optional<T>& value)
    {
        return value ? encode(*value) : Json(nullptr);
    }

}

// ---- Step -------------------------------------------------------------------------------------

std::string_view Step::verb_name(size_t index) { return VERB_NAMES.at(index); }

zub::Result<size_t, std::string> Step::variant_from_name(std::string_view name)
{
    auto found = std::lower_bound(VERBS_BY_NAME.begin(), VERBS_BY_NAME.end(), name,
        [](const NamedVerb& verb, std::string_view wanted) { return verb.name < wanted; });
    if (found != VERBS_BY_NAME.end() && found->name == name)
        return found->index;
    static const std::string expected = [] {
        std::string list = "one of ";
        for (size_t i = 0; i < VERB_NAMES.size(); ++i) {
            list += i ? ", `" : "`";
            list += VERB_NAMES[i];
            list += '`';
        }
        return list;
    }();
    return zub::Err { "unknown variant `" + std::string(name) + "`, expected " + expected };
}

Json Step::serialize() const
{
    return std::visit(
        [](const auto& alternative) {
            using V = std::decay_t<decltype(alternative)>;
            Json object = Json::object();
            auto& members = object.get_ref<Json::object_t&>();
            members.emplace("op", VERB<V>.name);
            std::apply(
                [&](const auto&... field) {
                    [[maybe_unused]] auto add = [&](const auto& f) {
                        const auto& value = alternative.*(f.member);
                        using M = std::decay_t<decltype(value)>;
                        if constexpr (std::is_same_v<M, bool>) {
                            if (f.emit == Emit::WhenTrue && !value)
                                return;
                        }
                        if constexpr (table::is_optional<M>::value) {
                            if (f.emit == Emit::WhenPresent && !value)
                                return;
                        }
                        members.emplace(f.name, encode(value));
                    };
                    (add(field), ...);
                },
                VERB<V>.fields);
            return object;
        },
        value);
}

std::vector<std::string> Step::element_ids() const
{
    std::vector<std::string> ids;
    std::visit(
        [&](const auto& alternative) {
            using V = std::decay_t<decltype(alternative)>;
            for (std::string_view wanted : { "id", "relative_to", "item_id" }) {
                std::apply(
                    [&](const auto&... field) {
                        [[maybe_unused]] auto take = [&](const auto& f) {
                            if (f.name != wanted)
                                return;
                            const auto& value = alternative.*(f.member);
                            using M = std::decay_t<decltype(value)>;
                            if constexpr (std::is_same_v<M, std::string>)
                                ids.push_back(value);
                            else if constexpr (std::is_same_v<M, std::optional<std::string>>) {
                                if (value)
                                    ids.push_back(*value);
                            }
                        };
                        (take(field), ...);
                    },
                    VERB<V>.fields);
            }
            if constexpr (std::is_same_v<V, Step::Toolbar>)
                ids.push_back(alternative.item);
        },
        value);
    return ids;
}

// ---- decoding roads ---------------------------------------------------------------------------

Step decode_step_value(const Json& value, StepDialect dialect)
{
    Reading reading { dialect };
    if (value.is_object()) {
        const auto& object = value.get_ref<const Json::object_t&>();
        std::vector<HeldMember<const Json>> held;
        held.reserve(object.size());
        std::optional<size_t> index;
        for (const auto& [key, member] : object) {
            if (key == "op")
                index = verb_index(member, dialect);
            else
                held.push_back({ key, &member });
        }
        if (!index)
            fail("missing field `op`");
        return DECODERS<const Json>[*index](Body<const Json> { true, held, {} }, reading);
    }
    if (value.is_array()) {
        const auto& elements = value.get_ref<const Json::array_t&>();
        if (elements.empty())
            fail("missing field `op`");
        size_t index = verb_index(elements.front(), dialect);
        return DECODERS<const Json>[index](
            Body<const Json> { false, {}, std::span<const Json>(elements).subspan(1) }, reading);
    }
    fail_type(value, "internally tagged enum Step", dialect);
}

Step decode_step_text(JsonText& text)
{
    Reading reading { StepDialect::Wire };
    int c = text.skip_space();
    if (c == '{') {
        text.enter();
        text.advance();
        struct Owned {
            std::string key;
            Json value;
        };
        std::vector<Owned> owned;
        owned.reserve(8);
        std::optional<size_t> index;
        if (text.skip_space() == '}') {
            text.advance();
        } else {
            do {
                std::string key = text.read_key();
                if (key == "op") {
                    if (index)
                        text.fail_here("duplicate field `op`");
                    text.expect_colon();
                    index = verb_index(text);
                } else {
                    text.expect_colon();
                    owned.push_back({ std::move(key), text.read_value() });
                }
            } while (text.next_member('}'));
        }
        text.leave();
        if (!index)
            fail("missing field `op`");
        std::vector<HeldMember<Json>> held;
        held.reserve(owned.size());
        for (auto& member : owned)
            held.push_back({ member.key, &member.value });
        return DECODERS<Json>[*index](Body<Json> { true, held, {} }, reading);
    }
    if (c == '[') {
        text.enter();
        text.advance();
        int next = text.skip_space();
        if (next == ']') {
            text.advance();
            fail("missing field `op`");
        }
        if (next == -1)
            text.fail_ahead("EOF while parsing a list");
        size_t index = verb_index(text);
        std::vector<Json> elements;
        while (text.next_member(']'))
            elements.push_back(text.read_value());
        text.leave();
        return DECODERS<Json>[index](Body<Json> { false, {}, elements }, reading);
    }
    if (c == -1)
        text.fail_ahead("EOF while parsing a value");
    fail_type(text.read_for_description(), "internally tagged enum Step", StepDialect::Wire);
}

zub::Result<Step, std::string> decode_step(std::string_view json_text)
{
    JsonText text(json_text);
    try {
        Step step = decode_step_text(text);
        if (text.skip_space() != -1)
            text.fail_ahead("trailing characters");
        return step;
    } catch (DecodeFailure& failure) {
        return zub::Err { failure.positioned ? std::move(failure.message) : text.here(failure.message) };
    }
}

zub::Result<Step, std::string> decode_step_from_value(const Json& value, StepDialect dialect)
{
    try {
        return decode_step_value(value, dialect);
    } catch (DecodeFailure& failure) {
        return zub::Err { std::move(failure.message) };
    }
}

}
