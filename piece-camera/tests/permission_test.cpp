#include <zub/camera/permission.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Permission, CodesAnswerZeroUpToFourAndFourAbove)
{
    struct Case {
        const char* name;
        uint32_t code;
        uint8_t status;
    };
    const Case cases[] = {
        { "zero", 0, 0 },
        { "one", 1, 0 },
        { "four", 4, 0 },
        { "five", 5, 4 },
        { "largest", 4294967295u, 4 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zub::camera::permission_status(c.code), c.status) << c.name;
        int calls = 0;
        uint8_t seen = 99;
        zub::camera::request_permission_with(c.code, [&](uint8_t status) {
            ++calls;
            seen = status;
        });
        EXPECT_EQ(calls, 1) << c.name; // before returning
        EXPECT_EQ(seen, c.status) << c.name;
        auto answer = zub::camera::request_permission(c.code);
        EXPECT_FALSE(answer.done()) << c.name;
        EXPECT_EQ(answer.poll(zub::Waker([] {})), c.status) << c.name;
        EXPECT_TRUE(answer.done()) << c.name;
    }
}

TEST(Permission, TheFirstPollAnswersAndStoresNoWaker)
{
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    auto answer = zub::camera::request_permission(2);
    int woken = 0;
    {
        zub::Waker waker([token, &woken] { ++woken; });
        token.reset();
        EXPECT_EQ(answer.poll(waker), 0);
    }
    // Had the slot kept a copy of the waker, its callable (and the token) would still be alive.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(woken, 0);
    // The status is taken once.
    EXPECT_EQ(answer.poll(zub::Waker([] {})), zub::camera::PERMISSION_PENDING);
}

}
