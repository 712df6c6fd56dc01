#include "step_codec.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "json_text.hpp"
#include "step_fields.hpp"
#include "step_table.hpp"

namespace zub::script {

using namespace fields;
using table::Emit;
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

}

namespace {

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
