#include <zub/platform/dbus/value.hpp>

#include <algorithm>
#include <limits>

#include <zub/platform/dbus/signature.hpp>

#include <zub/process/quote.hpp>

namespace zub::platform {

bool DbusValue::Array::operator==(const Array& other) const
{
    return element_signature == other.element_signature && items == other.items;
}

bool DbusValue::Struct::operator==(const Struct& other) const { return fields == other.fields; }

DbusValue::DictEntry::DictEntry(DbusValue key, DbusValue value)
    : m_entry(std::pair { std::move(key), std::move(value) })
{
}

bool DbusValue::DictEntry::operator==(const DictEntry& other) const { return m_entry == other.m_entry; }

DbusValue::Variant::Variant(DbusValue inner)
    : m_inner(std::move(inner))
{
}

bool DbusValue::Variant::operator==(const Variant& other) const { return m_inner == other.m_inner; }

DbusValue DbusValue::variant(DbusValue inner) { return Variant(std::move(inner)); }

DbusValue DbusValue::array(std::string element_signature, std::vector<DbusValue> items)
{
    return Array { std::move(element_signature), std::move(items) };
}

DbusValue DbusValue::byte_array(std::string_view bytes)
{
    std::vector<DbusValue> items;
    items.reserve(bytes.size());
    for (char byte : bytes)
        items.emplace_back(Byte { static_cast<uint8_t>(byte) });
    return Array { "y", std::move(items) };
}

DbusValue DbusValue::dict_sv(std::vector<std::pair<std::string, DbusValue>> pairs)
{
    return dict_sv(std::move(pairs), {});
}

DbusValue DbusValue::dict_sv(
    std::vector<std::pair<std::string, DbusValue>> pairs, const std::vector<std::string>& wanted)
{
    std::vector<DbusValue> entries;
    entries.reserve(pairs.size());
    for (auto& [name, value] : pairs) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end())
            continue;
        entries.emplace_back(DictEntry(String { std::move(name) }, variant(std::move(value))));
    }
    return Array { "{sv}", std::move(entries) };
}

const DbusValue& DbusValue::through_variants() const
{
    const DbusValue* value = this;
    while (const auto* variant = value->get_if<Variant>())
        value = &variant->inner();
    return *value;
}

std::optional<int64_t> DbusValue::as_i64() const
{
    const DbusValue& value = through_variants();
    switch (value.kind()) {
    case Kind::Byte:
        return value.get_if<Byte>()->value;
    case Kind::Int16:
        return value.get_if<Int16>()->value;
    case Kind::UInt16:
        return value.get_if<UInt16>()->value;
    case Kind::Int32:
        return value.get_if<Int32>()->value;
    case Kind::UInt32:
        return value.get_if<UInt32>()->value;
    case Kind::Int64:
        return value.get_if<Int64>()->value;
    case Kind::UInt64: {
        const uint64_t number = value.get_if<UInt64>()->value;
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return static_cast<int64_t>(number);
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string_view> DbusValue::as_str() const
{
    const DbusValue& value = through_variants();
    if (const auto* text = value.get_if<String>())
        return std::string_view(text->value);
    if (const auto* text = value.get_if<ObjectPath>())
        return std::string_view(text->value);
    if (const auto* text = value.get_if<Signature>())
        return std::string_view(text->value);
    return std::nullopt;
}

std::optional<std::string> DbusValue::as_string() const
{
    if (auto text = as_str())
        return std::string(*text);
    return std::nullopt;
}

const std::vector<DbusValue>* DbusValue::as_array() const
{
    const auto* array = through_variants().get_if<Array>();
    return array ? &array->items : nullptr;
}

const std::vector<DbusValue>* DbusValue::as_struct() const
{
    const auto* fields = through_variants().get_if<Struct>();
    return fields ? &fields->fields : nullptr;
}

char type_code(DbusValue::Kind kind)
{
    static constexpr char CODES[] = "ybnqiuxtdsoga({v";
    return CODES[static_cast<size_t>(kind)];
}

void DbusValue::append_signature(std::string& out) const
{
    switch (kind()) {
    case Kind::Array:
        out += 'a';
        out += get_if<Array>()->element_signature;
        return;
    case Kind::Struct:
        out += '(';
        for (const auto& field : get_if<Struct>()->fields)
            field.append_signature(out);
        out += ')';
        return;
    case Kind::DictEntry: {
        const auto* entry = get_if<DictEntry>();
        out += '{';
        entry->key().append_signature(out);
        entry->value().append_signature(out);
        out += '}';
        return;
    }
    default:
        out += type_code(kind());
        return;
    }
}

std::string DbusValue::signature() const
{
    std::string out;
    append_signature(out);
    return out;
}

bool DbusValue::matches_signature(std::string_view type) const
{
    switch (kind()) {
    case Kind::Array: {
        const auto& element = get_if<Array>()->element_signature;
        return type.size() == element.size() + 1 && type[0] == 'a' && type.substr(1) == element;
    }
    case Kind::Struct: {
        const auto& fields = get_if<Struct>()->fields;
        if (fields.empty() || type.size() < 2 || type.front() != '(' || type.back() != ')')
            return false;
        std::string_view inner = type.substr(1, type.size() - 2);
        for (const auto& field : fields) {
            auto length = parse_signature(inner, 0);
            if (!length || !field.matches_signature(inner.substr(0, *length)))
                return false;
            inner.remove_prefix(*length);
        }
        return inner.empty();
    }
    case Kind::DictEntry: {
        if (type.size() < 2 || type.front() != '{' || type.back() != '}')
            return false;
        const std::string_view inner = type.substr(1, type.size() - 2);
        auto length = parse_signature(inner, 0);
        if (!length)
            return false;
        const auto* entry = get_if<DictEntry>();
        return entry->key().matches_signature(inner.substr(0, *length))
            && entry->value().matches_signature(inner.substr(*length));
    }
    default:
        return type.size() == 1 && type[0] == type_code(kind());
    }
}

std::ostream& operator<<(std::ostream& out, DbusValue::Kind kind)
{
    static constexpr const char* NAMES[] = { "Byte", "Bool", "Int16", "UInt16", "Int32", "UInt32", "Int64",
        "UInt64", "Double", "String", "ObjectPath", "Signature", "Array", "Struct", "DictEntry", "Variant" };
    return out << NAMES[static_cast<size_t>(kind)];
}

std::ostream& operator<<(std::ostream& out, const DbusValue& value)
{
    using V = DbusValue;
    out << value.kind() << '(';
    switch (value.kind()) {
    case V::Kind::Byte:
        out << int(value.get_if<V::Byte>()->value);
        break;
    case V::Kind::Bool:
        out << (value.get_if<V::Bool>()->value ? "true" : "false");
        break;
    case V::Kind::Int16:
        out << value.get_if<V::Int16>()->value;
        break;
    case V::Kind::UInt16:
        out << value.get_if<V::UInt16>()->value;
        break;
    case V::Kind::Int32:
        out << value.get_if<V::Int32>()->value;
        break;
    case V::Kind::UInt32:
        out << value.get_if<V::UInt32>()->value;
        break;
    case V::Kind::Int64:
        out << value.get_if<V::Int64>()->value;
        break;
    case V::Kind::UInt64:
        out << value.get_if<V::UInt64>()->value;
        break;
    case V::Kind::Double:
        out << value.get_if<V::Double>()->value;
        break;
    case V::Kind::String:
    case V::Kind::ObjectPath:
    case V::Kind::Signature:
        out << zub::process::quoted(*value.as_str());
        break;
    case V::Kind::Array: {
        const auto* array = value.get_if<V::Array>();
        out << zub::process::quoted(array->element_signature);
        for (const auto& item : array->items)
            out << ", " << item;
        break;
    }
    case V::Kind::Struct: {
        const char* separator = "";
        for (const auto& field : value.get_if<V::Struct>()->fields) {
            out << separator << field;
            separator = ", ";
        }
        break;
    }
    case V::Kind::DictEntry:
        out << value.get_if<V::DictEntry>()->key() << ", " << value.get_if<V::DictEntry>()->value();
        break;
    case V::Kind::Variant:
        out << value.get_if<V::Variant>()->inner();
        break;
    }
    return out << ')';
}

}
