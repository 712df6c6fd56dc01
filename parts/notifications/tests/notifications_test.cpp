#include <zub/notifications/notifications.hpp>

#include <gtest/gtest.h>

namespace {

using zub::notifications::NotificationError;
using zub::notifications::NotificationRequest;

// What the notifications page schedules from its fields.
NotificationRequest page_request()
{
    NotificationRequest request;
    request.title = "Title";
    request.body = "Body";
    request.sound = "default";
    request.category = "notify";
    return request;
}

TEST(Notifications, SchedulingIsUnsupportedAndStillDrawsIdentifiers)
{
    const uint64_t before = zub::notifications::peek_next_identifier();
    for (int i = 0; i < 2; ++i) {
        auto result = zub::notifications::schedule(page_request());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), NotificationError::unsupported());
        EXPECT_EQ(result.error().text(), "local notifications are not supported here");
    }
    EXPECT_EQ(zub::notifications::peek_next_identifier(), before + 2);
}

TEST(Notifications, ARequestWithItsOwnIdentifierDrawsNone)
{
    const uint64_t before = zub::notifications::peek_next_identifier();
    NotificationRequest request = page_request();
    request.identifier = 77;
    request.delay_seconds = 5;
    EXPECT_EQ(zub::notifications::schedule(std::move(request)).error().kind(),
        NotificationError::Kind::Unsupported);
    EXPECT_EQ(zub::notifications::peek_next_identifier(), before);
}

TEST(Notifications, ErrorTexts)
{
    struct Case {
        const char* name;
        NotificationError error;
        const char* text;
    };
    const Case cases[] = {
        { "unsupported", NotificationError::unsupported(), "local notifications are not supported here" },
        { "permission", NotificationError::permission_denied(), "notification permission not granted" },
        { "platform", NotificationError::platform("bus gone"), "bus gone" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.text(), c.text) << c.name;
}

}
