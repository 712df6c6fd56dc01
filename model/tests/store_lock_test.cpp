#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <zub/model/store_lock.hpp>

namespace zub::model {
namespace {

    // Writers bump two plain counters together under the lock; readers check under the shared lock
    // that they always agree. Without mutual exclusion increments are lost (and readers see the
    // pair torn); a lost wake-up hangs the test.
    TEST(StoreLock, WritersExcludeEachOtherAndReaders)
    {
        StoreLock lock;
        uint64_t first = 0;
        uint64_t second = 0;
        constexpr int WRITERS = 3;
        constexpr int READERS = 3;
        constexpr int ROUNDS = 20000;
        std::atomic<int> torn { 0 };
        std::atomic<bool> writing { true };
        std::vector<std::thread> threads;
        for (int w = 0; w < WRITERS; ++w)
            threads.emplace_back([&] {
                for (int i = 0; i < ROUNDS; ++i) {
                    std::unique_lock guard(lock);
                    first += 1;
                    second += 1;
                }
            });
        for (int r = 0; r < READERS; ++r)
            threads.emplace_back([&] {
                while (writing.load()) {
                    std::shared_lock guard(lock);
                    if (first != second)
                        torn.fetch_add(1);
                }
            });
        for (int w = 0; w < WRITERS; ++w)
            threads[size_t(w)].join();
        writing.store(false);
        for (size_t t = WRITERS; t < threads.size(); ++t)
            threads[t].join();
        EXPECT_EQ(first, uint64_t(WRITERS) * ROUNDS);
        EXPECT_EQ(second, first);
        EXPECT_EQ(torn.load(), 0);
    }

    TEST(StoreLock, TryLockAnswersWhatTheHoldersAllow)
    {
        StoreLock lock;
        lock.lock_shared();
        EXPECT_TRUE(lock.try_lock_shared()) << "readers share";
        EXPECT_FALSE(lock.try_lock()) << "a writer waits for the readers";
        lock.unlock_shared();
        lock.unlock_shared();
        EXPECT_TRUE(lock.try_lock());
        EXPECT_FALSE(lock.try_lock_shared()) << "a reader waits for the writer";
        EXPECT_FALSE(lock.try_lock());
        lock.unlock();
        EXPECT_TRUE(lock.try_lock_shared());
        lock.unlock_shared();
    }

    // A writer that waits for a reader is woken when the reader leaves, and a reader that waits for
    // a writer when the writer leaves.
    TEST(StoreLock, AWaitingThreadIsWokenWhenTheHolderLeaves)
    {
        StoreLock lock;
        std::atomic<int> stage { 0 };
        lock.lock_shared();
        std::thread writer([&] {
            stage.store(1);
            lock.lock();
            stage.store(2);
            lock.unlock();
        });
        while (stage.load() == 0)
            std::this_thread::yield();
        EXPECT_EQ(stage.load(), 1) << "the writer waits while a reader holds the lock";
        lock.unlock_shared();
        writer.join();
        EXPECT_EQ(stage.load(), 2);

        lock.lock();
        std::thread reader([&] {
            stage.store(3);
            lock.lock_shared();
            stage.store(4);
            lock.unlock_shared();
        });
        while (stage.load() == 2)
            std::this_thread::yield();
        EXPECT_EQ(stage.load(), 3) << "the reader waits while the writer holds the lock";
        lock.unlock();
        reader.join();
        EXPECT_EQ(stage.load(), 4);
    }

    // Holders that go one by one: a writer that sleeps while two readers hold the lock stays
    // asleep when the first leaves and takes the lock when the last does; then everyone that
    // slept behind that writer (readers and writers) gets the lock once it is given back.
    TEST(StoreLock, SleepersWaitForTheLastHolderAndAllWakeWhenItLeaves)
    {
        StoreLock lock;
        std::atomic<int> writers_in { 0 };
        lock.lock_shared();
        lock.lock_shared();
        std::thread first_writer([&] {
            lock.lock();
            writers_in.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lock.unlock();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lock.unlock_shared();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(writers_in.load(), 0) << "one reader still holds the lock";
        std::atomic<int> done { 0 };
        std::vector<std::thread> sleepers;
        lock.unlock_shared();
        while (writers_in.load() == 0)
            std::this_thread::yield();
        for (int i = 0; i < 4; ++i)
            sleepers.emplace_back([&, i] {
                if (i % 2 == 0) {
                    std::unique_lock guard(lock);
                } else {
                    std::shared_lock guard(lock);
                }
                done.fetch_add(1);
            });
        first_writer.join();
        for (std::thread& sleeper : sleepers)
            sleeper.join();
        EXPECT_EQ(done.load(), 4);
        EXPECT_TRUE(lock.try_lock()) << "nobody holds the lock afterwards";
        lock.unlock();
    }

}
}
