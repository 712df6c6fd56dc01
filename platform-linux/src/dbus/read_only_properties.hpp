#pragma once

// What the tray item and its menu object answer alike: org.freedesktop.DBus.Properties over
// read-only properties, and their introspection.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/platform/dbus/connection.hpp>

namespace zub::platform::detail {

using Answer = Result<std::vector<DbusValue>, MethodError>;
using PropertyList = std::vector<std::pair<std::string, DbusValue>>;

constexpr std::string_view PROPERTIES = "org.freedesktop.DBus.Properties";
constexpr std::string_view INTROSPECTABLE = "org.freedesktop.DBus.Introspectable";

MethodError invalid_args(std::string message);

// Get, GetAll and Set of an object whose properties all belong to `interface`; `properties`
// gives them in their order (it is called only by Get and GetAll).
Answer answer_properties(
    const IncomingCall& call, std::string_view interface, const std::function<PropertyList()>& properties);

// The introspection lines of org.freedesktop.DBus.Properties (Get and GetAll), which both objects
// end their fragments with.
extern const std::string_view PROPERTIES_INTERFACE_XML;

// The object's introspection document around its own interfaces' fragment.
Answer introspection_answer(std::string_view fragment);

// The text items of a value taken as an array through variants: strings, object paths and
// signatures, themselves through variants; nothing for a value that is not an array.
std::vector<std::string> text_items(const DbusValue& value);
// The Int32 items of a value taken as an array through variants.
std::vector<int32_t> int32_items(const DbusValue& value);

}
