// The application's commands and the starred pages: the starred text as the preferences file keeps
// it (each profile on a thread of its own, so the store is made from the file), the star command
// on the selected page, the pseudo-locale, the play delay, play pausing and resuming a playback,
// the screenshot's file name and the appearance items.

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_fixture.hpp"
#include "posted_jobs.hpp"

#include <vitrello/commands.hpp>
#include <vitrello/messages.hpp>
#include <zub/preferences/file.hpp>
#include <zub/preferences/preference.hpp>
#include <zub/preferences/settings.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/script/recorder.hpp>
#include <zub/testing/fresh_thread.hpp>
#include <zub/testing/support.hpp>

namespace vitrello::test {
namespace {

    using zub::preferences::PreferenceFile;
    using zub::reactive::Signal;
    using zub::testing::ScopedEnv;
    using zub::testing::TempDir;

    constexpr uint8_t DATES = 1;
    constexpr uint8_t FOCUS = 2;

    PageRoutes test_routes(std::vector<uint8_t>* navigated = nullptr)
    {
        return PageRoutes {
            [](uint8_t ordinal) -> std::string {
                switch (ordinal) {
                case DATES:
                    return "dates";
                case FOCUS:
                    return "focus";
                case ABOUT_PAGE:
                    return "about";
                case SCRIPTING_PAGE:
                    return "scripting";
                }
                return {};
            },
            [navigated](uint8_t ordinal) {
                if (navigated)
                    navigated->push_back(ordinal);
            },
        };
    }

    // A profile of its own: the preferences folder, the application id, and a fresh thread on
    // which the starred store is made from what the file holds.
    class StarredProfile : public ::testing::Test {
    protected:
        std::string file_text()
        {
            std::ifstream in(dir.path() / "test.starred.store", std::ios::binary);
            std::ostringstream out;
            out << in.rdbuf();
            return out.str();
        }
        void store(const std::string& text) { ASSERT_TRUE(PreferenceFile::set("vitrello.starred", text)); }
        // Runs `body` on a fresh thread with the routes installed and a target whose page the body
        // sets; the body drains the effects itself.
        template <class Body> void on_profile(Body body)
        {
            zub::testing::on_fresh_thread([&] {
                install_page_routes(test_routes());
                CommandTarget target { Signal<uint8_t>::create(NO_PAGE), std::nullopt };
                provide_command_target(zub::reactive::root_scope(), target);
                body(target);
                zub::reactive::drain_effects();
            });
        }

        TempDir dir;
        ScopedEnv prefs_dir { "ZUB_PREFS_DIR", dir.path().string() };
        ScopedEnv app_id { "ZUB_APP_ID", "test.starred" };
    };

    TEST_F(StarredProfile, AFreshProfileCountsNoneAndStarringWritesThePathWords)
    {
        on_profile([&](CommandTarget& target) {
            EXPECT_EQ(starred_count(), 0u);
            zub::reactive::drain_effects();
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "test.starred.store"))
                << "binding writes nothing";

            zub::pieces::Command star = command_star();
            // This thread has no catalogs: the titles are compared with the messages' own texts.
            const std::string star_title = msg::cmd_star().resolve(),
                              unstar_title = msg::cmd_unstar().resolve();
            EXPECT_NE(star_title, unstar_title);
            EXPECT_EQ(star.title_text(), star_title);
            target.page.set(DATES);
            EXPECT_TRUE(star.perform());
            zub::reactive::drain_effects();
            EXPECT_EQ(PreferenceFile::get("vitrello.starred"), "dates");
            EXPECT_EQ(star.title_text(), unstar_title);
            EXPECT_EQ(star.checked_state(), 1);

            target.page.set(FOCUS);
            EXPECT_EQ(star.checked_state(), 0) << "focus is not starred yet";
            star.perform();
            zub::reactive::drain_effects();
            EXPECT_EQ(PreferenceFile::get("vitrello.starred"), "dates,focus");
            EXPECT_EQ(starred_count(), 2u);

            target.page.set(DATES);
            star.perform();
            zub::reactive::drain_effects();
            EXPECT_EQ(PreferenceFile::get("vitrello.starred"), "focus")
                << "unstarring dates leaves focus alone";
        });
        EXPECT_EQ(file_text(), "vitrello.starred=focus\n");
    }

    TEST_F(StarredProfile, EmptyPiecesAreNotCountedAndGoWithTheFirstToggle)
    {
        store(",dates,,focus,");
        on_profile([&](CommandTarget&) {
            EXPECT_EQ(starred_count(), 2u);
            EXPECT_TRUE(is_starred(DATES));
            EXPECT_TRUE(is_starred(FOCUS));
            EXPECT_FALSE(is_starred(ABOUT_PAGE));
            zub::reactive::drain_effects();
            EXPECT_EQ(PreferenceFile::get("vitrello.starred"), ",dates,,focus,")
                << "reading rewrites nothing";
            toggle_starred(ABOUT_PAGE);
            zub::reactive::drain_effects();
        });
        EXPECT_EQ(PreferenceFile::get("vitrello.starred"), "dates,focus,about");
    }

    TEST_F(StarredProfile, WithNoPageSelectedTheStarActsOnTheAboutPage)
    {
        on_profile([&](CommandTarget& target) {
            EXPECT_EQ(target.page.get_untracked(), NO_PAGE);
            zub::pieces::Command star = command_star();
            EXPECT_TRUE(star.perform());
            zub::reactive::drain_effects();
            EXPECT_EQ(PreferenceFile::get("vitrello.starred"), "about");
            EXPECT_TRUE(is_starred(ABOUT_PAGE));
            EXPECT_EQ(star.checked_state(), 1);
        });
    }

    TEST_F(StarredProfile, ClearingEmptiesTheKey)
    {
        store("dates,focus");
        on_profile([&](CommandTarget&) {
            EXPECT_EQ(starred_count(), 2u);
            zub::reactive::drain_effects();
            clear_starred();
            zub::reactive::drain_effects();
            EXPECT_EQ(starred_count(), 0u);
        });
        EXPECT_EQ(PreferenceFile::get("vitrello.starred"), "");
        EXPECT_EQ(file_text(), "vitrello.starred=\n");
    }

    TEST_F(StarredProfile, APageWithoutAPathWordAndAMissingTargetStarNothing)
    {
        on_profile([&](CommandTarget& target) {
            target.page.set(7);
            toggle_starred(7);
            zub::reactive::drain_effects();
            EXPECT_EQ(starred_pages().get_untracked(), "");
        });
        zub::testing::on_fresh_thread([] {
            install_page_routes(test_routes());
            zub::pieces::Command star = command_star();
            EXPECT_FALSE(star.enabled_now()) << "no target, no star";
            EXPECT_EQ(star.title_text(), msg::cmd_star().resolve());
            EXPECT_EQ(star.checked_state(), 0);
            EXPECT_FALSE(star.perform());
        });
    }

    TEST(StarredText, TogglesAndPieces)
    {
        struct Case {
            const char* name;
            const char* text;
            const char* path;
            const char* toggled;
        };
        const Case cases[] = {
            { "append to empty", "", "dates", "dates" },
            { "append", "dates", "focus", "dates,focus" },
            { "remove the first match only", "dates,focus,dates", "dates", "focus,dates" },
            { "empty pieces go", ",dates,,focus,", "about", "dates,focus,about" },
            { "unknown words stay", "x,dates", "dates", "x" },
            { "a prefix is no match", "datesx", "dates", "datesx,dates" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(starred_toggled(c.text, c.path), c.toggled) << c.name;
        EXPECT_EQ(starred_pieces(",a,,b,").size(), 2u);
        EXPECT_TRUE(starred_pieces(",,,").empty());
    }

    TEST(PseudoLocale, TheSuffixComesAndGoes)
    {
        struct Case {
            const char* tag;
            const char* toggled;
        };
        const Case cases[] = {
            { "fr", "fr-XA" },
            { "fr-XA", "fr" },
            { "en", "en-XA" },
            { "XA", "XA-XA" },
            { "-XA", "" },
            { "zh-CN", "zh-CN-XA" },
            { "fr-xa", "fr-xa-XA" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(pseudo_locale_toggled(c.tag), c.toggled) << c.tag;
    }

    class Commands : public AppTest {
    protected:
        void SetUp() override
        {
            zub::preferences::detail::forget_cached_signals();
            AppTest::SetUp();
        }
        void TearDown() override
        {
            zub::preferences::detail::forget_cached_signals();
            AppTest::TearDown();
        }
        TempDir dir;
        ScopedEnv prefs_dir { "ZUB_PREFS_DIR", dir.path().string() };
        ScopedEnv app_id { "ZUB_APP_ID", "test.commands" };
        ScopedEnv theme { "ZUB_THEME", std::nullopt };
    };

    TEST_F(Commands, ThePseudoLocaleItemTogglesAndIsMarkedWithTheSuffix)
    {
        zub::pieces::Command pseudo = command_pseudo_locale();
        zub::localization::set_locale("fr");
        EXPECT_EQ(pseudo.checked_state(), 0);
        EXPECT_TRUE(pseudo.perform());
        EXPECT_EQ(zub::localization::current_locale(), "fr-XA");
        EXPECT_EQ(pseudo.checked_state(), 1);
        pseudo.perform();
        EXPECT_EQ(zub::localization::current_locale(), "fr");
        EXPECT_EQ(pseudo.checked_state(), 0);
    }

    TEST_F(Commands, ThePlayDelayComesFromThePreferenceText)
    {
        struct Case {
            const char* name;
            std::optional<std::string> stored;
            double delay;
        };
        const Case cases[] = {
            { "absent", std::nullopt, 0.25 },
            { "a number", "1.5", 1.5 },
            { "white space around", "  0.5\t", 0.5 },
            { "a plus sign", "+2", 2.0 },
            { "no number", "soon", 0.0 },
            { "negative", "-1", 0.0 },
            { "zero", "0", 0.0 },
            { "trailing text", "1s", 0.0 },
            { "empty", "", 0.0 },
            { "not a number", "nan", 0.0 },
            { "endless", "inf", 0.0 },
        };
        for (const Case& c : cases) {
            if (c.stored)
                ASSERT_TRUE(zub::preferences::PreferenceFile::set("scripting.delay", *c.stored));
            else
                zub::preferences::PreferenceFile::remove("scripting.delay");
            EXPECT_DOUBLE_EQ(play_delay(), c.delay) << c.name;
        }
    }

    TEST_F(Commands, PlayWhilePlayingPausesAndResumesAndTheTitleFollows)
    {
        using zub::script::Recorder;
        PostedJobs& posted = PostedJobs::get();
        posted.take();
        auto script = Signal<std::string>::create(std::string("flow:\n- undo:\n- undo:\n"));
        provide_command_target(scope, CommandTarget { Signal<uint8_t>::create(NO_PAGE), script });
        zub::pieces::Command play = command_play_with_delay(Signal<std::string>::create(std::string("0")));
        // Runs the posted jobs (the flags' signals and the played steps) until the playback ended.
        auto finish = [&] {
            Recorder::resume();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (Recorder::is_playing() && std::chrono::steady_clock::now() < deadline) {
                posted.run_main();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            posted.run_main();
            return !Recorder::is_playing();
        };

        EXPECT_EQ(play.title_text(), "Play script");
        ASSERT_TRUE(play.perform());
        ASSERT_TRUE(Recorder::is_playing());
        posted.run_main();
        EXPECT_EQ(play.title_text(), "Pause");
        EXPECT_EQ(play.checked_state(), 1);
        // The first step waits for this thread to run it: the pause comes before the second.
        EXPECT_TRUE(play.perform());
        EXPECT_TRUE(Recorder::is_paused());
        posted.run_main();
        EXPECT_EQ(play.title_text(), "Resume");
        EXPECT_EQ(play.checked_state(), 0);
        EXPECT_TRUE(Recorder::is_playing()) << "a paused playback is not over";
        EXPECT_TRUE(play.perform());
        EXPECT_FALSE(Recorder::is_paused());
        EXPECT_TRUE(Recorder::is_playing());
        posted.run_main();
        EXPECT_EQ(play.title_text(), "Pause");
        EXPECT_EQ(play.checked_state(), 1);

        ASSERT_TRUE(finish()) << "the playback ends once resumed";
        EXPECT_EQ(play.title_text(), "Play script");
        EXPECT_EQ(play.checked_state(), 0);
        EXPECT_EQ(script.get_untracked(), "flow:\n- undo:\n- undo:\n") << "playing leaves the script alone";
    }

    TEST_F(Commands, TheScreenshotNameIsTheTimeInUtc)
    {
        using namespace std::chrono;
        struct Case {
            sys_seconds time;
            const char* name;
        };
        const Case cases[] = {
            { sys_days(year(2026) / 1 / 2) + hours(3) + minutes(4) + seconds(5),
                "Zub-Vitrello-2026-01-02-03-04-05.png" },
            { sys_days(year(2026) / 12 / 14) + hours(20) + minutes(7) + seconds(5),
                "Zub-Vitrello-2026-12-14-20-07-05.png" },
            { sys_days(year(2024) / 2 / 29) + hours(23) + minutes(59) + seconds(59),
                "Zub-Vitrello-2024-02-29-23-59-59.png" },
            { sys_seconds(seconds(0)), "Zub-Vitrello-1970-01-01-00-00-00.png" },
            { sys_seconds(seconds(-5)), "Zub-Vitrello-1970-01-01-00-00-00.png" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(screenshot_file_name(time_point_cast<system_clock::duration>(c.time)), c.name);
    }

    TEST_F(Commands, TheAppearanceItemsFollowAndWriteThePreference)
    {
        zub::pieces::Command light = command_appearance(zub::core::ColorScheme::Light);
        zub::pieces::Command system = command_appearance(zub::core::ColorScheme::System);
        zub::pieces::Command dark = command_appearance(zub::core::ColorScheme::Dark);
        EXPECT_EQ(dark.title_text(), "Dark");
        EXPECT_EQ(dark.id_text(), "cmd_appearance_dark");
        struct Shortcut {
            const zub::pieces::Command* command;
            const char* digit;
        };
        for (Shortcut s : { Shortcut { &light, "1" }, Shortcut { &system, "2" }, Shortcut { &dark, "3" } }) {
            ASSERT_TRUE(s.command->shortcut());
            EXPECT_EQ(*s.command->shortcut(), (zub::core::Shortcut { s.digit, true, false, true, false }));
        }
        auto marks = [&] {
            return std::vector<uint8_t> { light.checked_state(), system.checked_state(),
                dark.checked_state() };
        };
        EXPECT_EQ(marks(), (std::vector<uint8_t> { 0, 1, 0 })) << "system by default";
        // The headless tree reports no appearance support: the items are shown disabled and do
        // nothing (the GTK tests choose them).
        EXPECT_FALSE(dark.enabled_now());
        EXPECT_FALSE(dark.perform());
        zub::reactive::drain_effects();
        EXPECT_EQ(PreferenceFile::get("zub.appearance"), std::nullopt);
        auto appearance = zub::preferences::APPEARANCE_PREFERENCE.signal();
        appearance.set(zub::core::ColorScheme::Dark);
        zub::reactive::drain_effects();
        EXPECT_EQ(uint8_t(appearance.get_untracked()), 1);
        EXPECT_EQ(marks(), (std::vector<uint8_t> { 0, 0, 1 }))
            << "Dark is marked exactly when the value is 1";
        EXPECT_EQ(PreferenceFile::get("zub.appearance"), "dark");
        appearance.set(zub::core::ColorScheme::Light);
        zub::reactive::drain_effects();
        EXPECT_EQ(marks(), (std::vector<uint8_t> { 1, 0, 0 }));
    }

    TEST_F(Commands, TheTableOfIdsTitlesAndShortcuts)
    {
        struct Case {
            zub::pieces::Command command;
            const char* id;
            const char* title;
            zub::core::Shortcut shortcut;
        };
        Case cases[] = {
            { command_play(), "cmd_play", "Play script", { "p", true, true, false, false } },
            { command_record(), "cmd_record", "Record", { "r", true, true, false, false } },
            { command_clear_recording(), "cmd_clear_recording", "Clear recording",
                { "k", true, true, false, false } },
            { command_screenshot(), "cmd_screenshot", "Save screenshot…", { "s", true, false, true, false } },
            { command_pseudo_locale(), "cmd_pseudo_locale", "Toggle pseudo-locale",
                { "x", true, true, false, false } },
            { command_star(), "cmd_star", "Star page", { "d", true, false, false, false } },
        };
        for (Case& c : cases) {
            EXPECT_EQ(c.command.id_text(), c.id);
            EXPECT_EQ(c.command.title_text(), c.title) << c.id;
            ASSERT_TRUE(c.command.shortcut()) << c.id;
            EXPECT_EQ(*c.command.shortcut(), c.shortcut) << c.id;
        }
        ASSERT_TRUE(cases[5].command.symbol());
        EXPECT_EQ(std::get<uint8_t>(cases[5].command.symbol()->value), 13)
            << "the star shows the symbol Star";
        EXPECT_EQ(cases[2].command.checked_state(), 2) << "clear recording is no check item";
    }

    TEST_F(Commands, WithoutAScriptBufferPlayAndClearAreDisabled)
    {
        zub::pieces::Command play = command_play();
        zub::pieces::Command clear = command_clear_recording();
        EXPECT_FALSE(play.enabled_now());
        EXPECT_FALSE(clear.enabled_now());
        auto script = Signal<std::string>::create(std::string("flow:\n- undo:\n"));
        provide_command_target(scope, CommandTarget { Signal<uint8_t>::create(NO_PAGE), script });
        EXPECT_TRUE(play.enabled_now()) << "a script with a step can play";
        EXPECT_TRUE(clear.enabled_now());
        script.set("flow: []\n");
        EXPECT_FALSE(play.enabled_now()) << "a script without steps cannot";
        EXPECT_FALSE(clear.enabled_now());
        script.set("flow:\n- undo:\n");
        EXPECT_TRUE(clear.perform());
        EXPECT_EQ(script.get_untracked(), "") << "clearing empties the buffer";
    }

}
}
