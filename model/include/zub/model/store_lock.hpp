#pragma once

#include <atomic>
#include <cstdint>

namespace zub::model {

// The reader-writer lock behind a store's content. One word holds the writer bit, a sleepers bit
// and the number of readers, so that taking and giving back the lock without contention (every
// field write and every read) is one atomic operation each and nothing more. A thread that finds
// the lock taken sets the sleepers bit and sleeps on the word until it changes; the holder that
// gives the lock back clears the bit with the same operation that releases the lock and only then
// wakes the sleepers. Readers may enter while other readers hold it, so a steady stream of readers
// can keep a writer waiting, as with the platform's default reader-writer lock. It meets the
// Lockable and SharedLockable requirements, for std::unique_lock and std::shared_lock.
class StoreLock {
public:
    StoreLock() = default;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    void lock()
    {
        uint32_t seen = 0;
        if (!m_word.compare_exchange_strong(
                seen, WRITER, std::memory_order_acquire, std::memory_order_relaxed)) [[unlikely]]
            lock_contended();
    }

    bool try_lock()
    {
        uint32_t seen = 0;
        return m_word.compare_exchange_strong(
            seen, WRITER, std::memory_order_acquire, std::memory_order_relaxed);
    }

    void unlock()
    {
        if (m_word.exchange(0, std::memory_order_release) & SLEEPERS) [[unlikely]]
            m_word.notify_all();
    }

    void lock_shared()
    {
        uint32_t seen = m_word.load(std::memory_order_relaxed);
        if ((seen & WRITER) == 0
            && m_word.compare_exchange_weak(
                seen, seen + 1, std::memory_order_acquire, std::memory_order_relaxed)) [[likely]]
            return;
        lock_shared_contended();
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
        // Only writers sleep while readers hold the lock: the last reader out wakes them.
        if (m_word.fetch_sub(1, std::memory_order_release) == (SLEEPERS | 1)) [[unlikely]] {
            m_word.fetch_and(~SLEEPERS, std::memory_order_relaxed);
            m_word.notify_all();
        }
    }

private:
    static constexpr uint32_t WRITER = 0x80000000u;
    static constexpr uint32_t SLEEPERS = 0x40000000u;

    // Sets the sleepers bit in `seen` (the word as last seen, held by someone) and sleeps until the
    // word changes; false when the word changed first (look again).
    bool sleep_on(uint32_t& seen)
    {
        if (!(seen & SLEEPERS)) {
            if (!m_word.compare_exchange_weak(
                    seen, seen | SLEEPERS, std::memory_order_relaxed, std::memory_order_relaxed))
                return false;
            seen |= SLEEPERS;
        }
        m_word.wait(seen, std::memory_order_relaxed);
        return true;
    }

    [[gnu::noinline]] void lock_contended()
    {
        for (;;) {
            uint32_t seen = m_word.load(std::memory_order_relaxed);
            if ((seen & ~SLEEPERS) == 0) {
                // Free: taken with the sleepers bit kept, so that this holder's unlock wakes the
                // others that may still sleep.
                if (m_word.compare_exchange_weak(
                        seen, WRITER | seen, std::memory_order_acquire, std::memory_order_relaxed))
                    return;
                continue;
            }
            sleep_on(seen);
        }
    }

    [[gnu::noinline]] void lock_shared_contended()
    {
        for (;;) {
            uint32_t seen = m_word.load(std::memory_order_relaxed);
            if (!(seen & WRITER)) {
                if (m_word.compare_exchange_weak(
                        seen, seen + 1, std::memory_order_acquire, std::memory_order_relaxed))
                    return;
                continue;
            }
            sleep_on(seen);
        }
    }

    std::atomic<uint32_t> m_word { 0 };
};

}
