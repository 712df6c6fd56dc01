#include <zub/platform/dbus/marshal.hpp>

#include <optional>

#include <zub/platform/dbus/signature.hpp>

#include "utf8_check.hpp"
#include <zub/process/quote.hpp>

namespace zub::platform {

using V = DbusValue;

// --- Reader ---------------------------------------------------------------------------------------

bool Reader::fail(std::string text)
{
    m_error = DbusError::protocol(std::move(text));
    return false;
}

bool Reader::fail(DbusError error)
{
    m_error = std::move(error);
    return false;
}

bool Reader::try_align(size_t alignment)
{
    const size_t padding = (alignment - m_position % alignment) % alignment;
    if (padding > remaining())
        return fail("message truncated in padding");
    m_position += padding;
    return true;
}

bool Reader::try_read_string(std::string& out)
{
    uint32_t length = 0;
    if (!try_read(length))
        return false;
    if (static_cast<size_t>(length) >= remaining())
        return fail("message truncated");
    const char* text = reinterpret_cast<const char*>(m_data.data() + m_position);
    if (text[length] != '\0' || std::memchr(text, 0, length))
        return fail("string is not NUL-terminated");
    const std::string_view view(text, length);
    if (!detail::is_utf8(view))
        return fail("string is not UTF-8");
    out.assign(view);
    m_position += size_t { length } + 1;
    return true;
}

bool Reader::try_read_signature(std::string& out)
{
    uint8_t length = 0;
    if (!try_read(length))
        return false;
    if (static_cast<size_t>(length) >= remaining())
        return fail("message truncated");
    const char* text = reinterpret_cast<const char*>(m_data.data() + m_position);
    if (text[length] != '\0')
        return fail("signature is not NUL-terminated");
    const std::string_view view(text, length);
    if (!detail::is_utf8(view))
        return fail("signature is not ASCII");
    if (auto checked = check_signature(view); !checked)
        return fail(checked.error());
    out.assign(view);
    m_position += size_t { length } + 1;
    return true;
}

Result<void, DbusError> Reader::align(size_t alignment)
{
    if (!try_align(alignment))
        return Err { take_error() };
    return {};
}

namespace {
    template <class T> Result<T, DbusError> read_result(Reader& reader)
    {
        T value {};
        if (!reader.try_read(value))
            return Err { reader.take_error() };
        return value;
    }
}

Result<uint8_t, DbusError> Reader::read_u8() { return read_result<uint8_t>(*this); }
Result<uint16_t, DbusError> Reader::read_u16() { return read_result<uint16_t>(*this); }
Result<uint32_t, DbusError> Reader::read_u32() { return read_result<uint32_t>(*this); }
Result<uint64_t, DbusError> Reader::read_u64() { return read_result<uint64_t>(*this); }

Result<std::string, DbusError> Reader::read_string()
{
    std::string text;
    if (!try_read_string(text))
        return Err { take_error() };
    return text;
}

Result<std::string, DbusError> Reader::read_signature()
{
    std::string text;
    if (!try_read_signature(text))
        return Err { take_error() };
    return text;
}

// --- Encoding -------------------------------------------------------------------------------------

namespace {

    struct Encoder {
        Writer& writer;
        std::optional<DbusError> error;

        bool fail(std::string text)
        {
            error = DbusError::protocol(std::move(text));
            return false;
        }
        bool fail(DbusError failure)
        {
            error = std::move(failure);
            return false;
        }

        bool string(std::string_view text)
        {
            if (std::memchr(text.data(), 0, text.size()))
                return fail("string contains a NUL byte");
            if (text.size() > UINT32_MAX)
                return fail("string too long");
            writer.put_string(text);
            return true;
        }

        bool array(const V::Array& array, int depth)
        {
            const std::string_view element = array.element_signature;
            auto length = parse_signature(element, 0);
            if (!length)
                return fail(std::move(length).error());
            if (*length != element.size())
                return fail("array element signature " + zub::process::quoted(element)
                    + " is not a single complete type");
            writer.pad_to(4);
            const size_t length_at = writer.position();
            writer.put_u32(0);
            writer.pad_to(alignment_of(element[0]));
            const size_t start = writer.position();
            for (const auto& item : array.items) {
                if (!item.matches_signature(element))
                    return fail("array item " + item.signature() + " does not match element signature "
                        + std::string(element));
                if (!encode(item, depth + 1))
                    return false;
                if (writer.position() - start > MAX_ARRAY_LENGTH)
                    return fail("array longer than 64 MiB");
            }
            writer.patch_u32(length_at, static_cast<uint32_t>(writer.position() - start));
            return true;
        }

        bool encode(const DbusValue& value, int depth)
        {
            if (depth > MAX_NESTING)
                return fail("value nests too deeply");
            switch (value.kind()) {
            case V::Kind::Byte:
                writer.put_u8(value.get_if<V::Byte>()->value);
                return true;
            case V::Kind::Bool:
                writer.put_u32(value.get_if<V::Bool>()->value ? 1 : 0);
                return true;
            case V::Kind::Int16:
                writer.put_u16(static_cast<uint16_t>(value.get_if<V::Int16>()->value));
                return true;
            case V::Kind::UInt16:
                writer.put_u16(value.get_if<V::UInt16>()->value);
                return true;
            case V::Kind::Int32:
                writer.put_u32(static_cast<uint32_t>(value.get_if<V::Int32>()->value));
                return true;
            case V::Kind::UInt32:
                writer.put_u32(value.get_if<V::UInt32>()->value);
                return true;
            case V::Kind::Int64:
                writer.put_u64(static_cast<uint64_t>(value.get_if<V::Int64>()->value));
                return true;
            case V::Kind::UInt64:
                writer.put_u64(value.get_if<V::UInt64>()->value);
                return true;
            case V::Kind::Double:
                writer.put_u64(std::bit_cast<uint64_t>(value.get_if<V::Double>()->value));
                return true;
            case V::Kind::String:
                return string(value.get_if<V::String>()->value);
            case V::Kind::ObjectPath: {
                const auto& path = value.get_if<V::ObjectPath>()->value;
                if (!is_valid_object_path(path))
                    return fail("invalid object path " + zub::process::quoted(path));
                return string(path);
            }
            case V::Kind::Signature: {
                const auto& signature = value.get_if<V::Signature>()->value;
                if (auto checked = check_signature(signature); !checked)
                    return fail(checked.error());
                writer.put_signature(signature);
                return true;
            }
            case V::Kind::Array:
                return array(*value.get_if<V::Array>(), depth);
            case V::Kind::Struct: {
                const auto& fields = value.get_if<V::Struct>()->fields;
                if (fields.empty())
                    return fail("a struct needs at least one field");
                writer.pad_to(8);
                for (const auto& field : fields) {
                    if (!encode(field, depth + 1))
                        return false;
                }
                return true;
            }
            case V::Kind::DictEntry: {
                const auto* entry = value.get_if<V::DictEntry>();
                if (!entry->key().is_basic())
                    return fail("dict entry key must be a basic type");
                writer.pad_to(8);
                return encode(entry->key(), depth + 1) && encode(entry->value(), depth + 1);
            }
            case V::Kind::Variant: {
                const DbusValue& inner = value.get_if<V::Variant>()->inner();
                if (inner.is_basic() || inner.kind() == V::Kind::Variant) {
                    // A one-code signature, always valid.
                    const char code = type_code(inner.kind());
                    writer.put_signature(std::string_view(&code, 1));
                } else {
                    const std::string signature = inner.signature();
                    if (auto checked = check_signature(signature); !checked)
                        return fail(checked.error());
                    writer.put_signature(signature);
                }
                return encode(inner, depth + 1);
            }
            }
            return true;
        }
    };

}

Result<void, DbusError> encode_value(Writer& writer, const DbusValue& value, int depth)
{
    Encoder encoder { writer, std::nullopt };
    if (!encoder.encode(value, depth))
        return Err { std::move(*encoder.error) };
    return {};
}

// --- Decoding -------------------------------------------------------------------------------------

namespace {

    struct Decoder {
        Reader& reader;

        template <class Kind, class Wire = decltype(Kind::value)> std::optional<DbusValue> fixed()
        {
            Wire wire {};
            if (!reader.try_read(wire))
                return std::nullopt;
            return DbusValue(Kind { wire });
        }

        std::optional<DbusValue> fail(std::string text)
        {
            reader.fail(std::move(text));
            return std::nullopt;
        }

        std::optional<DbusValue> decode(std::string_view signature, int depth)
        {
            if (depth > MAX_NESTING)
                return fail("value nests too deeply");
            if (signature.empty())
                return fail("cannot read type " + zub::process::quoted(signature));
            switch (signature[0]) {
            case 'y':
                return fixed<V::Byte>();
            case 'b': {
                uint32_t word = 0;
                if (!reader.try_read(word))
                    return std::nullopt;
                if (word > 1)
                    return fail("boolean holds " + std::to_string(word));
                return DbusValue(V::Bool { word == 1 });
            }
            case 'n':
                return fixed<V::Int16>();
            case 'q':
                return fixed<V::UInt16>();
            case 'i':
                return fixed<V::Int32>();
            case 'u':
                return fixed<V::UInt32>();
            case 'x':
                return fixed<V::Int64>();
            case 't':
                return fixed<V::UInt64>();
            case 'd': {
                uint64_t bits = 0;
                if (!reader.try_read(bits))
                    return std::nullopt;
                return DbusValue(V::Double { std::bit_cast<double>(bits) });
            }
            case 's': {
                V::String text;
                if (!reader.try_read_string(text.value))
                    return std::nullopt;
                return DbusValue(std::move(text));
            }
            case 'o': {
                V::ObjectPath path;
                if (!reader.try_read_string(path.value))
                    return std::nullopt;
                if (!is_valid_object_path(path.value))
                    return fail("invalid object path " + zub::process::quoted(path.value));
                return DbusValue(std::move(path));
            }
            case 'g': {
                V::Signature text;
                if (!reader.try_read_signature(text.value))
                    return std::nullopt;
                return DbusValue(std::move(text));
            }
            case 'v':
                return variant(depth);
            case 'a':
                return array(signature.substr(1), depth);
            case '(':
                return structure(signature, depth);
            case '{':
                return dict_entry(signature, depth);
            default:
                return fail("cannot read type " + zub::process::quoted(signature));
            }
        }

        std::optional<DbusValue> variant(int depth)
        {
            std::string signature;
            if (!reader.try_read_signature(signature))
                return std::nullopt;
            auto length = parse_signature(signature, 0);
            if (!length) {
                reader.fail(std::move(length).error());
                return std::nullopt;
            }
            if (*length != signature.size())
                return fail("variant signature is not a single complete type");
            auto inner = decode(signature, depth + 1);
            if (!inner)
                return std::nullopt;
            return DbusValue(V::Variant(std::move(*inner)));
        }

        std::optional<DbusValue> array(std::string_view element, int depth)
        {
            uint32_t length = 0;
            if (!reader.try_read(length))
                return std::nullopt;
            if (length > MAX_ARRAY_LENGTH)
                return fail("array longer than 64 MiB");
            if (!reader.try_align(element.empty() ? 1 : alignment_of(element[0])))
                return std::nullopt;
            if (length > reader.remaining())
                return fail("array runs past the message");
            const size_t end = reader.position() + length;
            V::Array array { std::string(element), {} };
            while (reader.position() < end) {
                auto item = decode(element, depth + 1);
                if (!item)
                    return std::nullopt;
                array.items.push_back(std::move(*item));
            }
            if (reader.position() > end)
                return fail("array items overrun the array length");
            return DbusValue(std::move(array));
        }

        std::optional<DbusValue> structure(std::string_view signature, int depth)
        {
            if (signature.size() < 3 || signature.back() != ')')
                return fail("cannot read type " + zub::process::quoted(signature));
            if (!reader.try_align(8))
                return std::nullopt;
            std::string_view inner = signature.substr(1, signature.size() - 2);
            V::Struct fields;
            while (!inner.empty()) {
                auto length = parse_signature(inner, 0);
                if (!length) {
                    reader.fail(std::move(length).error());
                    return std::nullopt;
                }
                auto field = decode(inner.substr(0, *length), depth + 1);
                if (!field)
                    return std::nullopt;
                fields.fields.push_back(std::move(*field));
                inner.remove_prefix(*length);
            }
            return DbusValue(std::move(fields));
        }

        std::optional<DbusValue> dict_entry(std::string_view signature, int depth)
        {
            if (signature.size() < 4 || signature.back() != '}')
                return fail("cannot read type " + zub::process::quoted(signature));
            if (!reader.try_align(8))
                return std::nullopt;
            const std::string_view inner = signature.substr(1, signature.size() - 2);
            auto key_length = parse_signature(inner, 0);
            if (!key_length) {
                reader.fail(std::move(key_length).error());
                return std::nullopt;
            }
            auto key = decode(inner.substr(0, *key_length), depth + 1);
            if (!key)
                return std::nullopt;
            auto value = decode(inner.substr(*key_length), depth + 1);
            if (!value)
                return std::nullopt;
            return DbusValue(V::DictEntry(std::move(*key), std::move(*value)));
        }
    };

}

Result<DbusValue, DbusError> decode_value(Reader& reader, std::string_view signature, int depth)
{
    Decoder decoder { reader };
    auto value = decoder.decode(signature, depth);
    if (!value)
        return Err { reader.take_error() };
    return std::move(*value);
}

}
