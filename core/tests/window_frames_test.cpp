#include <zub/core/windows/window_frames.hpp>
#include <zub/reactive/log.hpp>
#include <zub/testing/support.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using namespace zub::core;
using zub::testing::StderrCapture;
using zub::testing::TempDir;

namespace {

std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_text(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

size_t file_count(const std::filesystem::path& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

TEST(WindowFrames, ParseLine)
{
    struct Case {
        const char* name;
        std::string line;
        std::optional<KeyedWindowFrame> parsed;
    } cases[] = {
        { "plain", "main\t120\t80\t1000\t720\t0",
            KeyedWindowFrame { "main", { 120, 80, 1000, 720, false } } },
        { "maximized", "main\t0\t0\t800\t600\t1", KeyedWindowFrame { "main", { 0, 0, 800, 600, true } } },
        { "fractions_and_negatives", "w\t-7\t-0.5\t612.5\t1e3\t0",
            KeyedWindowFrame { "w", { -7, -0.5, 612.5, 1000, false } } },
        { "trailing_tab_after_height_is_not_maximized", "k\t1\t2\t3\t4\t",
            KeyedWindowFrame { "k", { 1, 2, 3, 4, false } } },
        { "flag_other_than_one", "k\t1\t2\t3\t4\ttrue", KeyedWindowFrame { "k", { 1, 2, 3, 4, false } } },
        { "flag_with_space", "k\t1\t2\t3\t4\t1 ", KeyedWindowFrame { "k", { 1, 2, 3, 4, false } } },
        { "extra_fields_ignored", "k\t1\t2\t3\t4\t1\textra\tmore",
            KeyedWindowFrame { "k", { 1, 2, 3, 4, true } } },
        { "empty_key", "\t1\t2\t3\t4\t0", KeyedWindowFrame { "", { 1, 2, 3, 4, false } } },
        { "key_with_spaces", "my window\t1\t2\t3\t4\t0",
            KeyedWindowFrame { "my window", { 1, 2, 3, 4, false } } },
        { "five_fields", "main\t120\t80\t1000\t720", std::nullopt },
        { "no_tab", "main", std::nullopt },
        { "key_only", "main\t", std::nullopt },
        { "three_numbers", "main\t1\t2\t3", std::nullopt },
        { "zero_width", "main\t1\t2\t0\t4\t0", std::nullopt },
        { "negative_height", "main\t1\t2\t3\t-4\t0", std::nullopt },
        { "number_with_space", "main\t 1\t2\t3\t4\t0", std::nullopt },
        { "empty_number", "main\t\t2\t3\t4\t0", std::nullopt },
        { "nan_width", "main\t1\t2\tNaN\t4\t0", std::nullopt },
        { "infinite_x", "main\tinf\t2\t3\t4\t0", std::nullopt },
        { "word", "main\tleft\t2\t3\t4\t0", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_window_frame(c.line), c.parsed) << c.name;
}

TEST(WindowFrames, LineFormat)
{
    EXPECT_EQ(format_window_frame_line("main", { 120, 80, 1000, 720, false }), "main\t120\t80\t1000\t720\t0");
    EXPECT_EQ(format_window_frame_line("w", { -7, 0.1, 612.5, 1e21, true }),
        "w\t-7\t0.1\t612.5\t1000000000000000000000\t1");
    WindowFrame odd { 1.0 / 3.0, -2.5e-7, 640.25, 480.125, true };
    EXPECT_EQ(parse_window_frame(format_window_frame_line("odd", odd)), (KeyedWindowFrame { "odd", odd }));
}

TEST(WindowFrames, LookupWithoutFolderOrFile)
{
    TempDir dir;
    EXPECT_EQ(remembered_frame(std::nullopt, "main"), std::nullopt);
    EXPECT_EQ(remembered_frame(dir.path(), "main"), std::nullopt);
    save_window_frame(std::nullopt, "main", { 1, 2, 3, 4, false });
    EXPECT_EQ(file_count(dir.path()), 0u);
}

TEST(WindowFrames, SaveCreatesFolderAndReadsBack)
{
    TempDir dir;
    std::filesystem::path config = dir.path() / "config" / "org.example.App";
    save_window_frame(config, "main", { 120, 80, 1000, 720, false });
    save_window_frame(config, "inspector", { 10.5, 20, 300, 400, true });
    EXPECT_EQ(read_text(config / "zub-windows.txt"),
        "main\t120\t80\t1000\t720\t0\ninspector\t10.5\t20\t300\t400\t1\n");
    EXPECT_EQ(remembered_frame(config, "main"), (WindowFrame { 120, 80, 1000, 720, false }));
    EXPECT_EQ(remembered_frame(config, "inspector"), (WindowFrame { 10.5, 20, 300, 400, true }));
    EXPECT_EQ(remembered_frame(config, "Main"), std::nullopt);
    // The temporary file was renamed into place: nothing else is left in the folder.
    EXPECT_EQ(file_count(config), 1u);
}

TEST(WindowFrames, SaveKeepsOneLinePerKeyAndEveryInvalidLine)
{
    TempDir dir;
    write_text(dir.path() / "zub-windows.txt",
        "main\t1\t1\t100\t100\t0\r\n"
        "broken line\r\n"
        "other\t5\t5\t0\t50\t0\r\n"
        "main\t2\t2\t200\t200\t1\r\n"
        "\r\n"
        "side\t3\t3\t300\t300\t0");
    // Two valid lines for one key: the first one counts.
    EXPECT_EQ(remembered_frame(dir.path(), "main"), (WindowFrame { 1, 1, 100, 100, false }));
    // A zero width is skipped by the lookup...
    EXPECT_EQ(remembered_frame(dir.path(), "other"), std::nullopt);
    // ...and a last line without a line feed counts.
    EXPECT_EQ(remembered_frame(dir.path(), "side"), (WindowFrame { 3, 3, 300, 300, false }));

    save_window_frame(dir.path(), "main", { 7, 8, 900, 600, false });
    EXPECT_EQ(read_text(dir.path() / "zub-windows.txt"),
        "broken line\n"
        "other\t5\t5\t0\t50\t0\n"
        "\n"
        "side\t3\t3\t300\t300\t0\n"
        "main\t7\t8\t900\t600\t0\n");
    EXPECT_EQ(remembered_frame(dir.path(), "main"), (WindowFrame { 7, 8, 900, 600, false }));

    // Saving the key that is already last keeps exactly one line of it.
    save_window_frame(dir.path(), "main", { 7, 8, 901, 600, false });
    std::string text = read_text(dir.path() / "zub-windows.txt");
    EXPECT_EQ(text.find("main\t7\t8\t900"), std::string::npos);
    EXPECT_NE(text.find("main\t7\t8\t901\t600\t0\n"), std::string::npos);
}

TEST(WindowFrames, UndecodableFileIsKeptAsideWithAWarning)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Warn);
    TempDir dir;
    std::string garbage = "main\t1\t1\t100\t100\t0\n\xFF\xFE\xE9t\xE9\n";
    write_text(dir.path() / "zub-windows.txt", garbage);
    EXPECT_EQ(remembered_frame(dir.path(), "main"), std::nullopt);
    // A lookup leaves the file alone.
    EXPECT_EQ(read_text(dir.path() / "zub-windows.txt"), garbage);

    StderrCapture capture;
    save_window_frame(dir.path(), "main", { 1, 2, 3, 4, false });
    capture.restore();
    EXPECT_EQ(read_text(dir.path() / "zub-windows.txt.corrupt"), garbage);
    EXPECT_EQ(read_text(dir.path() / "zub-windows.txt"), "main\t1\t2\t3\t4\t0\n");
    EXPECT_NE(capture.text().find("WARN  zub_core::frames: remembered window frames file"), std::string::npos)
        << capture.text();
    EXPECT_NE(capture.text().find("zub-windows.txt.corrupt"), std::string::npos);
}

TEST(WindowFrames, UnreadableFileIsKeptAside)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root from reading";
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Error);
    TempDir dir;
    write_text(dir.path() / "zub-windows.txt", "main\t1\t1\t100\t100\t0\n");
    std::filesystem::permissions(dir.path() / "zub-windows.txt", std::filesystem::perms::none);
    EXPECT_EQ(remembered_frame(dir.path(), "main"), std::nullopt);
    save_window_frame(dir.path(), "side", { 1, 2, 3, 4, false });
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "zub-windows.txt.corrupt"));
    EXPECT_EQ(read_text(dir.path() / "zub-windows.txt"), "side\t1\t2\t3\t4\t0\n");
}

TEST(WindowFrames, FolderInTheWayOfTheFileIsSetAside)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Error);
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "zub-windows.txt");
    save_window_frame(dir.path(), "main", { 1, 2, 3, 4, false });
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "zub-windows.txt.corrupt"));
    EXPECT_EQ(remembered_frame(dir.path(), "main"), (WindowFrame { 1, 2, 3, 4, false }));
}

TEST(WindowFrames, KeysAndFramesThatWouldNotReadBackAreNotSaved)
{
    TempDir dir;
    save_window_frame(dir.path(), "main", { 1, 2, 3, 4, false });
    const std::string before = read_text(dir.path() / "zub-windows.txt");
    struct Case {
        const char* name;
        std::string key;
        WindowFrame frame;
    } cases[] = {
        { "tab_in_key", "a\tb", { 1, 2, 3, 4, false } },
        { "line_feed_in_key", "main\nevil\t0\t0\t9\t9\t1", { 1, 2, 3, 4, false } },
        { "nan_x", "main", { std::nan(""), 2, 3, 4, false } },
        { "infinite_height", "main", { 1, 2, 3, HUGE_VAL, false } },
    };
    for (const Case& c : cases) {
        save_window_frame(dir.path(), c.key, c.frame);
        EXPECT_EQ(read_text(dir.path() / "zub-windows.txt"), before) << c.name;
    }
}

TEST(WindowFrames, FolderThatCannotBeCreatedIsSilent)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Trace);
    TempDir dir;
    write_text(dir.path() / "plain-file", "x");
    StderrCapture capture;
    save_window_frame(dir.path() / "plain-file", "main", { 1, 2, 3, 4, false });
    save_window_frame(dir.path() / "plain-file" / "below", "main", { 1, 2, 3, 4, false });
    capture.restore();
    zub::log::set_max_level(zub::log::Level::Info);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(read_text(dir.path() / "plain-file"), "x");
    EXPECT_EQ(file_count(dir.path()), 1u);
}

TEST(WindowFrames, UnwritableFolderLogsAtDebugAndKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root from writing";
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Debug);
    TempDir dir;
    save_window_frame(dir.path(), "main", { 1, 2, 3, 4, false });
    std::filesystem::permissions(
        dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    StderrCapture capture;
    save_window_frame(dir.path(), "main", { 5, 6, 7, 8, true });
    capture.restore();
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_NE(
        capture.text().find("DEBUG zub_core::frames: remembered window frame not saved: Permission denied"),
        std::string::npos)
        << capture.text();
    EXPECT_EQ(remembered_frame(dir.path(), "main"), (WindowFrame { 1, 2, 3, 4, false }));
    zub::log::set_max_level(zub::log::Level::Info);
}

// A remember key that is not UTF-8 would make the whole file unreadable and cost every other
// window its frame at the next save: it is refused with a warning, and the file is unchanged.
TEST(WindowFrames, KeyThatIsNotUtf8IsRefusedAndTheFileIsUnchanged)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Warn);
    TempDir dir;
    ASSERT_EQ(save_window_frame(dir.path(), "main", { 1, 2, 3, 4, false }), std::nullopt);
    ASSERT_EQ(save_window_frame(dir.path(), "side", { 5, 6, 7, 8, true }), std::nullopt);
    const std::string before = read_text(dir.path() / "zub-windows.txt");
    const char* const keys[] = { "\xFF", "main\xC0\xAF", "\xED\xA0\x80", "ok\xE2\x82" };
    for (const char* key : keys) {
        StderrCapture capture;
        std::optional<std::string> refusal = save_window_frame(dir.path(), key, { 9, 9, 9, 9, false });
        capture.restore();
        EXPECT_EQ(refusal, "the remember key is not UTF-8 text") << key;
        EXPECT_NE(
            capture.text().find("WARN  zub_core::frames: remembered window frame not saved: the remember "
                                "key is not UTF-8 text; the file is unchanged"),
            std::string::npos)
            << capture.text();
        EXPECT_EQ(read_text(dir.path() / "zub-windows.txt"), before) << key;
    }
    EXPECT_EQ(listing(dir.path()), std::vector<std::string> { "zub-windows.txt" });
    EXPECT_EQ(remembered_frame(dir.path(), "side"), (WindowFrame { 5, 6, 7, 8, true }));
}

// A corrupt file is reported when it is read (once for each state of it), not only at the next save.
TEST(WindowFrames, CorruptFileIsReportedWhenReadOncePerState)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Warn);
    TempDir dir;
    write_text(dir.path() / "zub-windows.txt", "main\t1\t1\t100\t100\t0\n\xFF");
    StderrCapture capture;
    EXPECT_EQ(remembered_frame(dir.path(), "main"), std::nullopt);
    EXPECT_EQ(remembered_frame(dir.path(), "main"), std::nullopt);
    capture.restore();
    EXPECT_EQ(capture.count("WARN"), 1u) << capture.text();
    EXPECT_EQ(capture.count("cannot be read (it is not UTF-8 text); no frame is restored from it"), 1u)
        << capture.text();
    EXPECT_EQ(read_text(dir.path() / "zub-windows.txt"), "main\t1\t1\t100\t100\t0\n\xFF");
}

TEST(WindowFrames, SeveralCorruptFilesAreKeptTheOldestPruned)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Error);
    TempDir dir;
    for (int i = 0; i < 7; ++i) {
        write_text(dir.path() / "zub-windows.txt", "bad" + std::to_string(i) + "\xFF");
        ASSERT_EQ(save_window_frame(dir.path(), "main", { double(i), 0, 10, 10, false }), std::nullopt);
    }
    EXPECT_EQ(listing(dir.path()),
        (std::vector<std::string> { "zub-windows.txt", "zub-windows.txt.corrupt", "zub-windows.txt.corrupt.1",
            "zub-windows.txt.corrupt.2", "zub-windows.txt.corrupt.3", "zub-windows.txt.corrupt.4" }));
    // Newest first: the seventh bad file is ".corrupt", the third ".corrupt.4"; the first two are gone.
    EXPECT_EQ(read_text(dir.path() / "zub-windows.txt.corrupt"), "bad6\xFF");
    EXPECT_EQ(read_text(dir.path() / "zub-windows.txt.corrupt.4"), "bad2\xFF");
    EXPECT_EQ(remembered_frame(dir.path(), "main"), (WindowFrame { 6, 0, 10, 10, false }));
}

// A saver killed at any moment leaves the old file or the new one, whole; the temporary file it may
// leave is removed at the next save.
TEST(WindowFrames, KilledSaverLeavesTheOldOrTheNewFile)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Error);
    TempDir dir;
    // Many keys make each save long enough for kills to land inside it.
    std::string many;
    for (int k = 0; k < 2000; ++k)
        many += format_window_frame_line("window-" + std::to_string(k), { 1, 2, 3, 4, false }) + "\n";
    write_text(dir.path() / "zub-windows.txt", many);
    const std::string others = read_text(dir.path() / "zub-windows.txt");
    ASSERT_EQ(save_window_frame(dir.path(), "main", { 0, 2, 3, 4, false }), std::nullopt);
    std::mt19937 rng(7);
    int left_temporaries = 0;
    for (int kill = 0; kill < 100; ++kill) {
        ::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0;; ++i)
                save_window_frame(dir.path(), "main", { double(i % 2), 2, 3, 4, false });
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string text = read_text(dir.path() / "zub-windows.txt");
        // The old file and every new one differ only in the last line's x.
        ASSERT_TRUE(text == others + "main\t0\t2\t3\t4\t0\n" || text == others + "main\t1\t2\t3\t4\t0\n")
            << "kill " << kill;
        left_temporaries += file_count(dir.path()) > 1 ? 1 : 0;
        ASSERT_EQ(save_window_frame(dir.path(), "main", { 0, 2, 3, 4, false }), std::nullopt);
        EXPECT_EQ(listing(dir.path()), std::vector<std::string> { "zub-windows.txt" }) << "kill " << kill;
    }
    RecordProperty("kills_that_left_a_temporary", left_temporaries);
}

}
