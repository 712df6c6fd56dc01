// The verbs that answer dialogs in scripted dialog mode.

#include <zub/core/dialogs/present.hpp>
#include <zub/reactive/waker.hpp>

#include "ui_thread_fixture.hpp"

namespace zub::script::test {
namespace {

    class PresentationStepsTest : public UiThreadTest {
    protected:
        void SetUp() override
        {
            UiThreadTest::SetUp();
            ASSERT_TRUE(zub::core::set_dialog_mode(zub::core::DialogMode::Scripted).is_ok());
        }
        void TearDown() override
        {
            presentation.reset();
            UiThreadTest::TearDown();
        }
        // Presents an alert; in scripted mode it waits for a respond step.
        void present(std::string title)
        {
            zub::core::PresentSpec spec;
            spec.content = zub::core::PresentSpec::Alert { std::move(title), {}, std::nullopt };
            presentation.emplace(std::move(spec));
            EXPECT_FALSE(presentation->poll(zub::Waker([] {})));
        }
        std::optional<zub::core::Answer> answer()
        {
            return presentation->poll(zub::Waker([] {}));
        }
        std::optional<zub::core::Presentation> presentation;
    };

    TEST_F(PresentationStepsTest, AssertionsSeeThePendingPresentationAndRespondAnswersIt)
    {
        EXPECT_TRUE(run(R"({"op":"assert_not_presented"})").ok);
        Reply none = run(R"({"op":"assert_presented"})");
        EXPECT_EQ(none.error, "no modal presented");
        EXPECT_TRUE(none.retryable);
        EXPECT_EQ(run(R"({"op":"respond","button":0})").error, "no modal to respond to");

        present("\u2068Delete\u2069 \u2068file?\u2069");
        EXPECT_EQ(run(R"({"op":"assert_not_presented"})").error,
            "unanswered presentation: \"\u2068Delete\u2069 \u2068file?\u2069\"");
        EXPECT_TRUE(run(R"({"op":"assert_presented"})").ok);
        EXPECT_TRUE(run(R"({"op":"assert_presented","title":"Delete file?"})").ok)
            << "isolates do not count, the last one at the very end included";
        EXPECT_EQ(run(R"({"op":"assert_presented","title":"Keep?"})").error,
            "modal title \"Delete file?\" != expected \"Keep?\"");
        Reply changing = run(R"({"op":"dialog_mode","mode":"native"})");
        EXPECT_EQ(changing.error, "answer pending dialogs with respond before changing dialog_mode");
        EXPECT_FALSE(changing.retryable);
        EXPECT_TRUE(run(R"({"op":"dialog_mode","mode":"scripted"})").ok) << "the mode in force";

        ASSERT_TRUE(run(R"({"op":"respond","button":1,"text":"typed"})").ok);
        EXPECT_EQ(answer(), zub::core::Answer::entered("typed")) << "a text wins over a button";
        EXPECT_TRUE(run(R"({"op":"assert_not_presented"})").ok);
    }

    TEST_F(PresentationStepsTest, RespondAnswersByTheFirstFieldThatApplies)
    {
        struct Case {
            const char* step;
            zub::core::Answer answer;
        } cases[] = {
            { R"({"op":"respond","dismiss":true,"button":2})", zub::core::Answer::dismissed() },
            { R"({"op":"respond","button":2})", zub::core::Answer::chosen(2) },
            { R"({"op":"respond"})", zub::core::Answer::dismissed() },
            { R"({"op":"respond","path":"/srv/notes.txt"})",
                zub::core::Answer::chose_files({ "/srv/notes.txt" }) },
            { R"({"op":"respond","path":"notes.txt"})",
                zub::core::Answer::chose_files(
                    { (std::filesystem::current_path() / "notes.txt").string() }) },
        };
        for (const Case& c : cases) {
            present("Pick");
            ASSERT_TRUE(run(c.step).ok) << c.step;
            EXPECT_EQ(answer(), c.answer) << c.step;
        }
    }

}
}
