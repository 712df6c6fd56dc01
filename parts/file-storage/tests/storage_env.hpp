#pragma once

// A private data directory for one test: ZUB_DATA_DIR points at a fresh folder, and the variables
// that could name another one are cleared.

#include <zub/testing/parking.hpp>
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
    return zub::testing::poll_parked([&](const Waker& waker) { return pending.poll(waker); });
}

}
