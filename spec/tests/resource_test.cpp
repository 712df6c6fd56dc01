#include <zub/spec/resource.hpp>
#include <zub/testing/support.hpp>

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zub::spec;
using zub::testing::ScopedEnv;
using zub::testing::TempDir;

namespace {

void touch(const fs::path& p, std::string_view content = "x")
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// A program folder and three environment roots under one temporary tree; the environment
// variables are cleared unless a test sets them.
struct Tree {
    TempDir dir;
    fs::path program = dir.path() / "app" / "bin";
    fs::path image_root = dir.path() / "env-image";
    fs::path raster_root = dir.path() / "env-raster";
    fs::path asset_root = dir.path() / "env-asset";
    ScopedEnv a { "ZUB_IMAGE_ROOT", std::nullopt };
    ScopedEnv b { "ZUB_VECTOR_RASTER_ROOT", std::nullopt };
    ScopedEnv c { "ZUB_ASSET_ROOT", std::nullopt };
    ScopedEnv d { "ZUB_PIECE_ASSET_ROOT", std::nullopt };

    Tree() { fs::create_directories(program); }
    std::optional<fs::path> image(std::string_view name) { return resource_path_from(name, program); }
    std::optional<fs::path> asset(std::string_view name) { return asset_path_from(name, program); }
};

TEST(ResourcePath, RootOrderEnvironmentBeforeProgramFolders)
{
    Tree t;
    ScopedEnv img("ZUB_IMAGE_ROOT", t.image_root.string());
    ScopedEnv ras("ZUB_VECTOR_RASTER_ROOT", t.raster_root.string());
    ScopedEnv ast("ZUB_ASSET_ROOT", t.asset_root.string());
    // Each root in turn holds the name; removing the winner exposes the next one.
    std::vector<fs::path> order = {
        t.image_root / "pic.png",
        t.raster_root / "pic.png",
        t.asset_root / "pic.png",
        t.program / "../Resources/images/pic.png",
        t.program / "../Resources/vectors/raster/pic.png",
        t.program / "../Resources/assets/pic.png",
        t.program / "images/pic.png",
        t.program / "vectors/raster/pic.png",
        t.program / "assets/pic.png",
    };
    for (const auto& p : order)
        touch(p);
    for (const auto& expected : order) {
        auto found = t.image("pic.png");
        ASSERT_TRUE(found) << expected;
        EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(expected));
        fs::remove(expected);
    }
    EXPECT_FALSE(t.image("pic.png"));
    // Without a program folder only the environment roots count.
    touch(t.program / "images/solo.png");
    EXPECT_FALSE(resource_path_from("solo.png", std::nullopt));
}

TEST(ResourcePath, WeightSuffixFallsBackOnlyAfterEveryProbe)
{
    Tree t;
    ScopedEnv img("ZUB_IMAGE_ROOT", t.image_root.string());
    touch(t.program / "images/star.svg");
    EXPECT_EQ(t.image("star__bold"), t.program / "images/star.svg");
    EXPECT_EQ(t.image("star__light"), t.program / "images/star.svg");
    // A suffixed file in the last root wins over the plain file in the first root.
    touch(t.image_root / "star.png");
    touch(t.program / "assets/star__bold.gif");
    EXPECT_EQ(t.image("star__bold"), t.program / "assets/star__bold.gif");
    // Exactly the suffix: no fallback to an empty name.
    touch(t.image_root / ".png");
    EXPECT_FALSE(t.image("__bold"));
}

TEST(ResourcePath, ExtensionRules)
{
    Tree t;
    ScopedEnv img("ZUB_IMAGE_ROOT", t.image_root.string());
    touch(t.image_root / "a.jpeg");
    touch(t.image_root / "a.jpg");
    EXPECT_EQ(t.image("a"), t.image_root / "a.jpg"); // jpg is probed before jpeg
    touch(t.image_root / "a");
    EXPECT_EQ(t.image("a"), t.image_root / "a"); // the exact name wins in its root
    touch(t.image_root / "b.png.png");
    EXPECT_FALSE(t.image("b.png")); // a name with an extension is never probed again
    touch(t.image_root / "c__bold.png");
    touch(t.image_root / "c.svg");
    EXPECT_FALSE(t.image("c.x__bold")); // suffix after an extension: no probing...
    touch(t.image_root / "c.x");
    EXPECT_EQ(t.image("c.x__bold"), t.image_root / "c.x"); // ...but the plain name still counts
    fs::create_directories(t.image_root / "folder");
    EXPECT_FALSE(t.image("folder")); // directories are no images
    touch(t.image_root / "dir.d/.hidden.png");
    EXPECT_EQ(t.image("dir.d/.hidden"), t.image_root / "dir.d/.hidden.png"); // leading dot: no extension
}

TEST(HasExtension, Cases)
{
    struct Case {
        const char* name;
        bool has;
    } cases[] = {
        { "a.png", true },
        { "a", false },
        { ".hidden", false },
        { "..", false },
        { "x.y/z", false },
        { "x/y.z", true },
        { "a.", true },
        { "", false },
        { "dir/.png", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(has_extension(c.name), c.has) << c.name;
}

TEST(AssetPath, RootsAndDirectories)
{
    Tree t;
    touch(t.program / "assets/data/numbers.bin");
    EXPECT_EQ(t.asset("data/numbers.bin"), t.program / "assets/data/numbers.bin");
    EXPECT_EQ(t.asset("data"), t.program / "assets/data"); // a directory counts
    touch(t.program / "Resources/assets/data/numbers.bin");
    EXPECT_EQ(t.asset("data/numbers.bin"), t.program / "Resources/assets/data/numbers.bin");
    ScopedEnv piece("ZUB_PIECE_ASSET_ROOT", (t.dir.path() / "piece").string());
    touch(t.dir.path() / "piece/data/numbers.bin");
    EXPECT_EQ(t.asset("data/numbers.bin"), t.dir.path() / "piece/data/numbers.bin");
    ScopedEnv asset("ZUB_ASSET_ROOT", t.asset_root.string());
    touch(t.asset_root / "data/numbers.bin");
    EXPECT_EQ(t.asset("data/numbers.bin"), t.asset_root / "data/numbers.bin");
    EXPECT_FALSE(t.asset("missing.txt"));
    EXPECT_FALSE(t.asset("numbers")); // no extension probing for assets
}

TEST(AssetPath, EmptyRootMeansTheWorkingDirectory)
{
    Tree t;
    touch(t.dir.path() / "greeting.txt", "hello");
    char old[4096];
    ASSERT_TRUE(::getcwd(old, sizeof old));
    ASSERT_EQ(::chdir(t.dir.path().c_str()), 0);
    ScopedEnv asset("ZUB_ASSET_ROOT", "");
    auto found = asset_path_from("greeting.txt", std::nullopt);
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(found, fs::path("greeting.txt"));
}

TEST(OpenAssetFile, MapsTheFile)
{
    Tree t;
    ScopedEnv asset("ZUB_ASSET_ROOT", t.asset_root.string());
    std::string content(101, 'a');
    content[100] = 'z';
    touch(t.asset_root / "big.bin", content);
    touch(t.asset_root / "empty.bin", "");
    auto bytes = open_asset_file("big.bin");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 101u);
    uint8_t one[1] = { 0 };
    EXPECT_EQ(bytes->read_at(100, one), 1u);
    EXPECT_EQ(one[0], 'z');
    uint8_t untouched[4] = { 7, 7, 7, 7 };
    EXPECT_EQ(bytes->read_at(101, untouched), 0u);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(bytes->read_at(1000, untouched), 0u);
    uint8_t four[4];
    EXPECT_EQ(bytes->read_at(98, four), 3u);
    std::vector<uint8_t> copy = bytes->to_vec();
    EXPECT_EQ(std::string(copy.begin(), copy.end()), content);
    auto empty = open_asset_file("empty.bin");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_TRUE(empty->to_vec().empty());
    fs::create_directories(t.asset_root / "folder");
    EXPECT_FALSE(open_asset_file("folder"));
    EXPECT_FALSE(open_asset_file("missing.bin"));
}

}
