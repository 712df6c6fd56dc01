#include "fake_store.hpp"
#include "store_env.hpp"

#include <zub/preferences/bind.hpp>
#include <zub/preferences/file.hpp>
#include <zub/preferences/preference.hpp>
#include <zub/preferences/settings.hpp>
#include <zub/preferences/text.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using namespace zub::preferences;
using zub::core::ColorScheme;
using zub::reactive::drain_effects;
using zub::reactive::Signal;
using zub::testing::ScopedEnv;
using zub::testing::StderrCapture;

namespace {

// Each test uses keys of its own: the typed layer keeps one signal per key and thread for the
// thread's whole life, as the application does.
const Preference<std::string> NOTE { "test.typed.note", [] { return std::string(); } };
const Preference<uint64_t> TYPED_LAUNCHES { "test.typed.launches", [] { return uint64_t(0); } };
const Preference<uint64_t> LAUNCHES_AGAIN { "test.typed.launches", [] { return uint64_t(0); } };
const Preference<std::string> LAUNCHES_AS_TEXT { "test.typed.launches", [] { return std::string("none"); } };
const Preference<ColorScheme> THEME { "test.typed.theme", [] { return ColorScheme::System; }, "ZUB_THEME" };
const Preference<std::string> REFUSED { "test.typed.refused", [] { return std::string(); } };
const Preference<std::string> NOWHERE { "test.typed.nowhere", [] { return std::string(); } };
const Preference<std::string> WATCHED { "test.typed.watched", [] { return std::string("start"); } };
const Preference<uint64_t> OTHER_THREAD { "test.typed.thread", [] { return uint64_t(5); } };

const std::string REFUSAL_OF_REFUSED
    = "zub-part-preferences: the store refused to write `test.typed.refused`; "
      "the value will not survive a relaunch";

class TypedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        install_preference_store(nullptr);
        for (const auto& key : typed::refused_keys())
            typed::note_write(key, true);
        m_scope = zub::reactive::Scope::new_child();
        zub::reactive::restore_owner(m_scope);
    }
    void TearDown() override
    {
        install_preference_store(nullptr);
        zub::reactive::Scope::dispose(m_scope);
        zub::reactive::restore_owner(zub::reactive::root_scope());
    }

    static ino_t inode(const std::filesystem::path& path)
    {
        struct stat info { };
        ::stat(path.c_str(), &info);
        return info.st_ino;
    }

    StoreEnvironment env;
    zub::reactive::ScopeKey m_scope;
};

TEST_F(TypedTest, CreatingTheSignalWritesNothingAndChangesAreWrittenAtTheDrain)
{
    Signal<std::string> note = NOTE.signal();
    drain_effects();
    EXPECT_FALSE(std::filesystem::exists(env.file()));
    EXPECT_EQ(note.get_untracked(), "");

    NOTE.set("remember the milk");
    EXPECT_FALSE(std::filesystem::exists(env.file())) << "written only by the drain";
    drain_effects();
    EXPECT_EQ(env.content(), "test.typed.note=remember the milk\n");

    NOTE.set("");
    drain_effects();
    EXPECT_EQ(env.content(), "") << "the default removes the key";
    EXPECT_TRUE(typed::refused_keys().empty());
}

TEST_F(TypedTest, UnsignedPreferenceStoresDecimalAndTheDefaultRemovesIt)
{
    ASSERT_TRUE(PreferenceFile::set("test.typed.launches", "+12"));
    EXPECT_EQ(TYPED_LAUNCHES.get(), 12u);
    drain_effects();
    EXPECT_EQ(PreferenceFile::get("test.typed.launches"), "+12") << "creating the signal rewrites nothing";
    TYPED_LAUNCHES.set(TYPED_LAUNCHES.signal().get_untracked() + 1);
    drain_effects();
    EXPECT_EQ(PreferenceFile::get("test.typed.launches"), "13");
    TYPED_LAUNCHES.set(0);
    drain_effects();
    EXPECT_EQ(PreferenceFile::get("test.typed.launches"), std::nullopt);
}

TEST_F(TypedTest, EveryWriteOfTheSignalRewritesTheStore)
{
    auto fake = std::make_shared<FakeStore>();
    install_preference_store(fake);
    REFUSED.signal();
    fake->calls.clear();
    REFUSED.set("same");
    drain_effects();
    REFUSED.set("same");
    drain_effects();
    EXPECT_EQ(fake->calls,
        (std::vector<std::string> { "set test.typed.refused=same", "set test.typed.refused=same" }));
}

TEST_F(TypedTest, ThemeOverrideStartsAtTheDefaultButLaterWritesAreStored)
{
    ASSERT_TRUE(PreferenceFile::set("test.typed.theme", "dark"));
    ScopedEnv theme("ZUB_THEME", "light");
    EXPECT_EQ(THEME.get(), ColorScheme::System);
    drain_effects();
    EXPECT_EQ(PreferenceFile::get("test.typed.theme"), "dark") << "the stored value is left as it was";
    THEME.set(ColorScheme::Light);
    drain_effects();
    EXPECT_EQ(PreferenceFile::get("test.typed.theme"), "light");
    THEME.set(ColorScheme::System);
    drain_effects();
    EXPECT_EQ(PreferenceFile::get("test.typed.theme"), std::nullopt);
}

TEST_F(TypedTest, RefusedWritesWarnOnEveryChangeAndListTheKeyOnce)
{
    auto fake = std::make_shared<FakeStore>();
    fake->refuse_writes = true;
    install_preference_store(fake);
    StderrCapture capture;
    REFUSED.set("one");
    drain_effects();
    REFUSED.set("two");
    drain_effects();
    EXPECT_EQ(capture.count(REFUSAL_OF_REFUSED), 2u);
    EXPECT_EQ(typed::refused_keys(), std::vector<std::string> { "test.typed.refused" });
    EXPECT_EQ(REFUSED.signal().get_untracked(), "two") << "the signal keeps the new value";

    fake->refuse_writes = false;
    REFUSED.set("three");
    drain_effects();
    EXPECT_TRUE(typed::refused_keys().empty());
    EXPECT_EQ(capture.count("WARN"), 2u);
}

TEST_F(TypedTest, WithoutAPreferencesPathTheWriteIsRefusedUntilOneAppears)
{
    NOWHERE.signal();
    StderrCapture capture;
    {
        ScopedEnv prefs("ZUB_PREFS_DIR", std::nullopt);
        NOWHERE.set("a");
        drain_effects();
        NOWHERE.set("b");
        drain_effects();
    }
    EXPECT_EQ(capture.count("refused to write `test.typed.nowhere`"), 2u);
    EXPECT_EQ(typed::refused_keys(), std::vector<std::string> { "test.typed.nowhere" });
    NOWHERE.set("c");
    drain_effects();
    EXPECT_TRUE(typed::refused_keys().empty());
    EXPECT_EQ(PreferenceFile::get("test.typed.nowhere"), "c");
}

TEST_F(TypedTest, RecordsWithOneKeyShareASignalOfOneTypeAndAnotherTypeReplacesIt)
{
    auto fake = std::make_shared<FakeStore>();
    install_preference_store(fake);
    Signal<uint64_t> first = TYPED_LAUNCHES.signal();
    EXPECT_EQ(LAUNCHES_AGAIN.signal(), first);
    fake->calls.clear();
    LAUNCHES_AGAIN.set(7);
    drain_effects();
    EXPECT_EQ(fake->calls, std::vector<std::string> { "set test.typed.launches=7" }) << "one binding only";
    EXPECT_EQ(TYPED_LAUNCHES.signal().get_untracked(), 7u);

    Signal<std::string> text = LAUNCHES_AS_TEXT.signal();
    EXPECT_EQ(text.get_untracked(), "7");
    EXPECT_NE(TYPED_LAUNCHES.signal(), first) << "the text signal replaced the cached integer one";
}

TEST_F(TypedTest, OnChangeSeesLaterValuesOnly)
{
    std::vector<std::string> seen;
    WATCHED.on_change([&](std::string value) { seen.push_back(std::move(value)); });
    drain_effects();
    EXPECT_TRUE(seen.empty());
    WATCHED.set("next");
    drain_effects();
    WATCHED.set("last");
    drain_effects();
    EXPECT_EQ(seen, (std::vector<std::string> { "next", "last" }));
    zub::reactive::Scope::dispose(m_scope);
    m_scope = zub::reactive::Scope::new_child_of(zub::reactive::root_scope());
    WATCHED.set("unseen");
    drain_effects();
    EXPECT_EQ(seen.size(), 2u) << "the change effect ended with its scope";
}

TEST_F(TypedTest, EachThreadHasItsOwnSignal)
{
    OTHER_THREAD.set(9);
    drain_effects();
    std::thread([] {
        EXPECT_EQ(OTHER_THREAD.get(), 9u) << "a new thread reads the stored value";
        EXPECT_TRUE(typed::refused_keys().empty());
    }).join();
}

TEST_F(TypedTest, PersistString)
{
    ASSERT_TRUE(set_string("test.bind.starred", "a,b"));
    Signal<std::string> starred = Signal<std::string>::create("");
    persist_string("test.bind.starred", starred);
    EXPECT_EQ(starred.get_untracked(), "a,b");
    drain_effects();
    EXPECT_EQ(get_string("test.bind.starred"), "a,b");
    starred.set("");
    drain_effects();
    EXPECT_EQ(get_string("test.bind.starred"), "") << "no default: the empty text is stored";
}

TEST_F(TypedTest, PersistBool)
{
    const struct {
        const char* name;
        std::optional<std::string> stored;
        bool start;
        bool expected;
    } cases[] = {
        { "true", "true", false, true },
        { "false", "false", true, false },
        { "capitals ignored", "TRUE", false, false },
        { "digit ignored", "1", false, false },
        { "nothing stored", std::nullopt, true, true },
    };
    for (const auto& c : cases) {
        StoreEnvironment own;
        if (c.stored) {
            ASSERT_TRUE(set_string("test.bind.tracking", *c.stored));
        }
        const auto scope = zub::reactive::Scope::new_child();
        zub::reactive::OwnerGuard owner(scope);
        Signal<bool> tracking = Signal<bool>::create(c.start);
        persist_bool("test.bind.tracking", tracking);
        EXPECT_EQ(tracking.get_untracked(), c.expected) << c.name;
        drain_effects();
        EXPECT_EQ(get_string("test.bind.tracking"), c.stored) << c.name << ": the first run writes nothing";
        tracking.set(!c.expected);
        drain_effects();
        EXPECT_EQ(get_string("test.bind.tracking"), c.expected ? "false" : "true") << c.name;
        zub::reactive::Scope::dispose(scope);
    }
}

}
