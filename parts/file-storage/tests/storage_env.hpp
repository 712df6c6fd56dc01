#pragma once

// A private data directory for one test: ZUB_DATA_DIR points at a fresh folder, and the variables
// that could name another one are cleared.

#include <zub/testing/support.hpp>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <zub/file_storage/file_store.hpp>

namespace zub::file_storage::testing {

struct StorageEnv {
    zub::testing::TempDir temp;
    zub::testing::ScopedEnv data { "ZUB_DATA_DIR", temp.path().string() };
    zub::testing::ScopedEnv xdg { "XDG_DATA_HOME", std::nullopt };

    std::filesystem::path root() const { return temp.path() / "zub-fs"; }

    std::string contents(const std::string& name) const
    {
        std::ifstream in(root() / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
};

// Polls a pending result on the test thread until it is ready, sleeping on its waker in between.
template <class T> Result<T, FsError> wait(PendingFsResult<T>& pending)
{
    struct Signal {
        std::mutex mutex;
        std::condition_variable changed;
        bool woken { false };
    };
    auto signal = std::make_shared<Signal>();
    Waker waker([signal] {
        std::lock_guard lock(signal->mutex);
        signal->woken = true;
        signal->changed.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (auto ready = pending.poll(waker))
            return std::move(*ready);
        std::unique_lock lock(signal->mutex);
        if (!signal->changed.wait_until(lock, deadline, [&] { return signal->woken; }))
            throw std::runtime_error("the storage operation did not finish in time");
        signal->woken = false;
    }
}

}
