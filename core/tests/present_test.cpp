#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "ui_loop.hpp"
#include <zub/core/dialogs/present.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/testing/support.hpp>

namespace zub::core {
namespace {

    using testing::on_fresh_thread;
    using testing::UiLoop;

    PresentSpec alert(std::string title)
    {
        return PresentSpec { PresentSpec::Alert { std::move(title),
            { { "Cancel", ButtonRole::Cancel }, { "Delete", ButtonRole::Destructive } }, std::nullopt } };
    }

    zub::LocalTask await_answer(PresentSpec spec, std::optional<Answer>& out)
    {
        Answer answer = co_await Presentation(std::move(spec));
        out = std::move(answer);
    }

    using zub::core::testing::install_headless;

    TEST(Presentations, ScriptedModeShowsNothingAndRespondCompletesTheAwaitOnce)
    {
        zub::testing::ScopedEnv env("ZUB_TEST_DIALOGS", "scripted");
        on_fresh_thread([] {
            HeadlessToolkit& toolkit = install_headless(800, 600);
            std::optional<Answer> answer;
            uint64_t task = spawn_task(await_answer(alert("Delete?"), answer));
            EXPECT_EQ(dialog_mode(), DialogMode::Scripted);
            EXPECT_TRUE(toolkit.dialogs.empty());
            auto current = current_presentation();
            ASSERT_TRUE(current);
            EXPECT_EQ(current->first, 1u);
            EXPECT_EQ(current->second, alert("Delete?"));
            EXPECT_TRUE(respond(current->first, Answer::chosen(1)));
            EXPECT_FALSE(answer) << "the answer arrives on the task's next poll";
            UiLoop::run_turn();
            EXPECT_EQ(answer, Answer::chosen(1));
            EXPECT_TRUE(task_finished(task));
            EXPECT_FALSE(respond(current->first, Answer::chosen(0))) << "a second answer finds nothing";
            EXPECT_TRUE(toolkit.closed_dialogs.empty());
        });
    }

    TEST(Presentations, TheModeComesFromTheEnvironmentExactly)
    {
        struct Case {
            const char* name;
            std::optional<std::string> value;
            DialogMode mode;
        };
        const Case cases[] = {
            { "unset", std::nullopt, DialogMode::Native },
            { "scripted", "scripted", DialogMode::Scripted },
            { "capital S", "Scripted", DialogMode::Native },
            { "padded", " scripted", DialogMode::Native },
            { "other", "1", DialogMode::Native },
        };
        for (const Case& c : cases) {
            zub::testing::ScopedEnv env("ZUB_TEST_DIALOGS", c.value);
            on_fresh_thread([&] { EXPECT_EQ(dialog_mode(), c.mode) << c.name; });
        }
    }

    TEST(Presentations, TheNewestPendingPresentationIsCurrent)
    {
        zub::testing::ScopedEnv env("ZUB_TEST_DIALOGS", "scripted");
        on_fresh_thread([] {
            install_headless(800, 600);
            std::optional<Answer> first, second;
            spawn_task(await_answer(alert("one"), first));
            spawn_task(await_answer(alert("two"), second));
            EXPECT_EQ(current_presentation()->first, 2u);
            respond(2, Answer::dismissed());
            UiLoop::run_turn();
            EXPECT_EQ(second, Answer::dismissed());
            EXPECT_FALSE(first);
            EXPECT_EQ(current_presentation()->first, 1u);
        });
    }

    TEST(Presentations, AModeChangeIsRefusedWhilePresentationsArePending)
    {
        zub::testing::ScopedEnv env("ZUB_TEST_DIALOGS", std::nullopt);
        on_fresh_thread([] {
            install_headless(800, 600);
            std::optional<Answer> answer;
            spawn_task(await_answer(alert("native"), answer));
            auto refused = set_dialog_mode(DialogMode::Scripted);
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error(), "answer pending dialogs with respond before changing dialog_mode");
            EXPECT_EQ(dialog_mode(), DialogMode::Native);
            EXPECT_TRUE(set_dialog_mode(DialogMode::Native)) << "the current mode is always accepted";
            respond(1, Answer::dismissed());
            EXPECT_TRUE(set_dialog_mode(DialogMode::Scripted));
        });
    }

    TEST(Presentations, RespondingToANativeDialogDeliversFirstThenClosesIt)
    {
        zub::testing::ScopedEnv env("ZUB_TEST_DIALOGS", std::nullopt);
        on_fresh_thread([] {
            HeadlessToolkit& toolkit = install_headless(800, 600);
            std::optional<Answer> answer;
            spawn_task(await_answer(alert("shown"), answer));
            ASSERT_EQ(toolkit.dialogs.size(), 1u);
            EXPECT_EQ(toolkit.dialogs[0].first, 1u);
            EXPECT_TRUE(respond(1, Answer::chosen(0)));
            EXPECT_EQ(toolkit.closed_dialogs, std::vector<uint64_t> { 1 });
            EXPECT_FALSE(respond(1, Answer::chosen(0)));
            UiLoop::run_turn();
            EXPECT_EQ(answer, Answer::chosen(0));
        });
    }

    TEST(Presentations, ANativeAnswerArrivesThroughThePump)
    {
        zub::testing::ScopedEnv env("ZUB_TEST_DIALOGS", std::nullopt);
        on_fresh_thread([] {
            install_headless(800, 600);
            std::optional<Answer> answer;
            PresentSpec prompt { PresentSpec::Prompt { "Name", "", "", "OK", "Cancel", std::nullopt } };
            spawn_task(await_answer(prompt, answer));
            post_event(WINDOW_ROOT_KEY, presentation_answer_event(1, Answer::entered("Ada")));
            post_event(WINDOW_ROOT_KEY, presentation_answer_event(1, Answer::entered("twice")));
            UiLoop::run_turn();
            EXPECT_EQ(answer, Answer::entered("Ada")) << "only the first answer counts";
            EXPECT_EQ(pending_presentation_count(), 0u);
        });
    }

    TEST(Presentations, NeverPolledIsNotPendingAndRepeatedPollsShowOnce)
    {
        zub::testing::ScopedEnv env("ZUB_TEST_DIALOGS", std::nullopt);
        on_fresh_thread([] {
            HeadlessToolkit& toolkit = install_headless(800, 600);
            Presentation unpolled(alert("later"));
            EXPECT_FALSE(respond(unpolled.id(), Answer::chosen(1)));
            int first_wakes = 0, second_wakes = 0;
            EXPECT_FALSE(unpolled.poll(Waker([&] { ++first_wakes; })));
            EXPECT_FALSE(unpolled.poll(Waker([&] { ++second_wakes; })));
            EXPECT_EQ(toolkit.dialogs.size(), 1u);
            deliver_answer(unpolled.id(), Answer::chosen(1));
            EXPECT_EQ(first_wakes, 0);
            EXPECT_EQ(second_wakes, 1) << "only the latest waker is kept";
            EXPECT_EQ(unpolled.poll(Waker()), Answer::chosen(1));
        });
    }

    TEST(Presentations, AToolkitWithoutDialogsAnswersDismissed)
    {
        zub::testing::ScopedEnv env("ZUB_TEST_DIALOGS", std::nullopt);
        on_fresh_thread([] {
            HeadlessToolkit& toolkit = install_headless(800, 600);
            std::optional<Answer> answer;
            PresentSpec folder { PresentSpec::ChooseFolder { "Pick" } };
            spawn_task(await_answer(folder, answer));
            // What a toolkit that keeps the default dialog hook does with the same request.
            toolkit.ToolkitHooks::present_native_dialog(1, folder);
            UiLoop::run_turn();
            EXPECT_EQ(answer, Answer::dismissed()) << "the awaiting task learns the outcome";
        });
    }

}
}
