#include "gio_values.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include <zub/platform/dbus/signature.hpp>

namespace zub::platform::testing {

using V = DbusValue;

GVariant* to_gvariant(const DbusValue& value)
{
    switch (value.kind()) {
    case V::Kind::Byte:
        return g_variant_new_byte(value.get_if<V::Byte>()->value);
    case V::Kind::Bool:
        return g_variant_new_boolean(value.get_if<V::Bool>()->value);
    case V::Kind::Int16:
        return g_variant_new_int16(value.get_if<V::Int16>()->value);
    case V::Kind::UInt16:
        return g_variant_new_uint16(value.get_if<V::UInt16>()->value);
    case V::Kind::Int32:
        return g_variant_new_int32(value.get_if<V::Int32>()->value);
    case V::Kind::UInt32:
        return g_variant_new_uint32(value.get_if<V::UInt32>()->value);
    case V::Kind::Int64:
        return g_variant_new_int64(value.get_if<V::Int64>()->value);
    case V::Kind::UInt64:
        return g_variant_new_uint64(value.get_if<V::UInt64>()->value);
    case V::Kind::Double:
        return g_variant_new_double(value.get_if<V::Double>()->value);
    case V::Kind::String:
        return g_variant_new_string(value.get_if<V::String>()->value.c_str());
    case V::Kind::ObjectPath:
        return g_variant_new_object_path(value.get_if<V::ObjectPath>()->value.c_str());
    case V::Kind::Signature:
        return g_variant_new_signature(value.get_if<V::Signature>()->value.c_str());
    case V::Kind::Array: {
        const auto* array = value.get_if<V::Array>();
        GVariantType* element = g_variant_type_new(array->element_signature.c_str());
        std::vector<GVariant*> children;
        for (const auto& item : array->items)
            children.push_back(to_gvariant(item));
        GVariant* result = g_variant_new_array(element, children.data(), children.size());
        g_variant_type_free(element);
        return result;
    }
    case V::Kind::Struct: {
        std::vector<GVariant*> children;
        for (const auto& field : value.get_if<V::Struct>()->fields)
            children.push_back(to_gvariant(field));
        return g_variant_new_tuple(children.data(), children.size());
    }
    case V::Kind::DictEntry: {
        const auto* entry = value.get_if<V::DictEntry>();
        return g_variant_new_dict_entry(to_gvariant(entry->key()), to_gvariant(entry->value()));
    }
    case V::Kind::Variant:
        return g_variant_new_variant(to_gvariant(value.get_if<V::Variant>()->inner()));
    }
    throw std::logic_error("unknown kind");
}

DbusValue from_gvariant(GVariant* variant)
{
    const GVariantType* type = g_variant_get_type(variant);
    if (g_variant_type_is_array(type)) {
        const GVariantType* element = g_variant_type_element(type);
        V::Array array {
            std::string(g_variant_type_peek_string(element), g_variant_type_get_string_length(element)), {}
        };
        const size_t count = g_variant_n_children(variant);
        for (size_t i = 0; i < count; ++i) {
            GVariantPtr child(g_variant_get_child_value(variant, i));
            array.items.push_back(from_gvariant(child.get()));
        }
        return array;
    }
    if (g_variant_type_is_tuple(type)) {
        V::Struct fields;
        const size_t count = g_variant_n_children(variant);
        for (size_t i = 0; i < count; ++i) {
            GVariantPtr child(g_variant_get_child_value(variant, i));
            fields.fields.push_back(from_gvariant(child.get()));
        }
        return fields;
    }
    if (g_variant_type_is_dict_entry(type)) {
        GVariantPtr key(g_variant_get_child_value(variant, 0));
        GVariantPtr content(g_variant_get_child_value(variant, 1));
        return V::DictEntry(from_gvariant(key.get()), from_gvariant(content.get()));
    }
    switch (g_variant_classify(variant)) {
    case G_VARIANT_CLASS_BYTE:
        return V::Byte { g_variant_get_byte(variant) };
    case G_VARIANT_CLASS_BOOLEAN:
        return V::Bool { g_variant_get_boolean(variant) != FALSE };
    case G_VARIANT_CLASS_INT16:
        return V::Int16 { g_variant_get_int16(variant) };
    case G_VARIANT_CLASS_UINT16:
        return V::UInt16 { g_variant_get_uint16(variant) };
    case G_VARIANT_CLASS_INT32:
        return V::Int32 { g_variant_get_int32(variant) };
    case G_VARIANT_CLASS_UINT32:
        return V::UInt32 { g_variant_get_uint32(variant) };
    case G_VARIANT_CLASS_INT64:
        return V::Int64 { g_variant_get_int64(variant) };
    case G_VARIANT_CLASS_UINT64:
        return V::UInt64 { g_variant_get_uint64(variant) };
    case G_VARIANT_CLASS_DOUBLE:
        return V::Double { g_variant_get_double(variant) };
    case G_VARIANT_CLASS_STRING:
        return V::String { g_variant_get_string(variant, nullptr) };
    case G_VARIANT_CLASS_OBJECT_PATH:
        return V::ObjectPath { g_variant_get_string(variant, nullptr) };
    case G_VARIANT_CLASS_SIGNATURE:
        return V::Signature { g_variant_get_string(variant, nullptr) };
    case G_VARIANT_CLASS_VARIANT: {
        GVariantPtr inner(g_variant_get_variant(variant));
        return V::variant(from_gvariant(inner.get()));
    }
    default:
        throw std::logic_error("GVariant of a type this client has no kind for");
    }
}

GObjectPtr<GDBusMessage> to_gdbus(const Message& message)
{
    GObjectPtr<GDBusMessage> out(g_dbus_message_new());
    g_dbus_message_set_message_type(out.get(), static_cast<GDBusMessageType>(message.kind));
    g_dbus_message_set_flags(out.get(), static_cast<GDBusMessageFlags>(message.flags));
    g_dbus_message_set_serial(out.get(), message.serial);
    auto text = [](const std::optional<std::string>& field) { return field ? field->c_str() : nullptr; };
    g_dbus_message_set_path(out.get(), text(message.path));
    g_dbus_message_set_interface(out.get(), text(message.interface));
    g_dbus_message_set_member(out.get(), text(message.member));
    g_dbus_message_set_error_name(out.get(), text(message.error_name));
    g_dbus_message_set_destination(out.get(), text(message.destination));
    g_dbus_message_set_sender(out.get(), text(message.sender));
    if (message.reply_serial)
        g_dbus_message_set_reply_serial(out.get(), *message.reply_serial);
    if (!message.body.empty()) {
        std::vector<GVariant*> values;
        for (const auto& value : message.body)
            values.push_back(to_gvariant(value));
        g_dbus_message_set_body(out.get(), g_variant_new_tuple(values.data(), values.size()));
    }
    return out;
}

Message from_gdbus(GDBusMessage* message)
{
    Message out;
    out.kind = static_cast<MessageType>(g_dbus_message_get_message_type(message));
    out.flags = static_cast<uint8_t>(g_dbus_message_get_flags(message));
    out.serial = g_dbus_message_get_serial(message);
    auto text = [](const char* field) { return field ? std::optional<std::string>(field) : std::nullopt; };
    out.path = text(g_dbus_message_get_path(message));
    out.interface = text(g_dbus_message_get_interface(message));
    out.member = text(g_dbus_message_get_member(message));
    out.error_name = text(g_dbus_message_get_error_name(message));
    out.destination = text(g_dbus_message_get_destination(message));
    out.sender = text(g_dbus_message_get_sender(message));
    if (GVariant* serial = g_dbus_message_get_header(message, G_DBUS_MESSAGE_HEADER_FIELD_REPLY_SERIAL))
        out.reply_serial = g_variant_get_uint32(serial);
    if (GVariant* body = g_dbus_message_get_body(message)) {
        const size_t count = g_variant_n_children(body);
        for (size_t i = 0; i < count; ++i) {
            GVariantPtr child(g_variant_get_child_value(body, i));
            out.body.push_back(from_gvariant(child.get()));
        }
    }
    return out;
}

// --- Random values --------------------------------------------------------------------------------

std::string RandomMessages::text()
{
    static const char* const PIECES[] = { "a", "Z", "0", " ", "_", "/", "\"", "\\", "\n", "\x7f", "\xc3\xa9",
        "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xef\xbf\xbd", "dbus", "%20" };
    std::string out;
    const int length = below(4) == 0 ? below(200) : below(12);
    for (int i = 0; i < length; ++i)
        out += PIECES[below(static_cast<int>(std::size(PIECES)))];
    return out;
}

std::string RandomMessages::name_element(bool allow_hyphen)
{
    static constexpr char FIRST[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    static constexpr char REST[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
    std::string out(1, FIRST[below(sizeof FIRST - 1)]);
    const int length = below(8);
    for (int i = 0; i < length; ++i)
        out += allow_hyphen && below(10) == 0 ? '-' : REST[below(sizeof REST - 1)];
    return out;
}

std::string RandomMessages::interface_name()
{
    std::string out = name_element(false);
    const int more = 1 + below(3);
    for (int i = 0; i < more; ++i)
        out += "." + name_element(false);
    return out;
}

std::string RandomMessages::object_path()
{
    const int elements = below(4);
    if (elements == 0)
        return "/";
    std::string out;
    for (int i = 0; i < elements; ++i)
        out += "/" + name_element(false);
    return out;
}

std::string RandomMessages::bus_name()
{
    if (below(2) == 0)
        return ":" + std::to_string(below(9)) + "." + std::to_string(below(10000));
    std::string out = name_element(true);
    out += "." + name_element(true);
    return out;
}

std::string RandomMessages::signature_of_random_type(int depth)
{
    static constexpr char BASIC[] = "ybnqiuxtdsog";
    const int choice = depth >= 3 ? below(13) : below(17);
    if (choice < 12)
        return std::string(1, BASIC[choice]);
    switch (choice) {
    case 12:
        return "v";
    case 13:
        return "a" + signature_of_random_type(depth + 1);
    case 14:
        return "a{" + std::string(1, BASIC[below(12)]) + signature_of_random_type(depth + 1) + "}";
    default: {
        std::string out = "(";
        const int fields = 1 + below(3);
        for (int i = 0; i < fields; ++i)
            out += signature_of_random_type(depth + 1);
        return out + ")";
    }
    }
}

DbusValue RandomMessages::value_of_type(std::string_view type, int depth)
{
    std::uniform_int_distribution<uint64_t> bits;
    switch (type[0]) {
    case 'y':
        return V::Byte { static_cast<uint8_t>(bits(m_random)) };
    case 'b':
        return V::Bool { below(2) == 1 };
    case 'n':
        return V::Int16 { static_cast<int16_t>(bits(m_random)) };
    case 'q':
        return V::UInt16 { static_cast<uint16_t>(bits(m_random)) };
    case 'i':
        return V::Int32 { static_cast<int32_t>(bits(m_random)) };
    case 'u':
        return V::UInt32 { static_cast<uint32_t>(bits(m_random)) };
    case 'x':
        return V::Int64 { static_cast<int64_t>(bits(m_random)) };
    case 't':
        return V::UInt64 { bits(m_random) };
    case 'd': {
        double number;
        do {
            const uint64_t raw = bits(m_random);
            std::memcpy(&number, &raw, sizeof number);
        } while (std::isnan(number));
        return V::Double { number };
    }
    case 's':
        return V::String { text() };
    case 'o':
        return V::ObjectPath { object_path() };
    case 'g': {
        // Never empty: GIO 2.74 loses an empty signature at the end of some arrays of dict entries
        // (its own writer's output too), which is GIO's fault, not the wire form's.
        std::string signature;
        const int types = 1 + below(3);
        for (int i = 0; i < types; ++i)
            signature += signature_of_random_type(depth + 1);
        return V::Signature { signature };
    }
    case 'v':
        return V::variant(value(depth + 1));
    case 'a': {
        const std::string element(type.substr(1));
        V::Array array { element, {} };
        const int count = depth >= 3 ? below(3) : below(6);
        for (int i = 0; i < count; ++i)
            array.items.push_back(value_of_type(element, depth + 1));
        return array;
    }
    case '{': {
        const std::string_view inner = type.substr(1, type.size() - 2);
        return V::DictEntry(
            value_of_type(inner.substr(0, 1), depth + 1), value_of_type(inner.substr(1), depth + 1));
    }
    case '(': {
        V::Struct fields;
        std::string_view inner = type.substr(1, type.size() - 2);
        while (!inner.empty()) {
            const size_t length = *parse_signature(inner);
            fields.fields.push_back(value_of_type(inner.substr(0, length), depth + 1));
            inner.remove_prefix(length);
        }
        return fields;
    }
    }
    throw std::logic_error("unexpected type code");
}

DbusValue RandomMessages::value(int depth)
{
    const std::string type = signature_of_random_type(depth);
    return value_of_type(type, depth);
}

Message RandomMessages::message()
{
    Message out;
    out.kind = static_cast<MessageType>(1 + below(4));
    out.flags = static_cast<uint8_t>(below(8));
    out.serial = 1 + static_cast<uint32_t>(below(1 << 30));
    switch (out.kind) {
    case MessageType::MethodCall:
        out.path = object_path();
        out.member = name_element(false);
        if (below(2))
            out.interface = interface_name();
        if (below(2))
            out.destination = bus_name();
        break;
    case MessageType::MethodReturn:
        out.reply_serial = 1 + static_cast<uint32_t>(below(1 << 30));
        break;
    case MessageType::Error:
        out.error_name = interface_name();
        out.reply_serial = 1 + static_cast<uint32_t>(below(1 << 30));
        break;
    case MessageType::Signal:
        out.path = object_path();
        out.interface = interface_name();
        out.member = name_element(false);
        break;
    }
    if (out.kind != MessageType::MethodCall && out.kind != MessageType::Signal && below(2))
        out.destination = bus_name();
    if (below(2))
        out.sender = bus_name();
    // Values while the body signature stays well inside its 255 bytes.
    const int values = below(5);
    size_t signature_length = 0;
    for (int i = 0; i < values; ++i) {
        DbusValue next = value(0);
        signature_length += next.signature().size();
        if (signature_length > 200)
            break;
        out.body.push_back(std::move(next));
    }
    return out;
}

}
