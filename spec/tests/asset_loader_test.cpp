// The loader cell is process-wide and one-way, so every check of it lives in this one test.
#include <zub/spec/resource.hpp>
#include <zub/testing/own_process.hpp>
#include <zub/testing/support.hpp>

#include <fstream>
#include <gtest/gtest.h>

using namespace zub::spec;

namespace {

std::optional<AssetBytes> nothing(std::string_view) { return std::nullopt; }
std::optional<AssetBytes> other(std::string_view) { return AssetBytes::from_vector({ 1, 2, 3 }); }

TEST(AssetLoader, FirstInstallWinsAndAnswersEverything)
{
    zub::testing::run_in_own_process([&] {
        zub::testing::TempDir dir;
        std::ofstream(dir.path() / "here.txt") << "file";
        zub::testing::ScopedEnv root("ZUB_ASSET_ROOT", dir.path().string());
        ASSERT_TRUE(load_asset("here.txt")); // the file system answers while no loader is installed

        EXPECT_TRUE(set_asset_loader(&nothing));
        auto second = set_asset_loader(&other);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error(), &other);
        EXPECT_FALSE(load_asset("here.txt")); // the loader's none is not retried on disk
    });
}

}
