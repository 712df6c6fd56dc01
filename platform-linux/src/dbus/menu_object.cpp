// The tray item's menu, served at "/MenuBar" as "com.canonical.dbusmenu" from the item's state.
#include <zub/platform/dbus/status_item.hpp>

#include "read_only_properties.hpp"

namespace zub::platform {

namespace {

    using detail::Answer;
    using V = DbusValue;

    constexpr std::string_view MENU_INTERFACE = "com.canonical.dbusmenu";

    std::string doubled_underscores(std::string_view label)
    {
        std::string text;
        text.reserve(label.size());
        for (char c : label) {
            text += c;
            if (c == '_')
                text += '_';
        }
        return text;
    }

    detail::PropertyList object_properties()
    {
        detail::PropertyList list;
        list.emplace_back("Version", V::UInt32 { 3 });
        list.emplace_back("TextDirection", V::String { "ltr" });
        list.emplace_back("Status", V::String { "normal" });
        list.emplace_back("IconThemePath", DbusValue::array("s", {}));
        return list;
    }

    // (ia{sv}av): the node's id, its properties (only the wanted ones when any are named) and its
    // children down to `depth` levels (all of them for a negative depth).
    DbusValue layout_node(int32_t id, MenuProperties properties, const std::vector<MenuEntry>& children,
        int32_t depth, const std::vector<std::string>& names)
    {
        std::vector<DbusValue> nodes;
        if (depth != 0) {
            const int32_t below = depth > 0 ? depth - 1 : -1;
            nodes.reserve(children.size());
            for (const auto& child : children) {
                nodes.push_back(DbusValue::variant(
                    layout_node(child.id, menu_item_properties(child), child.children, below, names)));
            }
        }
        return V::Struct { { V::Int32 { id }, DbusValue::dict_sv(std::move(properties), names),
            DbusValue::array("v", std::move(nodes)) } };
    }

    // The properties of the root (id 0) or of an entry; none for an unknown id.
    std::optional<MenuProperties> properties_of(const std::vector<MenuEntry>& menu, int32_t id)
    {
        if (id == 0)
            return root_menu_properties();
        if (const MenuEntry* entry = find_menu_entry(menu, id))
            return menu_item_properties(*entry);
        return std::nullopt;
    }

    DbusValue group_item(int32_t id, MenuProperties properties, const std::vector<std::string>& names)
    {
        return V::Struct { { V::Int32 { id }, DbusValue::dict_sv(std::move(properties), names) } };
    }

    DbusValue id_array(const std::vector<int32_t>& ids)
    {
        std::vector<DbusValue> items;
        items.reserve(ids.size());
        for (int32_t id : ids)
            items.emplace_back(V::Int32 { id });
        return DbusValue::array("i", std::move(items));
    }

    const V::Int32* int32_at(const std::vector<DbusValue>& body, size_t index)
    {
        return index < body.size() ? body[index].get_if<V::Int32>() : nullptr;
    }

    const V::String* string_at(const std::vector<DbusValue>& body, size_t index)
    {
        return index < body.size() ? body[index].get_if<V::String>() : nullptr;
    }

    Answer get_layout(StatusItemShared& shared, const std::vector<DbusValue>& body)
    {
        const auto* parent = int32_at(body, 0);
        const auto* depth = int32_at(body, 1);
        if (body.size() != 3 || !parent || !depth)
            return Err { detail::invalid_args("expected (iias)") };
        const std::vector<std::string> names = detail::text_items(body[2]);
        std::lock_guard lock(shared.state_lock);
        std::optional<DbusValue> node;
        if (parent->value == 0) {
            node = layout_node(0, root_menu_properties(), shared.menu, depth->value, names);
        } else if (const MenuEntry* entry = find_menu_entry(shared.menu, parent->value)) {
            node = layout_node(entry->id, menu_item_properties(*entry), entry->children, depth->value, names);
        } else {
            return Err { no_menu_entry_error(parent->value) };
        }
        return std::vector<DbusValue> { V::UInt32 { shared.revision }, std::move(*node) };
    }

    Answer get_group_properties(StatusItemShared& shared, const std::vector<DbusValue>& body)
    {
        const std::vector<int32_t> ids
            = body.empty() ? std::vector<int32_t> {} : detail::int32_items(body[0]);
        const std::vector<std::string> names
            = body.size() < 2 ? std::vector<std::string> {} : detail::text_items(body[1]);
        std::vector<DbusValue> items;
        std::lock_guard lock(shared.state_lock);
        if (ids.empty()) {
            for (auto& [id, properties] : flatten_menu(shared.menu))
                items.push_back(group_item(id, std::move(properties), names));
        } else {
            for (int32_t id : ids) {
                if (auto properties = properties_of(shared.menu, id))
                    items.push_back(group_item(id, std::move(*properties), names));
            }
        }
        return std::vector<DbusValue> { DbusValue::array("(ia{sv})", std::move(items)) };
    }

    Answer get_property(StatusItemShared& shared, const std::vector<DbusValue>& body)
    {
        const auto* id = int32_at(body, 0);
        const auto* name = string_at(body, 1);
        if (body.size() != 2 || !id || !name)
            return Err { detail::invalid_args("expected (is)") };
        std::lock_guard lock(shared.state_lock);
        auto properties = properties_of(shared.menu, id->value);
        if (!properties)
            return Err { no_menu_entry_error(id->value) };
        for (auto& [property, value] : *properties) {
            if (property == name->value)
                return std::vector<DbusValue> { DbusValue::variant(std::move(value)) };
        }
        return Err { unknown_property_error(name->value) };
    }

    Answer event(StatusItemShared& shared, const std::vector<DbusValue>& body)
    {
        const auto* id = int32_at(body, 0);
        const auto* event_id = string_at(body, 1);
        if (!id || !event_id)
            return Err { detail::invalid_args("expected (isvu)") };
        if (!menu_event(shared, id->value, event_id->value))
            return Err { no_menu_entry_error(id->value) };
        return std::vector<DbusValue> {};
    }

    Answer event_group(StatusItemShared& shared, const std::vector<DbusValue>& body)
    {
        std::vector<int32_t> errors;
        const std::vector<DbusValue>* events = body.empty() ? nullptr : body[0].as_array();
        if (events) {
            for (const auto& item : *events) {
                const std::vector<DbusValue>* fields = item.as_struct();
                if (!fields || fields->size() < 2)
                    continue;
                const auto* id = (*fields)[0].get_if<V::Int32>();
                const auto* event_id = (*fields)[1].get_if<V::String>();
                if (!id || !event_id)
                    continue;
                if (!menu_event(shared, id->value, event_id->value))
                    errors.push_back(id->value);
            }
        }
        return std::vector<DbusValue> { id_array(errors) };
    }

    Answer about_to_show_group(StatusItemShared& shared, const std::vector<DbusValue>& body)
    {
        const std::vector<int32_t> ids
            = body.empty() ? std::vector<int32_t> {} : detail::int32_items(body[0]);
        std::vector<int32_t> errors;
        {
            std::lock_guard lock(shared.state_lock);
            for (int32_t id : ids) {
                if (id != 0 && !find_menu_entry(shared.menu, id))
                    errors.push_back(id);
            }
        }
        return std::vector<DbusValue> { id_array({}), id_array(errors) };
    }

    Answer menu_method(StatusItemShared& shared, const IncomingCall& call)
    {
        if (call.member == "GetLayout")
            return get_layout(shared, call.body);
        if (call.member == "GetGroupProperties")
            return get_group_properties(shared, call.body);
        if (call.member == "GetProperty")
            return get_property(shared, call.body);
        if (call.member == "Event")
            return event(shared, call.body);
        if (call.member == "EventGroup")
            return event_group(shared, call.body);
        if (call.member == "AboutToShow")
            return std::vector<DbusValue> { V::Bool { false } };
        if (call.member == "AboutToShowGroup")
            return about_to_show_group(shared, call.body);
        return Err { unknown_method_error(call) };
    }

}

const MenuEntry* find_menu_entry(const std::vector<MenuEntry>& entries, int32_t id)
{
    for (const auto& entry : entries) {
        if (entry.id == id)
            return &entry;
        if (const MenuEntry* found = find_menu_entry(entry.children, id))
            return found;
    }
    return nullptr;
}

MenuProperties menu_item_properties(const MenuEntry& entry)
{
    MenuProperties list;
    if (entry.separator) {
        list.emplace_back("type", V::String { "separator" });
        list.emplace_back("visible", V::Bool { entry.visible });
    } else {
        list.emplace_back("label", V::String { doubled_underscores(entry.label) });
        list.emplace_back("enabled", V::Bool { entry.enabled });
        list.emplace_back("visible", V::Bool { entry.visible });
        if (entry.toggle != MenuToggle::None) {
            list.emplace_back("toggle-type", V::String { "checkmark" });
            list.emplace_back("toggle-state", V::Int32 { entry.toggle == MenuToggle::Checked ? 1 : 0 });
        }
    }
    if (!entry.children.empty())
        list.emplace_back("children-display", V::String { "submenu" });
    return list;
}

MenuProperties root_menu_properties()
{
    MenuProperties list;
    list.emplace_back("children-display", V::String { "submenu" });
    return list;
}

std::vector<std::pair<int32_t, MenuProperties>> flatten_menu(const std::vector<MenuEntry>& entries)
{
    std::vector<std::pair<int32_t, MenuProperties>> flat;
    auto walk = [&](const std::vector<MenuEntry>& level, auto& self) -> void {
        for (const auto& entry : level) {
            flat.emplace_back(entry.id, menu_item_properties(entry));
            self(entry.children, self);
        }
    };
    walk(entries, walk);
    return flat;
}

bool menu_event(StatusItemShared& shared, int32_t id, std::string_view event_id)
{
    if (id == 0)
        return true;
    bool clicked;
    {
        std::lock_guard lock(shared.state_lock);
        const MenuEntry* entry = find_menu_entry(shared.menu, id);
        if (!entry)
            return false;
        clicked = entry->enabled && !entry->separator && event_id == "clicked";
    }
    if (clicked)
        dispatch_event(shared, { StatusItemEvent::MenuItem { id } });
    return true;
}

MethodError no_menu_entry_error(int32_t id)
{
    return detail::invalid_args("no menu entry " + std::to_string(id));
}

std::string_view menu_interface_xml()
{
    static const std::string xml = [] {
        std::string text = " <interface name=\"com.canonical.dbusmenu\">\n";
        for (const auto& [name, value] : object_properties())
            text
                += "  <property name=\"" + name + "\" type=\"" + value.signature() + "\" access=\"read\"/>\n";
        struct Arg {
            const char* type;
            const char* name;
            const char* direction;
        };
        auto member = [&](const char* kind, const char* name, std::initializer_list<Arg> args) {
            text += "  <" + std::string(kind) + " name=\"" + name + "\">";
            for (const Arg& arg : args) {
                text += "<arg type=\"" + std::string(arg.type) + "\" name=\"" + arg.name + "\"";
                if (arg.direction)
                    text += " direction=\"" + std::string(arg.direction) + "\"";
                text += "/>";
            }
            text += "</" + std::string(kind) + ">\n";
        };
        member("method", "GetLayout",
            { { "i", "parentId", "in" }, { "i", "recursionDepth", "in" }, { "as", "propertyNames", "in" },
                { "u", "revision", "out" }, { "(ia{sv}av)", "layout", "out" } });
        member("method", "GetGroupProperties",
            { { "ai", "ids", "in" }, { "as", "propertyNames", "in" }, { "a(ia{sv})", "properties", "out" } });
        member(
            "method", "GetProperty", { { "i", "id", "in" }, { "s", "name", "in" }, { "v", "value", "out" } });
        member("method", "Event",
            { { "i", "id", "in" }, { "s", "eventId", "in" }, { "v", "data", "in" },
                { "u", "timestamp", "in" } });
        member("method", "EventGroup", { { "a(isvu)", "events", "in" }, { "ai", "idErrors", "out" } });
        member("method", "AboutToShow", { { "i", "id", "in" }, { "b", "needUpdate", "out" } });
        member("method", "AboutToShowGroup",
            { { "ai", "ids", "in" }, { "ai", "updatesNeeded", "out" }, { "ai", "idErrors", "out" } });
        member("signal", "ItemsPropertiesUpdated",
            { { "a(ia{sv})", "updatedProps", nullptr }, { "a(ias)", "removedProps", nullptr } });
        member("signal", "LayoutUpdated", { { "u", "revision", nullptr }, { "i", "parent", nullptr } });
        member(
            "signal", "ItemActivationRequested", { { "i", "id", nullptr }, { "u", "timestamp", nullptr } });
        text += " </interface>\n";
        text += detail::PROPERTIES_INTERFACE_XML;
        return text;
    }();
    return xml;
}

Result<std::vector<DbusValue>, MethodError> handle_menu_call(
    StatusItemShared& shared, const IncomingCall& call)
{
    if (!call.interface) {
        if (call.member == "Introspect")
            return detail::introspection_answer(menu_interface_xml());
        return menu_method(shared, call);
    }
    if (*call.interface == detail::INTROSPECTABLE) {
        if (call.member == "Introspect")
            return detail::introspection_answer(menu_interface_xml());
        return Err { unknown_method_error(call) };
    }
    if (*call.interface == detail::PROPERTIES)
        return detail::answer_properties(call, MENU_INTERFACE, object_properties);
    if (*call.interface == MENU_INTERFACE)
        return menu_method(shared, call);
    return Err { unknown_method_error(call) };
}

}
