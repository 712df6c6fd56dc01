#include <zub/script_protocol/script_document.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <set>
#include <sstream>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <zub/process/utf8.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::script {

namespace {

    // A document nests at most this deep; scripts need a handful of levels.
    constexpr int MAX_NESTING = 256;
    // YAML aliases may repeat a value without repeating its text; a document may hold no more
    // values, aliases expanded, than a few per byte of its text.
    size_t value_budget(size_t text_size) { return 4 * text_size + 256; }

    constexpr std::string_view CORE_TAG = "tag:yaml.org,2002:";
    constexpr double TWO_TO_64 = 18446744073709551616.0;

    bool all_of(std::string_view s, size_t from, bool (*accept)(char))
    {
        if (from >= s.size())
            return false;
        for (size_t i = from; i < s.size(); ++i)
            if (!accept(s[i]))
                return false;
        return true;
    }
    bool is_digit(char c) { return c >= '0' && c <= '9'; }
    bool is_octal(char c) { return c >= '0' && c <= '7'; }
    bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    // [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
    bool is_float_text(std::string_view s)
    {
        size_t i = 0;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        size_t digits = 0;
        while (i < s.size() && is_digit(s[i]))
            ++i, ++digits;
        if (i < s.size() && s[i] == '.') {
            ++i;
            size_t fraction = 0;
            while (i < s.size() && is_digit(s[i]))
                ++i, ++fraction;
            if (digits == 0 && fraction == 0)
                return false;
        } else if (digits == 0) {
            return false;
        }
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < s.size() && (s[i] == '-' || s[i] == '+'))
                ++i;
            if (!all_of(s.substr(0, s.size()), i, is_digit))
                return false;
            return true;
        }
        return i == s.size();
    }

    std::optional<uint64_t> parse_unsigned(std::string_view digits, int base)
    {
        std::string text(digits);
        errno = 0;
        char* end = nullptr;
        unsigned long long value = std::strtoull(text.c_str(), &end, base);
        if (errno == ERANGE || end != text.c_str() + text.size())
            return std::nullopt;
        return uint64_t(value);
    }

    double parse_double(std::string_view s)
    {
        std::string text(s);
        return std::strtod(text.c_str(), nullptr);
    }

    // A plain (unquoted, untagged) scalar under the YAML 1.2 core schema: null, a boolean, an
    // integer (decimal, 0o octal, 0x hexadecimal), a floating-point number (.inf and .nan
    // included) or else a text.
    Json resolve_plain(const std::string& s)
    {
        if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL")
            return nullptr;
        if (s == "true" || s == "True" || s == "TRUE")
            return true;
        if (s == "false" || s == "False" || s == "FALSE")
            return false;
        std::string_view v(s);
        if (v.size() > 2 && v[0] == '0' && v[1] == 'o' && all_of(v, 2, is_octal)) {
            if (auto n = parse_unsigned(v.substr(2), 8))
                return *n;
            return s;
        }
        if (v.size() > 2 && v[0] == '0' && v[1] == 'x' && all_of(v, 2, is_hex)) {
            if (auto n = parse_unsigned(v.substr(2), 16))
                return *n;
            return s;
        }
        size_t sign = (v[0] == '-' || v[0] == '+') ? 1 : 0;
        if (all_of(v, sign, is_digit)) {
            if (v[0] == '-') {
                std::optional<uint64_t> magnitude = parse_unsigned(v.substr(1), 10);
                if (magnitude && *magnitude <= uint64_t(1) << 63)
                    return *magnitude == uint64_t(1) << 63 ? INT64_MIN : -int64_t(*magnitude);
                return parse_double(v);
            }
            if (auto n = parse_unsigned(v.substr(sign), 10))
                return *n;
            return parse_double(v);
        }
        std::string_view unsigned_part = v.substr(sign);
        if (unsigned_part == ".inf" || unsigned_part == ".Inf" || unsigned_part == ".INF")
            return v[0] == '-' ? -INFINITY : INFINITY;
        if (v == ".nan" || v == ".NaN" || v == ".NAN")
            return NAN;
        if (is_float_text(v))
            return parse_double(v);
        return s;
    }

    bool known_core_tag(const std::string& tag)
    {
        if (tag.compare(0, CORE_TAG.size(), CORE_TAG) != 0)
            return false;
        std::string_view kind = std::string_view(tag).substr(CORE_TAG.size());
        return kind == "str" || kind == "int" || kind == "float" || kind == "bool" || kind == "null"
            || kind == "seq" || kind == "map";
    }

    bool untagged(const std::string& tag) { return tag.empty() || tag == "?" || tag == "!"; }

    // yaml-cpp reads the escapes "\N" and "\_" of a double-quoted scalar as the single bytes 0x85
    // and 0xA0 instead of U+0085 and U+00A0 in UTF-8. The text around them is UTF-8 (the document
    // was checked), so a byte that starts no valid sequence is one of those two and becomes its
    // character; anything else stays as it is.
    std::string repair_escapes(const std::string& text)
    {
        if (zub::process::utf8::is_valid(text))
            return text;
        std::string out;
        out.reserve(text.size() + 8);
        size_t at = 0;
        while (at < text.size()) {
            auto byte = uint8_t(text[at]);
            size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
            if (length > 0 && at + length <= text.size()
                && zub::process::utf8::is_valid(std::string_view(text).substr(at, length))) {
                out.append(text, at, length);
                at += length;
                continue;
            }
            if (byte == 0x85 || byte == 0xA0)
                zub::process::utf8::append(out, char32_t(byte));
            else
                out.push_back(char(byte));
            ++at;
        }
        return out;
    }

    // The walk from the YAML value to its JSON value. Non-finite numbers are noted wherever they
    // stand (keys and tagged values included) and win over every conversion fault, which is only
    // noted too, so that the one walk finds both in the reader's order.
    struct Converter {
        size_t budget { 0 };
        bool non_finite { false };
        std::optional<std::string> fault;
        bool over_budget { false };

        void note(std::string message)
        {
            if (!fault)
                fault = std::move(message);
        }

        Json number_checked(Json value)
        {
            if (value.is_number_float() && !std::isfinite(value.get<double>()))
                non_finite = true;
            return value;
        }

        // A scalar's value under its tag: the core tags ask for their kind; others keep the
        // plain reading.
        Json scalar(const YAML::Node& node)
        {
            const std::string& tag = node.Tag();
            std::string text = repair_escapes(node.Scalar());
            if (!zub::process::utf8::is_valid(text) || !zub::process::utf8::is_valid(tag)) {
                note("script is not UTF-8 text");
                return nullptr;
            }
            if (tag == "!")
                return text;
            if (tag.empty() || tag == "?")
                return number_checked(resolve_plain(text));
            if (tag.compare(0, CORE_TAG.size(), CORE_TAG) == 0) {
                std::string_view kind = std::string_view(tag).substr(CORE_TAG.size());
                if (kind == "str")
                    return text;
                Json value = number_checked(resolve_plain(text));
                bool fits = (kind == "null" && value.is_null()) || (kind == "bool" && value.is_boolean())
                    || (kind == "int" && value.is_number_integer()) || (kind == "float" && value.is_number());
                if (fits)
                    return kind == "float" ? Json(value.get<double>()) : value;
                if (kind == "null" || kind == "bool" || kind == "int" || kind == "float") {
                    note("the value " + text + " is not a !!" + std::string(kind));
                    return nullptr;
                }
            }
            return number_checked(resolve_plain(text));
        }

        Json convert(const YAML::Node& node, int depth)
        {
            if (over_budget)
                return nullptr;
            if (budget == 0) {
                over_budget = true;
                return nullptr;
            }
            --budget;
            if (depth > MAX_NESTING) {
                note("script nests deeper than " + std::to_string(MAX_NESTING) + " levels");
                return nullptr;
            }
            const std::string& tag = node.Tag();
            if (!zub::process::utf8::is_valid(tag)) // a tag's %-escapes may spell any bytes
                note("script is not UTF-8 text");
            Json value;
            bool collection_tag_ok = true;
            switch (node.Type()) {
            case YAML::NodeType::Undefined:
            case YAML::NodeType::Null:
                value = nullptr;
                break;
            case YAML::NodeType::Scalar:
                value = scalar(node);
                if (untagged(tag) || known_core_tag(tag))
                    return value;
                return tagged(tag, std::move(value));
            case YAML::NodeType::Sequence:
                value = Json::array();
                for (const YAML::Node& item : node)
                    value.push_back(convert(item, depth + 1));
                collection_tag_ok = tag != std::string(CORE_TAG) + "map";
                break;
            case YAML::NodeType::Map:
                value = Json::object();
                for (const auto& member : node) {
                    std::optional<std::string> key = map_key(member.first, depth + 1);
                    Json item = convert(member.second, depth + 1);
                    if (!key)
                        continue;
                    if (value.contains(*key))
                        note("the mapping key `" + *key + "` stands twice");
                    else
                        value.emplace(std::move(*key), std::move(item));
                }
                collection_tag_ok = tag != std::string(CORE_TAG) + "seq";
                break;
            }
            if (untagged(tag) || tag == std::string(CORE_TAG) + "seq" || tag == std::string(CORE_TAG) + "map"
                || tag == std::string(CORE_TAG) + "null") {
                if (!collection_tag_ok)
                    note("a YAML value carries a tag of another kind (" + tag + ")");
                return value;
            }
            return tagged(tag, std::move(value));
        }

        static Json tagged(const std::string& tag, Json value)
        {
            Json object = Json::object();
            object.emplace(tag[0] == '!' ? tag : "!" + tag, std::move(value));
            return object;
        }

        // A key that is a text stays; a boolean or a number becomes its printed form; anything
        // else has no JSON form.
        std::optional<std::string> map_key(const YAML::Node& node, int depth)
        {
            const std::string& tag = node.Tag();
            if (node.IsScalar() && (untagged(tag) || tag.compare(0, CORE_TAG.size(), CORE_TAG) == 0)) {
                Json value = scalar(node);
                if (value.is_string())
                    return value.get<std::string>();
                if (value.is_boolean())
                    return value.get<bool>() ? "true" : "false";
                if (value.is_number_float()) {
                    std::string out;
                    if (std::isfinite(value.get<double>()))
                        write_json_number(value.get<double>(), out);
                    return out;
                }
                if (value.is_number_unsigned())
                    return std::to_string(value.get<uint64_t>());
                if (value.is_number_integer())
                    return std::to_string(value.get<int64_t>());
            } else {
                // Looked through anyway, for a non-finite number inside.
                convert(node, depth);
            }
            note("a mapping key must be a text, a boolean or a number");
            return std::nullopt;
        }
    };

    std::string compact(const Json& value)
    {
        std::string out;
        if (!write_json(value, out).is_ok())
            out = "?";
        return out;
    }

    Json step_to_json(const Step& step)
    {
        Json value = step.serialize();
        if (!value.is_object())
            zub::panic("internal error: entered unreachable code: internally tagged step is an object");
        return value;
    }

    // An entry's verb and params to the step object handed to the decoder.
    zub::Result<Json, std::string> parse_script_step(const std::string& verb, const Json& params)
    {
        Json object = Json::object();
        if (params.is_object()) {
            if (params.contains("op"))
                return zub::Err { "step " + verb + ": params cannot override `op`" };
            object = params;
        } else if (params.is_null()) {
        } else if (verb == "pause" && params.is_number()) {
            object["secs"] = params;
        } else if (verb == "resize" && params.is_string() && params.get<std::string>() == "auto") {
            object["restore"] = true;
        } else if (verb == "screenshot" && params.is_string()) {
            object["name"] = params;
        } else {
            return zub::Err { "step " + verb + ": unsupported params " + compact(params) };
        }
        object["op"] = verb;
        return object;
    }

    bool representable_duration(double secs) { return std::isfinite(secs) && secs >= 0 && secs < TWO_TO_64; }

    zub::Result<ScriptStep, std::string> parse_flow_entry(const Json& element)
    {
        auto member = element.begin();
        const std::string& key = member.key();
        const Json& params = member.value();
        Json object;
        if (key == "op") {
            object = element;
        } else {
            auto built = parse_script_step(key, params);
            if (!built.is_ok())
                return zub::Err { built.error() };
            object = std::move(built.value());
        }
        auto decoded = decode_step_from_value(object, StepDialect::Script);
        if (!decoded.is_ok())
            return zub::Err { decoded.error() };
        Step step = std::move(decoded.value());
        std::optional<double> duration;
        if (const auto* pause = step.get_if<Step::Pause>())
            duration = pause->secs;
        else if (const auto* expect = step.get_if<Step::ExpectExit>())
            duration = expect->within;
        if (duration && !representable_duration(*duration))
            return zub::Err { std::string(step.verb_name())
                + ": duration must be finite, non-negative and representable" };
        for (const char* list : { "skip_on", "only_on" }) {
            auto it = object.find(list);
            if (it == object.end())
                continue;
            bool texts = it->is_array();
            if (texts)
                for (const Json& item : *it)
                    texts = texts && item.is_string();
            if (!texts)
                return zub::Err { std::string(list) + " must be a sequence of strings" };
        }
        if (auto it = object.find("animation"); it != object.end() && !it->is_boolean())
            return zub::Err { std::string("animation must be a boolean") };
        Json own = step_to_json(step);
        Json extra = Json::object();
        for (auto& [name, value] : object.items())
            if (!own.contains(name))
                extra[name] = value;
        if (step.get_if<Step::NavBack>())
            extra.erase("native");
        return ScriptStep { std::move(step), std::move(extra) };
    }

    // Counts a text's documents, reading no further than a second: yaml-cpp's own reader of all
    // documents never ends on some malformed texts (",-" among them).
    struct DocumentCounter final : YAML::EventHandler {
        void OnDocumentStart(const YAML::Mark&) override { }
        void OnDocumentEnd() override { }
        void OnNull(const YAML::Mark&, YAML::anchor_t) override { }
        void OnAlias(const YAML::Mark&, YAML::anchor_t) override { }
        void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override { }
        void OnSequenceStart(
            const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override
        {
        }
        void OnSequenceEnd() override { }
        void OnMapStart(
            const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override
        {
        }
        void OnMapEnd() override { }
    };

    zub::Result<Json, std::string> read_yaml(std::string_view text)
    {
        YAML::Node document;
        try {
            std::istringstream in { std::string(text) };
            YAML::Parser parser(in);
            DocumentCounter counter;
            if (!parser.HandleNextDocument(counter))
                return zub::Err { std::string("the text holds no YAML document") };
            if (parser.HandleNextDocument(counter))
                return zub::Err { std::string("a script is one YAML document; this text holds more") };
            document = YAML::Load(std::string(text));
        } catch (const YAML::Exception& error) {
            return zub::Err { std::string(error.what()) };
        } catch (const std::exception& error) {
            return zub::Err { std::string("the YAML reader failed: ") + error.what() };
        }
        Converter converter;
        converter.budget = value_budget(text.size());
        Json value = converter.convert(document, 0);
        if (converter.over_budget)
            return zub::Err { std::string("script aliases expand far beyond the document's size") };
        if (converter.non_finite)
            return zub::Err { std::string("script contains a non-finite number") };
        if (converter.fault)
            return zub::Err { *converter.fault };
        return value;
    }

    zub::Result<FailurePolicy, std::string> read_policy(const Json& value)
    {
        auto named = [](const std::string& name) -> std::optional<FailurePolicy> {
            if (name == "continue")
                return FailurePolicy::Continue;
            if (name == "stop")
                return FailurePolicy::Stop;
            return std::nullopt;
        };
        std::optional<FailurePolicy> policy;
        if (value.is_string())
            policy = named(value.get<std::string>());
        else if (value.is_object() && value.size() == 1 && value.begin().value().is_null())
            policy = named(value.begin().key());
        if (!policy)
            return zub::Err { std::string("on_failure must be stop or continue") };
        return *policy;
    }

    // --- writing ---

    bool plain_safe(const std::string& s)
    {
        if (s.empty())
            return false;
        auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
        if (!letter(s[0]) && s[0] != '/')
            return false;
        for (char c : s)
            if (!letter(c) && !is_digit(c) && c != '.' && c != '/' && c != '-')
                return false;
        std::string lower;
        for (char c : s)
            lower.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
        // Words some YAML reader takes for a null or a boolean.
        static const std::set<std::string> words { "y", "n", "yes", "no", "on", "off", "true", "false",
            "null" };
        return words.count(lower) == 0;
    }

    // yaml-cpp's double-quoted scalars escape the C0 and C1 controls and U+FEFF, but write DEL and
    // the line and paragraph separators raw (a YAML 1.1 reader such as PyYAML refuses the one and
    // folds the others as line breaks) and turn the 66 noncharacters into U+FFFD. A text is
    // therefore handed to the emitter with each such character spelt as a mark (U+10FFFD) and six
    // hexadecimal digits, and a mark of its own as the mark and "S"; the emitter passes marks and
    // digits through untouched, and the written document gets the escape "\U00XXXXXX" in their place.
    constexpr std::string_view SHIELD_MARK = "\xF4\x8F\xBF\xBD";

    bool needs_shield(char32_t c)
    {
        return c == 0x7F || c == 0x2028 || c == 0x2029 || (c >= 0xFDD0 && c <= 0xFDEF)
            || (c & 0xFFFE) == 0xFFFE;
    }

    std::string shielded(const std::string& text)
    {
        std::string out;
        out.reserve(text.size());
        size_t at = 0;
        while (at < text.size()) {
            size_t start = at;
            char32_t c = zub::process::utf8::next(text, at);
            if (c == 0x10FFFD) {
                out += SHIELD_MARK;
                out += 'S';
            } else if (needs_shield(c)) {
                char digits[8];
                std::snprintf(digits, sizeof digits, "%06X", unsigned(c));
                out += SHIELD_MARK;
                out += digits;
            } else {
                out.append(text, start, at - start);
            }
        }
        return out;
    }

    // The emitter's output with every shielded character as its escape.
    std::string unshielded(const std::string& text)
    {
        std::string out;
        out.reserve(text.size());
        size_t at = 0;
        while (at < text.size()) {
            size_t mark = text.find(SHIELD_MARK, at);
            if (mark == std::string::npos) {
                out.append(text, at, std::string::npos);
                break;
            }
            out.append(text, at, mark - at);
            at = mark + SHIELD_MARK.size();
            if (at < text.size() && text[at] == 'S') {
                out += SHIELD_MARK;
                ++at;
            } else {
                out += "\\U00";
                out.append(text, at, 6);
                at += 6;
            }
        }
        return out;
    }

    bool scalar(const Json& value) { return !value.is_array() && !value.is_object(); }

    void emit(YAML::Emitter& out, const Json& value)
    {
        switch (value.type()) {
        case Json::value_t::null:
            out << YAML::Null;
            break;
        case Json::value_t::boolean:
            out << value.get<bool>();
            break;
        case Json::value_t::number_unsigned:
            out << std::to_string(value.get<uint64_t>());
            break;
        case Json::value_t::number_integer:
            out << std::to_string(value.get<int64_t>());
            break;
        case Json::value_t::number_float: {
            double number = value.get<double>();
            if (!std::isfinite(number)) {
                out << YAML::Null;
                break;
            }
            std::string text;
            write_plain_number(number, text);
            out << text;
            break;
        }
        case Json::value_t::string: {
            const std::string& text = value.get_ref<const std::string&>();
            if (plain_safe(text))
                out << text;
            else
                out << YAML::DoubleQuoted << shielded(text);
            break;
        }
        case Json::value_t::array: {
            bool flat = value.empty() || std::all_of(value.begin(), value.end(), scalar);
            if (flat)
                out << YAML::Flow;
            out << YAML::BeginSeq;
            for (const Json& item : value)
                emit(out, item);
            out << YAML::EndSeq;
            break;
        }
        case Json::value_t::object: {
            if (value.empty())
                out << YAML::Flow;
            out << YAML::BeginMap;
            for (const auto& [key, item] : value.items()) {
                out << YAML::Key;
                if (plain_safe(key))
                    out << key;
                else
                    out << YAML::DoubleQuoted << shielded(key);
                out << YAML::Value;
                emit(out, item);
            }
            out << YAML::EndMap;
            break;
        }
        default:
            out << YAML::Null;
            break;
        }
    }

    std::string rendered(const YAML::Emitter& out)
    {
        if (!out.good())
            zub::panic("JSON zubscript document serializes as YAML");
        // The emitter's size, not the C string's end: text holding a NUL must not be cut there.
        std::string text = unshielded(std::string(out.c_str(), out.size()));
        if (text.empty() || text.back() != '\n')
            text.push_back('\n');
        return text;
    }

    Json to_entry(const ScriptStep& entry)
    {
        Json extra = entry.extra.is_object() ? entry.extra : Json::object();
        if (entry.step.get_if<Step::NavBack>())
            extra.erase("native");
        Json object = extra;
        Json own = step_to_json(entry.step);
        for (auto& [key, value] : own.items())
            object[key] = value;
        object.erase("op");
        for (auto it = object.begin(); it != object.end();) {
            if (it->is_null() && !extra.contains(it.key()))
                it = object.erase(it);
            else
                ++it;
        }
        Json result = Json::object();
        result.emplace(
            std::string(entry.step.verb_name()), object.empty() ? Json(nullptr) : std::move(object));
        return result;
    }

}

std::string Script::to_yaml() const
{
    Json document = extra.is_object() ? extra : Json::object();
    document.erase("on_failure");
    if (on_failure == FailurePolicy::Stop)
        document["on_failure"] = "stop";
    Json entries = Json::array();
    for (const ScriptStep& step : steps)
        entries.push_back(to_entry(step));
    document["flow"] = std::move(entries);

    // Member by member, so that the flow's entries start at the left margin.
    std::string text;
    for (const auto& [key, value] : document.items()) {
        if (key == "flow" && !value.empty()) {
            text += "flow:\n";
            for (const Json& entry : value) {
                YAML::Emitter out;
                out << YAML::BeginSeq;
                emit(out, entry);
                out << YAML::EndSeq;
                text += rendered(out);
            }
            continue;
        }
        YAML::Emitter out;
        Json member = Json::object();
        member.emplace(key, value);
        emit(out, member);
        text += rendered(out);
    }
    return text;
}

zub::Result<Script, std::string> parse_script_body(std::string_view text)
{
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    while (text.substr(0, BOM.size()) == BOM)
        text.remove_prefix(BOM.size());
    // YAML is Unicode text; bytes that are not UTF-8 would not survive a write and a read.
    if (!zub::process::utf8::is_valid(text))
        return zub::Err { std::string("script is not UTF-8 text") };
    auto read = read_yaml(text);
    if (!read.is_ok())
        return zub::Err { read.error() };
    Json document = std::move(read.value());
    if (!document.is_object())
        return zub::Err { std::string("script must be a mapping") };
    Script script;
    if (auto it = document.find("on_failure"); it != document.end()) {
        auto policy = read_policy(*it);
        if (!policy.is_ok())
            return zub::Err { policy.error() };
        script.on_failure = policy.value();
        document.erase(it);
    }
    auto flow = document.find("flow");
    if (flow == document.end() || !flow->is_array())
        return zub::Err { std::string("script has no `flow:` sequence") };
    Json entries = std::move(*flow);
    document.erase("flow");
    size_t number = 0;
    for (const Json& element : entries) {
        ++number;
        if (!element.is_object() || element.size() != 1)
            return zub::Err { "flow step " + std::to_string(number)
                + ": entries must be single-key mappings" };
        auto entry = parse_flow_entry(element);
        if (!entry.is_ok())
            return zub::Err { "flow step " + std::to_string(number) + ": " + entry.error() };
        script.steps.push_back(std::move(entry.value()));
    }
    for (size_t i = 0; i + 1 < script.steps.size(); ++i)
        if (script.steps[i].step.get_if<Step::ExpectExit>())
            return zub::Err { std::string("expect_exit must be the last step") };
    script.extra = std::move(document);
    return script;
}

zub::Result<std::vector<Step>, std::string> parse_script(std::string_view text)
{
    auto body = parse_script_body(text);
    if (!body.is_ok())
        return zub::Err { body.error() };
    std::vector<Step> steps;
    steps.reserve(body.value().steps.size());
    for (ScriptStep& entry : body.value().steps)
        steps.push_back(std::move(entry.step));
    return steps;
}

std::string write_script(const std::vector<Step>& steps)
{
    Script script;
    script.steps.reserve(steps.size());
    for (const Step& step : steps)
        script.steps.push_back(ScriptStep { step, Json::object() });
    return script.to_yaml();
}

}
