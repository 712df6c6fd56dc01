#include "storage_env.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace zub::file_storage {
namespace {

    using testing::StorageEnv;
    using testing::wait;

    TEST(FileStoreAsync, ARefusedNameIsReadyAtOnce)
    {
        StorageEnv env;
        auto read = FileStore::read("");
        auto ready = read.poll(Waker());
        ASSERT_TRUE(ready.has_value());
        EXPECT_EQ(ready->error().text(), "bad path (relative, no `.`/`..` segments)");
        auto write = FileStore::write("a/../b", "x");
        EXPECT_EQ(write.poll(Waker())->error(), FsError::bad_path());
        EXPECT_EQ(FileStore::remove("/abs").poll(Waker())->error(), FsError::bad_path());
        EXPECT_EQ(FileStore::list("c:").poll(Waker())->error(), FsError::bad_path());
        EXPECT_FALSE(std::filesystem::exists(env.root()));
    }

    TEST(FileStoreAsync, WriteReadListAndRemoveOnTheBlockingPool)
    {
        StorageEnv env;
        auto write = FileStore::write("demo/vitrello-note.txt", "hello");
        ASSERT_TRUE(wait(write).is_ok());
        auto read = FileStore::read("demo/vitrello-note.txt");
        EXPECT_EQ(wait(read).value(), "hello");
        auto root = FileStore::list("");
        EXPECT_EQ(wait(root).value(), (std::vector<std::string> { "demo/" }));
        auto folder = FileStore::list("demo");
        EXPECT_EQ(wait(folder).value(), (std::vector<std::string> { "vitrello-note.txt" }));
        auto remove = FileStore::remove("demo/vitrello-note.txt");
        ASSERT_TRUE(wait(remove).is_ok());
        auto again = FileStore::read("demo/vitrello-note.txt");
        EXPECT_EQ(wait(again).error().text(), "not found");
    }

    TEST(FileStoreAsync, AFinishedHandleAnswersWithoutWaitingAndADroppedOneStillWrites)
    {
        StorageEnv env;
        {
            auto dropped = FileStore::write("dropped.txt", "still written");
        }
        for (int i = 0; i < 2000 && !std::filesystem::exists(env.root() / "dropped.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(env.contents("dropped.txt"), "still written");

        auto read = FileStore::read("dropped.txt");
        std::optional<Result<Bytes, FsError>> ready;
        for (int i = 0; i < 2000 && !ready; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ready = read.poll(Waker());
        }
        ASSERT_TRUE(ready.has_value());
        EXPECT_EQ(ready->value(), "still written");
    }

    TEST(FileStoreAsync, AJobDroppedUnrunAnswersAnError)
    {
        auto slot = ReplySlot<Result<Bytes, FsError>>::create();
        PendingFsResult<Bytes> pending(std::move(slot.receiver));
        EXPECT_FALSE(pending.poll(Waker()).has_value());
        {
            auto gone = std::move(slot.sender);
        }
        auto ready = pending.poll(Waker());
        ASSERT_TRUE(ready.has_value());
        EXPECT_EQ(ready->error(), FsError::io("the storage job was dropped before it ran"));
    }

}
}
