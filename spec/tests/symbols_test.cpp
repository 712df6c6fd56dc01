#include <zub/spec/symbols.hpp>
#include <zub/testing/support.hpp>

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using namespace zub::spec;
using zub::testing::ScopedEnv;
using zub::testing::TempDir;
namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void touch_svg(const fs::path& p, std::string_view content = "<svg/>")
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

TEST(BuiltinSymbols, NamesAndData)
{
    struct Case {
        uint8_t id;
        const char* name;
        std::optional<std::string_view> data;
    } cases[] = {
        { 0, "Add", "M11 5h2v6h6v2h-6v6h-2v-6H5v-2h6z" },
        { 1, "Remove", "M5 11h14v2H5z" },
        { 5, "Open", "M2 5h7l2 2h11v12H2z" },
        { 41, "Folder", "M2 5h7l2 2h11v12H2z" },
        { 24, "Play", "M8 5l11 7-11 7z" },
        { 25, "Pause", "M7 5h3v14H7zm7 0h3v14h-3z" },
        { 26, "Stop", "M6 6h12v12H6z" },
        { 43, "Check", "M9 16.2L4.8 12l-1.4 1.4L9 19 21 7l-1.4-1.4z" },
        { 46, "Rectangle", "M3 5h18v14H3zm2 2v10h14V7z" },
        { 49, "CircleFilled", "M12 4a8 8 0 1 0 0 16 8 8 0 0 0 0-16z" },
        { 52, "Ungroup", "M3 3h8v8H3zM13 13h8v8h-8z" },
        { 53, "Text", std::nullopt },
        { 55, "Tabs", std::nullopt },
        { 56, "Book", std::nullopt },
        { 57, "History", std::nullopt },
        { 58, "", std::nullopt },
        { 255, "", std::nullopt },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(builtin_symbol_name(c.id), c.name) << int(c.id);
        EXPECT_EQ(builtin_symbol_path_data(c.id), c.data) << int(c.id);
        EXPECT_EQ(builtin_symbol_svg(c.id).has_value(), c.data.has_value()) << int(c.id);
    }
    size_t with_data = 0;
    for (int id = 0; id < 256; ++id) {
        if (auto d = builtin_symbol_path_data(uint8_t(id))) {
            ++with_data;
            EXPECT_EQ(d->find_first_of("<>&\"'"), std::string_view::npos) << id;
            EXPECT_TRUE(!d->empty() && (d->front() == 'M' || d->front() == 'm')) << id;
            bool cubic = d->find_first_of("CcSs") != std::string_view::npos;
            EXPECT_EQ(cubic, id == 47) << id; // only Oval uses cubic curves
        }
    }
    EXPECT_EQ(with_data, 54u);
}

TEST(BuiltinSymbols, SvgTemplate)
{
    EXPECT_EQ(*builtin_symbol_svg(0),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill-rule=\"evenodd\" "
        "d=\"M11 5h2v6h6v2h-6v6h-2v-6H5v-2h6z\"/></svg>");
}

TEST(BuiltinSymbolFile, CachedInTheUsersCacheDirectory)
{
    TempDir dir;
    ScopedEnv cache("ZUB_CACHE_DIR", (dir.path() / "cache").string());
    ScopedEnv tmp("TMPDIR", (dir.path() / "shared-tmp").string());
    auto play = builtin_symbol_file(24);
    ASSERT_TRUE(play);
    EXPECT_EQ(play->filename(), "Play.svg");
    EXPECT_EQ(play->parent_path().filename(), "zub-symbols");
    EXPECT_EQ(play->string().rfind((dir.path() / "cache").string(), 0), 0u) << *play;
    EXPECT_FALSE(fs::exists(dir.path() / "shared-tmp"));
    EXPECT_EQ(read(*play), *builtin_symbol_svg(24));
    struct stat st;
    ASSERT_EQ(::stat(play->parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u); // the folder is private

    auto open = builtin_symbol_file(5), folder = builtin_symbol_file(41);
    ASSERT_TRUE(open && folder);
    EXPECT_NE(*open, *folder);
    EXPECT_EQ(read(*open), read(*folder));
    EXPECT_FALSE(builtin_symbol_file(53));
    EXPECT_FALSE(builtin_symbol_file(200));
}

TEST(BuiltinSymbolFile, ExistingFileIsTrustedAndALinkIsReplaced)
{
    TempDir dir;
    ScopedEnv cache("ZUB_CACHE_DIR", dir.path().string());
    fs::path folder = *symbol_cache_dir();
    touch_svg(folder / "Add.svg", "custom");
    EXPECT_EQ(read(*builtin_symbol_file(0)), "custom");

    // A link planted at the cache name is replaced, and its target is left alone.
    touch_svg(dir.path() / "victim.txt", "precious");
    fs::create_symlink(dir.path() / "victim.txt", folder / "Stop.svg");
    auto stop = builtin_symbol_file(26);
    ASSERT_TRUE(stop);
    EXPECT_FALSE(fs::is_symlink(*stop));
    EXPECT_EQ(read(*stop), *builtin_symbol_svg(26));
    EXPECT_EQ(read(dir.path() / "victim.txt"), "precious");
}

TEST(BuiltinSymbolFile, NoCacheDirectoryGivesNone)
{
    ScopedEnv a("ZUB_CACHE_DIR", std::nullopt), b("ZUB_DATA_DIR", std::nullopt),
        c("XDG_CACHE_HOME", std::nullopt), d("HOME", std::nullopt);
    EXPECT_FALSE(builtin_symbol_file(0));
}

TEST(VectorSymbolPath, VariantsAndRoots)
{
    TempDir dir;
    fs::path program = dir.path() / "bin";
    fs::path env = dir.path() / "svg";
    ScopedEnv root("ZUB_VECTOR_SVG_ROOT", env.string());
    touch_svg(env / "gear.svg");
    EXPECT_EQ(vector_symbol_path_from("gear__bold", program), env / "gear.svg");
    touch_svg(program / "vectors/svg/gear__bold.svg");
    EXPECT_EQ(vector_symbol_path_from("gear__bold", program), program / "vectors/svg/gear__bold.svg");
    touch_svg(program / "../Resources/vectors/svg/gear__bold.svg");
    EXPECT_EQ(
        vector_symbol_path_from("gear__bold", program), program / "../Resources/vectors/svg/gear__bold.svg");
    touch_svg(env / "__light.svg");
    EXPECT_EQ(vector_symbol_path_from("__light", program), env / "__light.svg");
    fs::remove(env / "__light.svg");
    touch_svg(env / ".svg");
    EXPECT_FALSE(vector_symbol_path_from("__light", program)); // no fallback for the bare suffix
    touch_svg(env / "x.svg.svg");
    EXPECT_EQ(vector_symbol_path_from("x.svg", program), env / "x.svg.svg"); // ".svg" is always appended
    EXPECT_FALSE(vector_symbol_path_from("x", std::nullopt));
}

}
