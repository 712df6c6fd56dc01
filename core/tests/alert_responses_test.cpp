#include <gtest/gtest.h>

#include <zub/core/dialogs/alert_responses.hpp>

namespace zub::core::testing {
namespace {

    PresentSpec::Alert alert(std::vector<AlertButton> buttons)
    {
        return { "Delete file?", std::move(buttons), {} };
    }

    TEST(AlertResponses, EscapeAnswersTheCancelButton)
    {
        struct Case {
            const char* name;
            std::vector<AlertButton> buttons;
            Answer on_escape;
            std::optional<uint64_t> default_response;
        };
        const Case cases[] = {
            { "OK, Delete, Cancel",
                { { "OK", ButtonRole::Default }, { "Delete", ButtonRole::Destructive },
                    { "Cancel", ButtonRole::Cancel } },
                Answer::chosen(2), 0 },
            { "cancel first", { { "Cancel", ButtonRole::Cancel }, { "Go", ButtonRole::Default } },
                Answer::chosen(0), 1 },
            { "no cancel button", { { "OK", ButtonRole::Default }, { "Delete", ButtonRole::Destructive } },
                Answer::dismissed(), 0 },
            { "the last default wins", { { "A", ButtonRole::Default }, { "B", ButtonRole::Default } },
                Answer::dismissed(), 1 },
            { "no buttons", {}, Answer::dismissed(), std::nullopt },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            PresentSpec::Alert a = alert(c.buttons);
            EXPECT_EQ(alert_escape_answer(a), c.on_escape);
            EXPECT_EQ(alert_responses(a).default_response, c.default_response);
        }
    }

    TEST(AlertResponses, ResponseIdsAreButtonPositions)
    {
        PresentSpec::Alert a
            = alert({ { "OK" }, { "Delete", ButtonRole::Destructive }, { "Cancel", ButtonRole::Cancel } });
        struct Case {
            const char* id;
            Answer expected;
        };
        const Case cases[] = {
            { "0", Answer::chosen(0) },
            { "2", Answer::chosen(2) },
            { "3", Answer::dismissed() },
            { "close", Answer::dismissed() },
            { "", Answer::dismissed() },
            { "1x", Answer::dismissed() },
            { "-1", Answer::dismissed() },
            { "99999999999999999999999", Answer::dismissed() },
        };
        for (const Case& c : cases)
            EXPECT_EQ(alert_answer(c.id, a), c.expected) << c.id;
    }

}
}
