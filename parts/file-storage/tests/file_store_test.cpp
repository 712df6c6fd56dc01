#include "storage_env.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zub::file_storage {
namespace {

    using testing::StorageEnv;

    TEST(FileStoreNames, RefusedNamesAreBadPathWithoutTouchingTheDisk)
    {
        StorageEnv env;
        const char* refused[] = { "", "/etc/passwd", "\\x", "c:notes", "a//b", "a/", "./a", "a/../b", "..",
            "a\\.\\b", "a\\", "a\\\\b", "." };
        for (const char* name : refused) {
            SCOPED_TRACE(name);
            auto checked = FileStore::validate_name(name);
            ASSERT_TRUE(checked.is_err());
            EXPECT_EQ(checked.error().text(), "bad path (relative, no `.`/`..` segments)");
            EXPECT_EQ(FileStore::write_blocking(name, "x").error(), FsError::bad_path());
            EXPECT_EQ(FileStore::read_blocking(name).error(), FsError::bad_path());
        }
        EXPECT_FALSE(std::filesystem::exists(env.root()));
    }

    TEST(FileStoreNames, AcceptedNamesRoundTrip)
    {
        StorageEnv env;
        const char* accepted[]
            = { "a", "scripts/counter.yaml", ".notes", "a b/ç.txt", "a\\b", "...", "a.b/..c" };
        for (const char* name : accepted) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(FileStore::validate_name(name).is_ok());
            ASSERT_TRUE(FileStore::write_blocking(name, std::string("content of ") + name).is_ok());
            EXPECT_EQ(FileStore::read_blocking(name).value(), std::string("content of ") + name);
        }
        // A backslash is an ordinary character of a file name here: one file, no folder.
        EXPECT_TRUE(std::filesystem::is_regular_file(env.root() / "a\\b"));
        EXPECT_EQ(env.contents("a b/ç.txt"), "content of a b/ç.txt");
    }

    TEST(FileStoreList, SortsByteWiseMarksFoldersAndTreatsAMissingFolderAsEmpty)
    {
        StorageEnv env;
        ASSERT_TRUE(FileStore::write_blocking("box/b.txt", "b").is_ok());
        ASSERT_TRUE(FileStore::write_blocking("box/B.txt", "B").is_ok());
        ASSERT_TRUE(FileStore::write_blocking("box/a/inner", "i").is_ok());
        ASSERT_TRUE(FileStore::write_blocking("box/b", "prefix").is_ok());
        std::filesystem::create_symlink(env.root() / "box" / "a", env.root() / "box" / "link");
        EXPECT_EQ(FileStore::list_blocking("box").value(),
            (std::vector<std::string> { "B.txt", "a/", "b", "b.txt", "link" }));
        EXPECT_EQ(FileStore::list_blocking("").value(), (std::vector<std::string> { "box/" }));
        EXPECT_EQ(FileStore::list_blocking("never/made").value(), std::vector<std::string> {});
        EXPECT_EQ(FileStore::list_blocking("../up").error(), FsError::bad_path());
        EXPECT_EQ(FileStore::list_blocking("box/b.txt").error().kind(), FsError::Kind::Io);
    }

    TEST(FileStoreList, NamesThatAreNotUtf8ComeBackWithReplacementCharacters)
    {
        StorageEnv env;
        ASSERT_TRUE(FileStore::write_blocking("raw/\xff.txt", "x").is_ok());
        EXPECT_EQ(FileStore::list_blocking("raw").value(), (std::vector<std::string> { "\xEF\xBF\xBD.txt" }));
    }

    TEST(FileStoreWrite, CreatesTheFoldersAndReplacesContent)
    {
        StorageEnv env;
        ASSERT_TRUE(FileStore::write_blocking("demo/vitrello-note.txt", "first, longer content").is_ok());
        EXPECT_TRUE(std::filesystem::is_directory(env.root() / "demo"));
        ASSERT_TRUE(FileStore::write_blocking("demo/vitrello-note.txt", "second").is_ok());
        EXPECT_EQ(env.contents("demo/vitrello-note.txt"), "second");
        ASSERT_TRUE(FileStore::write_blocking("demo/empty", "").is_ok());
        EXPECT_EQ(FileStore::read_blocking("demo/empty").value(), "");
        // No temporary file is left behind.
        EXPECT_EQ(FileStore::list_blocking("demo").value(),
            (std::vector<std::string> { "empty", "vitrello-note.txt" }));
        // The new file has the usual permissions: 0666 less the umask.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        auto perms = std::filesystem::status(env.root() / "demo" / "empty").permissions();
        EXPECT_EQ(static_cast<mode_t>(perms) & 0777, 0666 & ~mask);
    }

    TEST(FileStoreErrors, TextsOfTheSystemAndOfMissingThings)
    {
        StorageEnv env;
        EXPECT_EQ(FileStore::read_blocking("missing.txt").error().text(), "not found");
        EXPECT_EQ(FileStore::delete_at("missing.txt").error(), FsError::not_found());
        ASSERT_TRUE(FileStore::write_blocking("full/one", "1").is_ok());
        EXPECT_EQ(FileStore::delete_at("full").error().text(), "Directory not empty (os error 39)");
        ASSERT_TRUE(FileStore::delete_at("full/one").is_ok());
        EXPECT_TRUE(FileStore::delete_at("full").is_ok());
        EXPECT_FALSE(std::filesystem::exists(env.root() / "full"));
        // A file where a folder is needed.
        ASSERT_TRUE(FileStore::write_blocking("plain", "p").is_ok());
        EXPECT_EQ(
            FileStore::write_blocking("plain/child", "c").error().text(), "Not a directory (os error 20)");
        const std::string with_nul("a\0b", 3);
        EXPECT_TRUE(FileStore::validate_name(with_nul).is_ok());
        EXPECT_EQ(FileStore::write_blocking(with_nul, "x").error().text(),
            "file name contained an unexpected NUL byte");
    }

    TEST(FileStoreErrors, NoDataDirectoryMeansNoFileStorage)
    {
        zub::testing::ScopedEnv data("ZUB_DATA_DIR", "relative/dir");
        zub::testing::ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        zub::testing::ScopedEnv home("HOME", std::nullopt);
        EXPECT_EQ(FileStore::write_blocking("demo/vitrello-note.txt", "x").error().text(),
            "no file storage on this target");
        EXPECT_EQ(FileStore::read_blocking("a").error(), FsError::unsupported());
        EXPECT_EQ(FileStore::list_blocking("").error(), FsError::unsupported());
        EXPECT_EQ(FileStore::delete_at("a").error(), FsError::unsupported());
        EXPECT_EQ(FileStore::read_blocking("../a").error(), FsError::bad_path());
    }

    TEST(FileStoreWrite, AWriterKilledMidWriteLeavesTheOldContentWhole)
    {
        StorageEnv env;
        const std::string old_content(4096, 'o');
        ASSERT_TRUE(FileStore::write_blocking("notes/note.txt", old_content).is_ok());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Big enough that the kill lands long before the write could finish.
            const std::string huge(size_t(64) << 20, 'n');
            (void)FileStore::write_at("notes/note.txt", huge);
            ::_exit(0);
        }
        // Kill the writer once its temporary file has started to fill.
        bool writing = false;
        for (int i = 0; i < 5000 && !writing; ++i) {
            for (const auto& entry : std::filesystem::directory_iterator(env.root() / "notes")) {
                std::error_code ignored;
                if (entry.path().filename() != "note.txt" && entry.file_size(ignored) > 0)
                    writing = true;
            }
            if (!writing)
                ::usleep(1000);
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(writing);
        EXPECT_EQ(FileStore::read_blocking("notes/note.txt").value(), old_content);
    }

    TEST(FileStoreWrite, ConcurrentWritersNeverMixTheirContents)
    {
        StorageEnv env;
        const std::string a(1 << 20, 'a');
        const std::string b(1 << 19, 'b');
        ASSERT_TRUE(FileStore::write_blocking("race", a).is_ok());
        std::atomic<bool> stop { false };
        std::atomic<int> failures { 0 };
        auto writer = [&](const std::string& content) {
            for (int i = 0; i < 40; ++i)
                if (FileStore::write_blocking("race", content).is_err())
                    ++failures;
        };
        std::thread reader([&] {
            while (!stop) {
                auto read = FileStore::read_blocking("race");
                if (read.is_err() || (*read != a && *read != b))
                    ++failures;
            }
        });
        std::thread first(writer, a);
        std::thread second(writer, b);
        first.join();
        second.join();
        stop = true;
        reader.join();
        EXPECT_EQ(failures.load(), 0);
        EXPECT_EQ(FileStore::list_blocking("").value(), (std::vector<std::string> { "race" }));
    }

}
}
