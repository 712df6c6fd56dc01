#include <zub/auth/record_reader.hpp>

#include "json_reader.hpp"

#include <optional>
#include <vector>

namespace zub::auth {

namespace {

    using namespace detail;
    using Json = nlohmann::json;

    constexpr int NO_MEMBER = -1; // waiting for a key
    constexpr int UNKNOWN_MEMBER = -2; // the value of a member the record does not have

    struct Frame {
        enum class Kind { Object, Array, StringList, RecordList } kind;
        const RecordShape* shape { nullptr }; // Object, Array: the record; RecordList: the element
        void* target { nullptr };
        const MemberShape* list { nullptr }; // RecordList: the member that owns the list
        std::uint64_t seen { 0 };
        int pending { NO_MEMBER };
        size_t next { 0 };
    };

    // What the next value must be.
    struct Expectation {
        enum class Kind {
            Record,
            String,
            OptionalString,
            StringList,
            RecordList,
            Unsigned,
            Boolean,
            Skip,
            TooMany
        } kind;
        const RecordShape* shape { nullptr };
        void* target { nullptr };
        const MemberShape* member { nullptr };
    };

    class RecordHandler {
    public:
        RecordHandler(std::string_view body, const size_t& consumed, const RecordShape& shape, void* record,
            const MemberShape* root_list = nullptr)
            : m_body(body)
            , m_consumed(consumed)
            , m_root_shape(shape)
            , m_root(record)
            , m_root_list(root_list)
        {
        }

        bool null() { return scalar("null", Json::value_t::null, nullptr); }
        bool boolean(bool value)
        {
            return scalar(value ? "boolean `true`" : "boolean `false`", Json::value_t::boolean, nullptr,
                std::nullopt, value);
        }
        bool number_integer(std::int64_t value)
        {
            NumberPosition at(*this);
            return scalar(describe_number(std::to_string(value), false), Json::value_t::number_integer,
                nullptr, value >= 0 ? std::optional<std::uint64_t>(std::uint64_t(value)) : std::nullopt);
        }
        bool number_unsigned(std::uint64_t value)
        {
            NumberPosition at(*this);
            return scalar(describe_number(std::to_string(value), false), Json::value_t::number_unsigned,
                nullptr, value);
        }
        bool number_float(double, const std::string& text)
        {
            NumberPosition at(*this);
            return scalar(describe_number(text, true), Json::value_t::number_float, nullptr);
        }
        bool string(std::string& value)
        {
            return scalar(describe_string(value), Json::value_t::string, &value);
        }
        bool binary(Json::binary_t&) { return false; }

        bool start_object(size_t) { return open(true); }
        bool start_array(size_t) { return open(false); }

        bool key(std::string& name)
        {
            if (!m_skipping.empty())
                return true;
            Frame& frame = m_frames.back();
            frame.pending = UNKNOWN_MEMBER;
            const auto& members = frame.shape->members;
            for (size_t i = 0; i < members.size(); ++i) {
                if (members[i].key != name)
                    continue;
                if (frame.seen & (std::uint64_t(1) << i))
                    return fail("duplicate field `" + name + "`");
                frame.seen |= std::uint64_t(1) << i;
                frame.pending = int(i);
                break;
            }
            return true;
        }

        bool end_object()
        {
            if (!m_skipping.empty())
                return close_skipped();
            Frame& frame = m_frames.back();
            const auto& members = frame.shape->members;
            for (size_t i = 0; i < members.size(); ++i) {
                if (required(members[i].kind) && !(frame.seen & (std::uint64_t(1) << i)))
                    return fail("missing field `" + std::string(members[i].key) + "`");
            }
            m_frames.pop_back();
            return completed();
        }

        bool end_array()
        {
            if (!m_skipping.empty())
                return close_skipped();
            Frame& frame = m_frames.back();
            if (frame.kind == Frame::Kind::Array) {
                const auto& members = frame.shape->members;
                for (size_t i = frame.next; i < members.size(); ++i) {
                    if (required(members[i].kind))
                        return fail("invalid length " + std::to_string(frame.next) + ", expected "
                            + std::string(frame.shape->expecting_length));
                }
            }
            m_frames.pop_back();
            return completed();
        }

        bool parse_error(size_t, const std::string&, const Json::exception& error)
        {
            OpenContainer open = OpenContainer::None;
            if (!m_skipping.empty())
                open = m_skipping.back() ? OpenContainer::Object : OpenContainer::List;
            else if (!m_frames.empty())
                open = m_frames.back().kind == Frame::Kind::Object ? OpenContainer::Object
                                                                   : OpenContainer::List;
            return fail(parse_error_message(error, m_body, m_consumed, open));
        }

        bool done() const { return m_done; }
        const std::string& error() const { return m_error; }
        size_t error_at() const { return m_error_at; }

    private:
        static bool required(MemberKind kind)
        {
            return kind == MemberKind::String || kind == MemberKind::Unsigned || kind == MemberKind::Boolean;
        }

        // The parser takes one byte past a number to see where it ends; errors about the number
        // point at its last digit.
        struct NumberPosition {
            explicit NumberPosition(RecordHandler& handler)
                : m_handler(handler)
            {
                size_t at = handler.m_consumed;
                if (at > 0 && at <= handler.m_body.size()) {
                    char last = handler.m_body[at - 1];
                    if (last < '0' || last > '9')
                        handler.m_back = 1;
                }
            }
            ~NumberPosition() { m_handler.m_back = 0; }
            RecordHandler& m_handler;
        };

        bool fail(std::string message)
        {
            m_error = std::move(message);
            m_error_at = m_consumed - m_back;
            return false;
        }

        Expectation expectation()
        {
            if (m_frames.empty()) {
                if (m_root_list)
                    return { Expectation::Kind::RecordList, &m_root_shape, m_root, m_root_list };
                return { Expectation::Kind::Record, &m_root_shape, m_root };
            }
            Frame& frame = m_frames.back();
            switch (frame.kind) {
            case Frame::Kind::Object:
                if (frame.pending == UNKNOWN_MEMBER)
                    return { Expectation::Kind::Skip };
                return member_expectation(frame, size_t(frame.pending));
            case Frame::Kind::Array:
                if (frame.next >= frame.shape->members.size())
                    return { Expectation::Kind::TooMany };
                return member_expectation(frame, frame.next);
            case Frame::Kind::StringList:
                return { Expectation::Kind::String, nullptr, nullptr };
            case Frame::Kind::RecordList:
                return { Expectation::Kind::Record, frame.shape, nullptr, frame.list };
            }
            return { Expectation::Kind::Skip };
        }

        static Expectation member_expectation(Frame& frame, size_t index)
        {
            const MemberShape& member = frame.shape->members[index];
            void* slot = frame.shape->member(frame.target, index);
            switch (member.kind) {
            case MemberKind::String:
                return { Expectation::Kind::String, nullptr, slot };
            case MemberKind::OptionalString:
                return { Expectation::Kind::OptionalString, nullptr, slot };
            case MemberKind::StringList:
                return { Expectation::Kind::StringList, nullptr, slot };
            case MemberKind::RecordList:
                return { Expectation::Kind::RecordList, member.element, slot, &member };
            case MemberKind::Unsigned:
                return { Expectation::Kind::Unsigned, nullptr, slot };
            case MemberKind::Boolean:
                return { Expectation::Kind::Boolean, nullptr, slot };
            }
            return { Expectation::Kind::Skip };
        }

        static std::string expected_text(const Expectation& e)
        {
            switch (e.kind) {
            case Expectation::Kind::Record:
                return std::string(e.shape->expecting);
            case Expectation::Kind::StringList:
            case Expectation::Kind::RecordList:
                return "a sequence";
            case Expectation::Kind::Unsigned:
                return "u64";
            case Expectation::Kind::Boolean:
                return "a boolean";
            default:
                return "a string";
            }
        }

        bool type_error(const std::string& found, const Expectation& e)
        {
            return fail("invalid type: " + found + ", expected " + expected_text(e));
        }

        bool scalar(const std::string& found, Json::value_t type, std::string* text,
            std::optional<std::uint64_t> unsigned_value = std::nullopt,
            std::optional<bool> bool_value = std::nullopt)
        {
            if (!m_skipping.empty())
                return true;
            Expectation e = expectation();
            switch (e.kind) {
            case Expectation::Kind::Skip:
                return completed();
            case Expectation::Kind::TooMany:
                return fail("trailing characters");
            case Expectation::Kind::String:
                if (type != Json::value_t::string)
                    return type_error(found, e);
                if (e.target)
                    *static_cast<std::string*>(e.target) = std::move(*text);
                else
                    static_cast<std::vector<std::string>*>(m_frames.back().target)
                        ->push_back(std::move(*text));
                return completed();
            case Expectation::Kind::OptionalString: {
                auto& slot = *static_cast<std::optional<std::string>*>(e.target);
                if (type == Json::value_t::null)
                    slot.reset();
                else if (type == Json::value_t::string)
                    slot = std::move(*text);
                else
                    return type_error(found, e);
                return completed();
            }
            case Expectation::Kind::Unsigned:
                if (unsigned_value) {
                    *static_cast<std::uint64_t*>(e.target) = *unsigned_value;
                    return completed();
                }
                if (type == Json::value_t::number_integer)
                    return fail("invalid value: " + found + ", expected u64");
                return type_error(found, e);
            case Expectation::Kind::Boolean:
                if (!bool_value)
                    return type_error(found, e);
                *static_cast<bool*>(e.target) = *bool_value;
                return completed();
            default:
                return type_error(found, e);
            }
        }

        bool open(bool object)
        {
            if (!m_skipping.empty()) {
                m_skipping.push_back(object);
                return true;
            }
            Expectation e = expectation();
            switch (e.kind) {
            case Expectation::Kind::Skip:
                m_skipping.push_back(object);
                return true;
            case Expectation::Kind::TooMany:
                return fail("trailing characters");
            case Expectation::Kind::Record: {
                void* record = e.target ? e.target : e.member->append(m_frames.back().target);
                m_frames.push_back({ object ? Frame::Kind::Object : Frame::Kind::Array, e.shape, record });
                return true;
            }
            case Expectation::Kind::StringList:
                if (object)
                    return type_error("map", e);
                m_frames.push_back({ Frame::Kind::StringList, nullptr, e.target });
                return true;
            case Expectation::Kind::RecordList:
                if (object)
                    return type_error("map", e);
                m_frames.push_back({ Frame::Kind::RecordList, e.shape, e.target, e.member });
                return true;
            default:
                return type_error(object ? "map" : "sequence", e);
            }
        }

        bool close_skipped()
        {
            m_skipping.pop_back();
            return m_skipping.empty() ? completed() : true;
        }

        // One value of the frame on top is complete.
        bool completed()
        {
            if (m_frames.empty()) {
                m_done = true;
                return false; // stop here: what follows is checked by the caller
            }
            Frame& frame = m_frames.back();
            if (frame.kind == Frame::Kind::Object)
                frame.pending = NO_MEMBER;
            else if (frame.kind == Frame::Kind::Array)
                ++frame.next;
            return true;
        }

        std::string_view m_body;
        const size_t& m_consumed;
        const RecordShape& m_root_shape;
        void* m_root;
        const MemberShape* m_root_list;
        std::vector<Frame> m_frames;
        std::vector<bool> m_skipping; // open brackets of a skipped value: true for an object
        bool m_done { false };
        std::string m_error;
        size_t m_error_at { 0 };
        size_t m_back { 0 };
    };

}

namespace {

    Result<void, std::string> read_with(
        std::string_view body, const RecordShape& shape, void* target, const MemberShape* root_list)
    {
        if (body.starts_with("\xEF\xBB\xBF"))
            return Err { "expected value" + position_suffix(body, 1) };
        size_t consumed = 0;
        RecordHandler handler(body, consumed, shape, target, root_list);
        CountingIterator first(body.data(), body.data(), &consumed);
        CountingIterator last(body.data() + body.size(), body.data(), &consumed);
        Json::sax_parse(first, last, &handler, Json::input_format_t::json, false);
        if (!handler.done()) {
            std::string message = handler.error().empty() ? "EOF while parsing a value" : handler.error();
            return Err { message + position_suffix(body, handler.error_at()) };
        }
        size_t tail = skip_white_space(body, consumed);
        if (tail < body.size())
            return Err { "trailing characters" + position_suffix(body, tail + 1) };
        return {};
    }

}

Result<void, std::string> read_record(std::string_view body, const RecordShape& shape, void* record)
{
    return read_with(body, shape, record, nullptr);
}

Result<void, std::string> read_record_list(
    std::string_view body, const RecordShape& element, void* (*append)(void* list), void* list)
{
    const MemberShape root { "", MemberKind::RecordList, &element, append };
    return read_with(body, element, list, &root);
}

}
