#include "fake_store.hpp"
#include "store_env.hpp"

#include <zub/preferences/file.hpp>
#include <zub/preferences/store.hpp>
#include <zub/preferences/text.hpp>
#include <zub/reactive/log.hpp>

#include <gtest/gtest.h>

#include <thread>

using namespace zub::preferences;
using zub::testing::ScopedEnv;
using zub::testing::StderrCapture;

namespace {

const std::string REFUSAL
    = "WARN  zub_part_preferences::typed: zub-part-preferences: the store refused to write "
      "`vitrello.prefs.note`; the value will not survive a relaunch\n";

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        // The list is per thread: start each test with an empty one.
        for (const auto& key : typed::refused_keys())
            typed::note_write(key, true);
    }
    void TearDown() override { install_preference_store(nullptr); }
    StoreEnvironment env;
};

TEST_F(StoreTest, RefusedWritesWarnEveryTimeAndListTheKeyOnce)
{
    StderrCapture capture;
    typed::note_write("vitrello.prefs.note", false);
    typed::note_write("vitrello.prefs.note", false);
    typed::note_write("a.first", false);
    EXPECT_EQ(capture.count(REFUSAL), 2u);
    EXPECT_EQ(typed::refused_keys(), (std::vector<std::string> { "a.first", "vitrello.prefs.note" }));
    typed::note_write("vitrello.prefs.note", true);
    EXPECT_EQ(typed::refused_keys(), std::vector<std::string> { "a.first" });
    typed::note_write("never.refused", true);
    EXPECT_EQ(typed::refused_keys(), std::vector<std::string> { "a.first" });
    EXPECT_EQ(capture.count("WARN"), 3u);
}

TEST_F(StoreTest, RefusedKeysBelongToTheirThread)
{
    StderrCapture capture;
    typed::note_write("here", false);
    std::thread([] { EXPECT_TRUE(typed::refused_keys().empty()); }).join();
    EXPECT_EQ(typed::refused_keys(), std::vector<std::string> { "here" });
}

TEST_F(StoreTest, RemoveCountsAnAbsentKeyAsRemoved)
{
    StderrCapture capture;
    typed::note_write("k", false);
    zub::preferences::remove("k");
    EXPECT_TRUE(typed::refused_keys().empty());
    EXPECT_EQ(capture.count("WARN"), 1u);
    EXPECT_FALSE(std::filesystem::exists(env.file()));
}

TEST_F(StoreTest, RemoveFromTheFile)
{
    ASSERT_TRUE(PreferenceFile::set("k", "v"));
    zub::preferences::remove("k");
    EXPECT_EQ(PreferenceFile::get("k"), std::nullopt);
    EXPECT_TRUE(typed::refused_keys().empty());
}

TEST_F(StoreTest, ReplacementStoreTakesTypedTrafficButNotTheTextOperations)
{
    auto fake = std::make_shared<FakeStore>();
    fake->texts["k"] = "from-store";
    install_preference_store(fake);
    ASSERT_TRUE(set_string("k", "from-file"));

    EXPECT_EQ(read_stored("k"), "from-store");
    EXPECT_EQ(get_string("k"), "from-file");
    EXPECT_TRUE(write_stored("k", "typed"));
    EXPECT_EQ(fake->texts["k"], "typed");
    EXPECT_EQ(get_string("k"), "from-file");

    zub::preferences::remove("k");
    EXPECT_EQ(fake->texts.count("k"), 0u);
    EXPECT_EQ(get_string("k"), "from-file");
    EXPECT_EQ(fake->calls, (std::vector<std::string> { "get k", "set k=typed", "remove k", "get k" }));

    install_preference_store(nullptr);
    EXPECT_EQ(read_stored("k"), "from-file");
}

TEST_F(StoreTest, ReplacementStoreThatKeepsARemovedKeyIsARefusal)
{
    auto fake = std::make_shared<FakeStore>();
    fake->texts["vitrello.prefs.note"] = "x";
    fake->keep_removed = true;
    install_preference_store(fake);
    StderrCapture capture;
    zub::preferences::remove("vitrello.prefs.note");
    EXPECT_EQ(capture.count(REFUSAL), 1u);
    EXPECT_EQ(typed::refused_keys(), std::vector<std::string> { "vitrello.prefs.note" });
}

TEST_F(StoreTest, TextOperations)
{
    EXPECT_EQ(get_string("zub.nav.main"), std::nullopt);
    EXPECT_TRUE(set_string("zub.nav.main", "lists/detail?x=1"));
    EXPECT_EQ(get_string("zub.nav.main"), "lists/detail?x=1");
    EXPECT_EQ(env.content(), "zub.nav.main=lists/detail?x\\e1\n");
    EXPECT_TRUE(remove_string("zub.nav.main"));
    EXPECT_FALSE(remove_string("zub.nav.main"));
    ScopedEnv nowhere("ZUB_PREFS_DIR", std::nullopt);
    StderrCapture capture;
    EXPECT_FALSE(set_string("k", "v"));
    EXPECT_EQ(capture.text(), "");
}

}
