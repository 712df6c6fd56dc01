#pragma once

// Conversions between this client's values and messages and GIO's GVariant and GDBusMessage, so
// that GIO's own D-Bus code can check what this client writes and reads.

#include <gio/gio.h>

#include <memory>
#include <random>

#include <zub/platform/dbus/message.hpp>

namespace zub::platform::testing {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GVariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// A floating GVariant of the same type and content.
GVariant* to_gvariant(const DbusValue& value);
DbusValue from_gvariant(GVariant* variant);

// A GDBusMessage with the same kind, flags, serial, header fields and body.
GObjectPtr<GDBusMessage> to_gdbus(const Message& message);
Message from_gdbus(GDBusMessage* message);

// Random values and messages that the protocol allows: valid names and texts, finite doubles,
// dict entries only as array items, nesting a few levels deep.
class RandomMessages {
public:
    explicit RandomMessages(uint32_t seed)
        : m_random(seed)
    {
    }

    Message message();
    DbusValue value(int depth);
    std::string signature_of_random_type(int depth);

private:
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }
    std::string text();
    std::string name_element(bool allow_hyphen);
    std::string interface_name();
    std::string object_path();
    std::string bus_name();
    DbusValue value_of_type(std::string_view type, int depth);

    std::mt19937 m_random;
};

}
