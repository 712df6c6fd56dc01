#pragma once

#include <atomic>
#include <cstdint>

namespace zub::model {

// The reader-writer lock behind a store's content. One word holds the writer bit and the number
// of readers, so that taking and giving back the lock without contention (every field write and
// every read) is one atomic operation each, with a check for sleepers on the way out. A thread
// that finds the lock taken sleeps on the word until it changes. Readers may enter while other
// readers hold it, so a steady stream of readers can keep a writer waiting, as with the platform's
// default reader-writer lock. It meets the Lockable and SharedLockable requirements, for
// std::unique_lock and std::shared_lock.
class StoreLock {
public:
    StoreLock() = default;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    void lock()
    {
        uint32_t seen = 0;
        while (!m_word.compare_exchange_weak(
            seen, WRITER, std::memory_order_acquire, std::memory_order_relaxed)) {
            if (seen != 0)
                m_word.wait(seen, std::memory_order_relaxed);
            seen = 0;
        }
    }

    bool try_lock()
    {
        uint32_t seen = 0;
        return m_word.compare_exchange_strong(
            seen, WRITER, std::memory_order_acquire, std::memory_order_relaxed);
    }

    void unlock()
    {
        // A read-modify-write, ordered before the check for sleepers that notify_all makes.
        m_word.fetch_and(0, std::memory_order_seq_cst);
        m_word.notify_all();
    }

    void lock_shared()
    {
        uint32_t seen = m_word.load(std::memory_order_relaxed);
        for (;;) {
            if (seen & WRITER) {
                m_word.wait(seen, std::memory_order_relaxed);
                seen = m_word.load(std::memory_order_relaxed);
                continue;
            }
            if (m_word.compare_exchange_weak(
                    seen, seen + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
    }

    bool try_lock_shared()
    {
        uint32_t seen = m_word.load(std::memory_order_relaxed);
        while (!(seen & WRITER))
            if (m_word.compare_exchange_weak(
                    seen, seen + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
        return false;
    }

    void unlock_shared()
    {
        // The last reader out wakes a writer that waits for the word to empty.
        if (m_word.fetch_sub(1, std::memory_order_seq_cst) == 1)
            m_word.notify_all();
    }

private:
    static constexpr uint32_t WRITER = 0x80000000u;
    std::atomic<uint32_t> m_word { 0 };
};

}
