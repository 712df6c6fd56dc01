// Properties and introspection answers shared by the tray item's two objects.
#include "read_only_properties.hpp"

namespace zub::platform::detail {

const std::string_view PROPERTIES_INTERFACE_XML
    = " <interface name=\"org.freedesktop.DBus.Properties\">\n"
      "  <method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
      "<arg type=\"v\" direction=\"out\"/></method>\n"
      "  <method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" "
      "direction=\"out\"/></method>\n"
      " </interface>\n";

namespace {

    // The index of the first of the first `count` arguments that is not a String value.
    std::optional<size_t> first_non_string(const std::vector<DbusValue>& body, size_t count)
    {
        for (size_t index = 0; index < count; ++index) {
            if (index >= body.size() || !body[index].get_if<DbusValue::String>())
                return index;
        }
        return std::nullopt;
    }

    MethodError not_a_string(size_t index)
    {
        return invalid_args("argument " + std::to_string(index) + " must be a string");
    }

    bool names_interface(std::string_view asked, std::string_view interface)
    {
        return asked.empty() || asked == interface;
    }

}

MethodError invalid_args(std::string message)
{
    return MethodError("org.freedesktop.DBus.Error.InvalidArgs", std::move(message));
}

Answer answer_properties(
    const IncomingCall& call, std::string_view interface, const std::function<PropertyList()>& properties)
{
    if (call.member == "GetAll") {
        if (auto bad = first_non_string(call.body, 1))
            return Err { not_a_string(*bad) };
        PropertyList all;
        if (names_interface(call.body[0].get_if<DbusValue::String>()->value, interface))
            all = properties();
        return std::vector<DbusValue> { DbusValue::dict_sv(std::move(all)) };
    }
    if (call.member == "Get") {
        if (auto bad = first_non_string(call.body, 2))
            return Err { not_a_string(*bad) };
        const std::string& asked = call.body[0].get_if<DbusValue::String>()->value;
        const std::string& name = call.body[1].get_if<DbusValue::String>()->value;
        if (names_interface(asked, interface)) {
            for (auto& [property, value] : properties()) {
                if (property == name)
                    return std::vector<DbusValue> { DbusValue::variant(std::move(value)) };
            }
        }
        return Err { unknown_property_error(name) };
    }
    if (call.member == "Set")
        return Err { MethodError("org.freedesktop.DBus.Error.PropertyReadOnly", "properties are read-only") };
    return Err { unknown_method_error(call) };
}

Answer introspection_answer(std::string_view fragment)
{
    return std::vector<DbusValue> { DbusValue::String { introspection_xml(fragment, {}) } };
}

std::vector<std::string> text_items(const DbusValue& value)
{
    std::vector<std::string> texts;
    if (const auto* items = value.as_array()) {
        for (const auto& item : *items) {
            if (auto text = item.as_str())
                texts.emplace_back(*text);
        }
    }
    return texts;
}

std::vector<int32_t> int32_items(const DbusValue& value)
{
    std::vector<int32_t> numbers;
    if (const auto* items = value.as_array()) {
        for (const auto& item : *items) {
            if (const auto* number = item.get_if<DbusValue::Int32>())
                numbers.push_back(number->value);
        }
    }
    return numbers;
}

}
