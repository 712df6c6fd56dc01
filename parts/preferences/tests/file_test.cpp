#include "store_env.hpp"

#include <zub/preferences/file.hpp>
#include <zub/reactive/log.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <random>

#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zub::preferences;
using zub::testing::ScopedEnv;
using zub::testing::TempDir;

namespace fs = std::filesystem;

namespace {

TEST(StoreText, EscapeAndUnescape)
{
    const struct {
        const char* name;
        std::string raw;
        std::string escaped;
    } cases[] = {
        { "plain", "hello world", "hello world" },
        { "all four escapes", "a=b\\c\nd", "a\\eb\\\\c\\nd" },
        { "carriage return", "x\ry", "x\\ry" },
        { "letters after backslash stay letters", "\\n", "\\\\n" },
        { "only equals", "==", "\\e\\e" },
        { "utf-8 untouched", "caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5" },
        { "empty", "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape_store_text(c.raw), c.escaped) << c.name;
        EXPECT_EQ(unescape_store_text(c.escaped), c.raw) << c.name;
    }
    EXPECT_EQ(escape_store_text("a=b\\c\nd").size(), 10u);

    const struct {
        const char* name;
        std::string text;
        std::string unescaped;
    } lenient[] = {
        { "unknown escape gives the letter", "\\x", "x" },
        { "trailing backslash dropped", "abc\\", "abc" },
        { "raw equals kept", "a=b", "a=b" },
        { "escaped backslash then letter", "\\\\e", "\\e" },
        { "raw carriage return kept", "a\rb", "a\rb" },
    };
    for (const auto& c : lenient)
        EXPECT_EQ(unescape_store_text(c.text), c.unescaped) << c.name;
}

TEST(StoreText, EveryMixOfSpecialCharactersRoundTrips)
{
    const char alphabet[] = { 'a', '=', '\\', '\n', '\r', 'e', 'n' };
    // Every text of up to four characters from the alphabet.
    std::vector<std::string> texts { "" };
    for (size_t start = 0, length = 0; length < 4; ++length) {
        const size_t end = texts.size();
        for (size_t i = start; i < end; ++i)
            for (char c : alphabet)
                texts.push_back(texts[i] + c);
        start = end;
    }
    PreferenceFile file;
    for (const auto& text : texts) {
        ASSERT_EQ(unescape_store_text(escape_store_text(text)), text);
        file.entries["k" + text] = text;
    }
    EXPECT_EQ(PreferenceFile::parse(file.serialize()).entries, file.entries);
}

TEST(PreferenceFileText, Parse)
{
    using Map = std::map<std::string, std::string>;
    const struct {
        const char* name;
        std::string text;
        Map expected;
    } cases[] = {
        { "first equals splits", "k=v=w\n", Map { { "k", "v=w" } } },
        { "lines without equals and empty lines skipped", "junk\n\nk=v\n\n", Map { { "k", "v" } } },
        { "last line needs no line feed", "a=1\nb=2", Map { { "a", "1" }, { "b", "2" } } },
        { "CRLF endings", "a=1\r\nb=2\r\n", Map { { "a", "1" }, { "b", "2" } } },
        { "CR elsewhere stays", "a=x\ry\nb=2\r", Map { { "a", "x\ry" }, { "b", "2\r" } } },
        { "later duplicate wins", "k=first\nk=second\n", Map { { "k", "second" } } },
        { "empty key", "=v\n", Map { { "", "v" } } },
        { "empty value", "k=\n", Map { { "k", "" } } },
        { "escaped key and value", "a\\eb=c\\nd\n", Map { { "a=b", "c\nd" } } },
        { "empty text", "", Map {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreferenceFile::parse(c.text).entries, c.expected) << c.name;
}

TEST(PreferenceFileText, SerializeSortsByUnsignedBytes)
{
    PreferenceFile file;
    file.entries = { { "b", "2" }, { "\xC3\xA9", "4" }, { "ab", "3" }, { "a", "1" }, { "Z", "0" } };
    EXPECT_EQ(file.serialize(), "Z=0\na=1\nab=3\nb=2\n\xC3\xA9=4\n");
    EXPECT_EQ(PreferenceFile().serialize(), "");
}

TEST(PreferenceFileStore, SetWritesTheEscapedLineAndGetReadsItBack)
{
    StoreEnvironment env;
    EXPECT_EQ(PreferenceFile::get("a"), std::nullopt);
    ASSERT_TRUE(PreferenceFile::set("a", "a=b\\c\nd"));
    EXPECT_EQ(env.content(), "a=a\\eb\\\\c\\nd\n");
    EXPECT_EQ(PreferenceFile::get("a"), "a=b\\c\nd");
    ASSERT_TRUE(PreferenceFile::set("b=key", "2"));
    ASSERT_TRUE(PreferenceFile::set("0", "first"));
    EXPECT_EQ(env.content(), "0=first\na=a\\eb\\\\c\\nd\nb\\ekey=2\n");
    // Setting the same value again still rewrites the file.
    struct stat before { };
    ::stat(env.file().c_str(), &before);
    ASSERT_TRUE(PreferenceFile::set("0", "first"));
    struct stat after { };
    ::stat(env.file().c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);
    // Only the file itself remains: no temporary file is left behind.
    EXPECT_EQ(env.listing(), std::vector<std::string> { "test.app.store" });
}

TEST(PreferenceFileStore, OrderOfSetsDoesNotMatter)
{
    StoreEnvironment env;
    ASSERT_TRUE(PreferenceFile::set("b", "x"));
    ASSERT_TRUE(PreferenceFile::set("a", "y"));
    EXPECT_EQ(env.content(), "a=y\nb=x\n");
}

TEST(PreferenceFileStore, CrlfFileReadsAndIsRewrittenWithLineFeeds)
{
    StoreEnvironment env;
    env.write("b=2\r\njunk\r\na=1\r\na=3\r\n");
    EXPECT_EQ(PreferenceFile::get("a"), "3");
    EXPECT_EQ(PreferenceFile::get("b"), "2");
    ASSERT_TRUE(PreferenceFile::set("c", "4"));
    EXPECT_EQ(env.content(), "a=3\nb=2\nc=4\n");
}

TEST(PreferenceFileStore, RemoveLeavesAnEmptyFileAndAnAbsentKeyWritesNothing)
{
    StoreEnvironment env;
    EXPECT_FALSE(PreferenceFile::remove("missing"));
    EXPECT_FALSE(fs::exists(env.file()));
    ASSERT_TRUE(PreferenceFile::set("only", "1"));
    struct stat before { };
    ::stat(env.file().c_str(), &before);
    EXPECT_FALSE(PreferenceFile::remove("missing"));
    struct stat untouched { };
    ::stat(env.file().c_str(), &untouched);
    EXPECT_EQ(before.st_ino, untouched.st_ino);
    EXPECT_TRUE(PreferenceFile::remove("only"));
    EXPECT_TRUE(fs::exists(env.file()));
    EXPECT_EQ(fs::file_size(env.file()), 0u);
    EXPECT_EQ(PreferenceFile::get("only"), std::nullopt);
}

TEST(PreferenceFileStore, StorePath)
{
    TempDir dir;
    const std::string d = dir.path().string();
    const struct {
        const char* name;
        std::optional<std::string> prefs_dir;
        std::optional<std::string> app_id;
        std::optional<std::string> expected;
    } cases[] = {
        { "prefs dir and id", d, "com.acme.x", d + "/com.acme.x.store" },
        { "empty id gives built-in", d, "", d + "/org.example.vitrello.store" },
        { "unset id gives built-in", d, std::nullopt, d + "/org.example.vitrello.store" },
        { "separators cannot leave the folder", d, "../../etc/x", d + "/.._.._etc_x.store" },
        { "spaces and colons", d, "my app:1", d + "/my_app_1.store" },
        { "dot dot alone", d, "..", d + "/zub-app.store" },
        { "empty prefs dir uses the configuration dir", "", "com.acme.x",
            d + "/config/com.acme.x/preferences.store" },
        { "unset prefs dir uses the configuration dir", std::nullopt, "a/b",
            d + "/config/a_b/preferences.store" },
    };
    ScopedEnv config("XDG_CONFIG_HOME", d + "/config");
    ScopedEnv data("ZUB_DATA_DIR", std::nullopt);
    for (const auto& c : cases) {
        ScopedEnv prefs("ZUB_PREFS_DIR", c.prefs_dir);
        ScopedEnv id("ZUB_APP_ID", c.app_id);
        auto path = file::store_path();
        EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, c.expected) << c.name;
    }
}

TEST(PreferenceFileStore, WritesIntoTheConfigurationDirectoryCreatingIt)
{
    TempDir dir;
    ScopedEnv prefs("ZUB_PREFS_DIR", "");
    ScopedEnv data("ZUB_DATA_DIR", std::nullopt);
    ScopedEnv id("ZUB_APP_ID", "x");
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "deep/config").string());
    ASSERT_TRUE(PreferenceFile::set("k", "v"));
    EXPECT_EQ(StoreEnvironment::read(dir.path() / "deep/config/x/preferences.store"), "k=v\n");
}

TEST(PreferenceFileStore, WithoutAnyDirectoryNothingIsStored)
{
    StoreEnvironment env;
    ScopedEnv prefs("ZUB_PREFS_DIR", std::nullopt);
    EXPECT_EQ(file::store_path(), std::nullopt);
    EXPECT_FALSE(PreferenceFile::set("k", "v"));
    EXPECT_EQ(PreferenceFile::get("k"), std::nullopt);
    EXPECT_FALSE(PreferenceFile::remove("k"));
    EXPECT_FALSE(PreferenceFile::save(PreferenceFile {}));
}

TEST(PreferenceFileStore, UnwritableFolderRefusesTheWrite)
{
    StoreEnvironment env;
    std::ofstream(env.dir() / "plain-file") << "x";
    ScopedEnv prefs("ZUB_PREFS_DIR", (env.dir() / "plain-file" / "sub").string());
    EXPECT_FALSE(PreferenceFile::set("k", "v"));
    EXPECT_EQ(PreferenceFile::get("k"), std::nullopt);
}

TEST(PreferenceFileStore, UnreadableFileIsKeptAsCorruptAndNeverSilentlyReplaced)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Warn);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "invalid UTF-8", "good=1\nbad=\xFF\xFE\n" },
        { "truncated sequence", "k=\xE2\x82" },
    };
    for (const auto& c : cases) {
        StoreEnvironment env;
        env.write(c.bytes);
        EXPECT_EQ(PreferenceFile::get("good"), std::nullopt) << c.name;
        EXPECT_FALSE(PreferenceFile::remove("good")) << c.name;
        EXPECT_EQ(env.content(), c.bytes) << c.name;

        zub::testing::StderrCapture capture;
        ASSERT_TRUE(PreferenceFile::set("new", "v")) << c.name;
        EXPECT_EQ(env.content(), "new=v\n") << c.name;
        EXPECT_EQ(StoreEnvironment::read(env.dir() / "test.app.store.corrupt"), c.bytes) << c.name;
        EXPECT_EQ(capture.count("WARN  zub_part_preferences::file: "), 1u) << c.name;
        EXPECT_EQ(capture.count("kept as " + (env.dir() / "test.app.store.corrupt").string()), 1u) << c.name;
        // The new file reads normally: no second warning.
        ASSERT_TRUE(PreferenceFile::set("next", "w"));
        EXPECT_EQ(capture.count("WARN"), 1u) << c.name;
    }
}

TEST(PreferenceFileStore, TextThatIsNotUtf8IsRefusedAndNothingChanges)
{
    const struct {
        const char* name;
        std::string key;
        std::string value;
    } cases[] = {
        { "value_byte", "k", "\xff" },
        { "key_byte", "\xfe", "v" },
        { "overlong", "k", "a\xC0\xAF" },
        { "surrogate", "k", "\xED\xA0\x80" },
        { "truncated", "k", "\xE2\x82" },
    };
    for (const auto& c : cases) {
        StoreEnvironment env;
        ASSERT_TRUE(PreferenceFile::set("other", "kept"));
        ASSERT_TRUE(PreferenceFile::set("k", "old"));
        const std::string before = env.content();
        EXPECT_FALSE(PreferenceFile::set(c.key, c.value)) << c.name;
        EXPECT_EQ(env.content(), before) << c.name;
        PreferenceFile all = PreferenceFile::load();
        all.entries[c.key] = c.value;
        EXPECT_FALSE(PreferenceFile::save(all)) << c.name;
        EXPECT_EQ(env.content(), before) << c.name;
        EXPECT_EQ(PreferenceFile::get("other"), "kept") << c.name;
        EXPECT_EQ(env.listing(), std::vector<std::string> { "test.app.store" }) << c.name;
    }
}

TEST(PreferenceFileStore, CorruptFileIsReportedWhenReadOncePerState)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Warn);
    StoreEnvironment env;
    env.write("a=1\n\xff");
    zub::testing::StderrCapture capture;
    EXPECT_EQ(PreferenceFile::get("a"), std::nullopt);
    EXPECT_EQ(PreferenceFile::load().entries.size(), 0u);
    EXPECT_EQ(capture.count("WARN"), 1u);
    EXPECT_EQ(capture.count("cannot be read (it is not UTF-8 text)"), 1u);
    EXPECT_EQ(env.content(), "a=1\n\xff");
}

TEST(PreferenceFileStore, SeveralCorruptFilesAreKeptTheOldestPruned)
{
    StoreEnvironment env;
    for (int i = 0; i < 7; ++i) {
        env.write("bad" + std::to_string(i) + "=\xff");
        ASSERT_TRUE(PreferenceFile::set("k", std::to_string(i)));
    }
    EXPECT_EQ(env.listing(),
        (std::vector<std::string> { "test.app.store", "test.app.store.corrupt", "test.app.store.corrupt.1",
            "test.app.store.corrupt.2", "test.app.store.corrupt.3", "test.app.store.corrupt.4" }));
    // Newest first: the sixth bad file is ".corrupt", the second ".corrupt.4"; the first is gone.
    EXPECT_EQ(StoreEnvironment::read(env.dir() / "test.app.store.corrupt"), "bad6=\xff");
    EXPECT_EQ(StoreEnvironment::read(env.dir() / "test.app.store.corrupt.4"), "bad2=\xff");
    EXPECT_EQ(PreferenceFile::get("k"), "6");
}

TEST(PreferenceFileStore, AFileThatCannotBeOpenedIsLeftAndTheChangeRefused)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Warn);
    StoreEnvironment env;
    fs::create_symlink("test.app.store", env.file()); // a loop: open fails with ELOOP
    zub::testing::StderrCapture capture;
    EXPECT_FALSE(PreferenceFile::set("k", "v"));
    EXPECT_EQ(capture.count("cannot be opened"), 1u);
    EXPECT_EQ(capture.count("could not be moved aside"), 0u);
    EXPECT_TRUE(fs::is_symlink(env.file()));
    EXPECT_EQ(env.listing(), std::vector<std::string> { "test.app.store" });
}

// A saver killed at any moment leaves the old file or the new one, whole; the temporary file it
// may leave is removed by the next change.
TEST(PreferenceFileStore, KilledSaverLeavesTheOldOrTheNewFile)
{
    StoreEnvironment env;
    const std::string first(64 * 1024, 'a'), second(64 * 1024, 'b');
    ASSERT_TRUE(PreferenceFile::set("fixed", "kept"));
    ASSERT_TRUE(PreferenceFile::set("big", first));
    std::mt19937 rng(5);
    int left_temporaries = 0;
    for (int kill = 0; kill < 100; ++kill) {
        ::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0;; ++i)
                PreferenceFile::set("big", i % 2 ? first : second);
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string text = env.content();
        PreferenceFile read = PreferenceFile::parse(text);
        ASSERT_EQ(read.entries.size(), 2u) << "kill " << kill;
        EXPECT_EQ(read.entries["fixed"], "kept") << "kill " << kill;
        EXPECT_TRUE(read.entries["big"] == first || read.entries["big"] == second) << "kill " << kill;
        left_temporaries += env.listing().size() > 1 ? 1 : 0;
        ASSERT_TRUE(PreferenceFile::set("fixed", "kept"));
        EXPECT_EQ(env.listing(), std::vector<std::string> { "test.app.store" }) << "kill " << kill;
    }
    // Some kills land between the temporary file's creation and its rename.
    RecordProperty("kills_that_left_a_temporary", left_temporaries);
}

TEST(PreferenceFileStore, ThreadsOfOneProcessLoseNoEntry)
{
    StoreEnvironment env;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                EXPECT_TRUE(PreferenceFile::set("t" + std::to_string(t) + "." + std::to_string(i), "v"));
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(PreferenceFile::load().entries.size(), 100u);
}

TEST(PreferenceFileStore, TwoProcessesSavingAtOnceLoseNeitherChange)
{
    StoreEnvironment env;
    ASSERT_TRUE(PreferenceFile::set("shared", "start"));
    constexpr int KEYS = 60;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        ::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            bool ok = true;
            for (int i = 0; i < KEYS; ++i)
                ok = PreferenceFile::set(
                         "p" + std::to_string(p) + "." + std::to_string(i), std::string(200, 'x'))
                    && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto entries = PreferenceFile::load().entries;
    EXPECT_EQ(entries.size(), size_t(2 * KEYS + 1));
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < KEYS; ++i)
            EXPECT_EQ(entries.count("p" + std::to_string(p) + "." + std::to_string(i)), 1u);
    EXPECT_EQ(env.listing(), std::vector<std::string> { "test.app.store" });
}

}
