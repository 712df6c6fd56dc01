// GIO's GDBusMessage is an independent reading and writing of the wire format: what this client
// writes must parse there to the same message, and what GIO writes, in either byte order, must
// decode here to the same message.
#include <gtest/gtest.h>

#include <zub/platform/dbus/message.hpp>

#include "gio_values.hpp"

namespace zub::platform {
namespace {

    using testing::from_gdbus;
    using testing::GObjectPtr;
    using testing::RandomMessages;
    using testing::to_gdbus;

    constexpr int MESSAGES = 10000;

    TEST(DbusGioOracle, MessagesEncodedHereParseInGio)
    {
        RandomMessages random(20240601);
        for (int i = 0; i < MESSAGES; ++i) {
            const Message message = random.message();
            auto bytes = encode_message(message);
            ASSERT_TRUE(bytes) << bytes.error() << "\n" << message;
            GError* error = nullptr;
            GObjectPtr<GDBusMessage> parsed(g_dbus_message_new_from_blob(
                bytes->data(), bytes->size(), G_DBUS_CAPABILITY_FLAGS_NONE, &error));
            ASSERT_NE(parsed, nullptr) << (error ? error->message : "") << "\n" << message;
            ASSERT_EQ(from_gdbus(parsed.get()), message) << "message " << i;
            EXPECT_EQ(g_dbus_message_get_byte_order(parsed.get()), G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN);
        }
    }

    TEST(DbusGioOracle, MessagesWrittenByGioDecodeHereInBothByteOrders)
    {
        RandomMessages random(77);
        for (int i = 0; i < MESSAGES; ++i) {
            const Message message = random.message();
            GObjectPtr<GDBusMessage> written = to_gdbus(message);
            const bool big_endian = i % 2 == 1;
            g_dbus_message_set_byte_order(written.get(),
                big_endian ? G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN : G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN);
            gsize size = 0;
            GError* error = nullptr;
            guchar* blob = g_dbus_message_to_blob(written.get(), &size, G_DBUS_CAPABILITY_FLAGS_NONE, &error);
            ASSERT_NE(blob, nullptr) << (error ? error->message : "") << "\n" << message;
            ASSERT_EQ(blob[0], big_endian ? 'B' : 'l');
            auto decoded = decode_message(std::span<const uint8_t>(blob, size));
            g_free(blob);
            ASSERT_TRUE(decoded) << decoded.error() << "\n" << message;
            ASSERT_EQ(*decoded, message) << "message " << i;
        }
    }

}
}
