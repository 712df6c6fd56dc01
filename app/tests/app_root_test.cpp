// The application root's steps and the application's typed preferences over a real preferences
// file: action logging from ZUB_LOG_ACTIONS, the launch counter, the theme override, the codecs,
// the default that removes its line and reads that write nothing.

#include <fstream>
#include <sstream>

#include "app_fixture.hpp"

#include <vitrello/preferences.hpp>
#include <zub/preferences/bind.hpp>
#include <zub/preferences/file.hpp>
#include <zub/preferences/settings.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/script/recorder.hpp>
#include <zub/testing/fresh_thread.hpp>
#include <zub/testing/support.hpp>

namespace vitrello::test {
namespace {

    using zub::preferences::PreferenceFile;
    using zub::reactive::Signal;
    using zub::script::Recorder;
    using zub::testing::ScopedEnv;
    using zub::testing::TempDir;

    TEST(ActionLogging, OnlyExactlyZeroTurnsItOff)
    {
        struct Case {
            const char* name;
            std::optional<std::string> value;
            bool logging;
        };
        const Case cases[] = {
            { "unset", std::nullopt, true },
            { "empty", "", true },
            { "one", "1", true },
            { "double zero", "00", true },
            { "false", "false", true },
            { "zero with a space", "0 ", true },
            { "zero", "0", false },
        };
        for (const Case& c : cases) {
            EXPECT_EQ(action_logging_requested(c.value ? c.value->c_str() : nullptr), c.logging) << c.name;
            // Each case on a thread of its own: the recorder's state is the thread's.
            zub::testing::on_fresh_thread([&] {
                ScopedEnv env("ZUB_LOG_ACTIONS", c.value);
                apply_action_logging();
                EXPECT_EQ(Recorder::action_logging(), c.logging) << c.name;
                EXPECT_EQ(Recorder::ignored_prefix(), c.logging ? "scripting_" : "") << c.name;
                Recorder::set_action_logging(false);
            });
        }
    }

    class AppPreferences : public AppTest {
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
        std::string file_text()
        {
            std::ifstream in(dir.path() / "test.app_prefs.store", std::ios::binary);
            std::ostringstream out;
            out << in.rdbuf();
            return out.str();
        }
        bool file_exists() { return std::filesystem::exists(dir.path() / "test.app_prefs.store"); }

        TempDir dir;
        ScopedEnv prefs_dir { "ZUB_PREFS_DIR", dir.path().string() };
        ScopedEnv app_id { "ZUB_APP_ID", "test.app_prefs" };
        ScopedEnv theme { "ZUB_THEME", std::nullopt };
    };

    TEST_F(AppPreferences, OneKeyHasOneSignalAndReadingWritesNothing)
    {
        ASSERT_TRUE(PreferenceFile::set("vitrello.prefs.note", "milk"));
        std::string before = file_text();
        Signal<std::string> first = NOTE_PREFERENCE.signal();
        Signal<std::string> second = NOTE_PREFERENCE.signal();
        EXPECT_EQ(first.get_untracked(), "milk");
        zub::reactive::drain_effects();
        EXPECT_EQ(file_text(), before) << "reading a preference leaves the file as it was";
        first.set("bread");
        EXPECT_EQ(second.get_untracked(), "bread") << "both calls answer the one signal";
        zub::reactive::drain_effects();
        EXPECT_EQ(file_text(), "vitrello.prefs.note=bread\n");
        second.set("");
        zub::reactive::drain_effects();
        EXPECT_EQ(file_text(), "") << "the default removes the line";
    }

    TEST_F(AppPreferences, TheLaunchCounterReadsDigitsWithAnOptionalPlus)
    {
        struct Case {
            const char* stored;
            uint64_t value;
        };
        const Case cases[] = {
            { "+7", 7 },
            { "7", 7 },
            { "-7", 0 },
            { " 7", 0 },
            { "7a", 0 },
            { "", 0 },
            { "+", 0 },
            { "18446744073709551615", 18446744073709551615ull },
            { "18446744073709551616", 0 },
        };
        for (const Case& c : cases) {
            ASSERT_TRUE(PreferenceFile::set("vitrello.prefs.launches", c.stored));
            zub::preferences::detail::forget_cached_signals();
            EXPECT_EQ(LAUNCHES_PREFERENCE.signal().get_untracked(), c.value) << '"' << c.stored << '"';
        }
    }

    TEST_F(AppPreferences, TheThemeOverrideStartsAtSystemAndALaterChangeIsStillWritten)
    {
        ASSERT_TRUE(PreferenceFile::set("zub.appearance", "dark"));
        ScopedEnv forced("ZUB_THEME", "light");
        Signal<zub::core::ColorScheme> appearance = zub::preferences::APPEARANCE_PREFERENCE.signal();
        EXPECT_EQ(appearance.get_untracked(), zub::core::ColorScheme::System);
        zub::reactive::drain_effects();
        EXPECT_EQ(PreferenceFile::get("zub.appearance"), "dark") << "the stored choice stays";
        appearance.set(zub::core::ColorScheme::Light);
        zub::reactive::drain_effects();
        EXPECT_EQ(PreferenceFile::get("zub.appearance"), "light");
    }

    TEST_F(AppPreferences, ABoolBindingTakesOnlyExactTrueAndFalse)
    {
        struct Case {
            const char* stored;
            bool start;
            bool value;
        };
        const Case cases[] = {
            { "true", false, true },
            { "false", true, false },
            { "True", false, false },
            { "TRUE", true, true },
            { "1", false, false },
        };
        for (const Case& c : cases) {
            ASSERT_TRUE(PreferenceFile::set("vitrello.prefs.tracking", c.stored));
            auto tracking = Signal<bool>::create(c.start);
            zub::preferences::persist_bool("vitrello.prefs.tracking", tracking);
            zub::reactive::drain_effects();
            EXPECT_EQ(tracking.get_untracked(), c.value) << c.stored;
            EXPECT_EQ(PreferenceFile::get("vitrello.prefs.tracking"), c.stored) << "binding writes nothing";
        }
    }

}
}
