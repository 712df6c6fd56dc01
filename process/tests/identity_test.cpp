#include <zub/process/identity.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zub::process;
using zub::testing::ScopedEnv;

namespace {

using Vars = std::vector<std::pair<const char*, std::string>>;

const char* const IDENTITY_VARIABLES[] = { "ZUB_APP_ID", "ZUB_DATA_DIR", "ZUB_CACHE_DIR", "XDG_DATA_HOME",
    "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "HOME" };

// Clears every variable the directories read, then sets the given ones, for one case.
class Environment {
public:
    explicit Environment(const Vars& values)
    {
        for (const char* name : IDENTITY_VARIABLES) {
            std::optional<std::string> value;
            for (auto& [n, v] : values)
                if (std::string_view(n) == name)
                    value = v;
            m_scoped.push_back(std::make_unique<ScopedEnv>(name, value));
        }
    }

private:
    std::vector<std::unique_ptr<ScopedEnv>> m_scoped;
};

struct SanitizeCase {
    const char* name;
    std::string raw;
    std::string expected;
};

TEST(SanitizeAppId, Cases)
{
    const SanitizeCase cases[] = {
        { "reverse domain unchanged", "org.example.app", "org.example.app" },
        { "separators replaced", "a/b:c", "a_b_c" },
        { "all nine replaced", "\"*/:<>?\\|", "_________" },
        { "two dots", "..", "zub-app" },
        { "one dot", ".", "zub-app" },
        { "three dots stay", "...", "..." },
        { "empty", "", "zub-app" },
        { "only spaces", "   ", "zub-app" },
        { "outer spaces trimmed, inner kept", " my app ", "my app" },
        { "leading tab becomes underscore", "\tapp", "_app" },
        { "line feed inside", "a\nb", "a_b" },
        { "C1 control U+0085 replaced, not trimmed",
            "\xC2\x85"
            "app",
            "_app" },
        { "DEL replaced", "a\x7F", "a_" },
        { "leading no-break space trimmed",
            "\xC2\xA0"
            "app",
            "app" },
        { "ideographic space trimmed", "app\xE3\x80\x80", "app" },
        { "vertical line inside", "my|app", "my_app" },
        { "non-ASCII letters pass", "caf\xC3\xA9.\xE6\x97\xA5", "caf\xC3\xA9.\xE6\x97\xA5" },
        { "space then dots", " .. ", "zub-app" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitize_app_id(c.raw), c.expected) << c.name;
}

// The expected hashes were computed apart (FNV-1a 32 over the trimmed name's UTF-8 bytes, in Python).
TEST(AppIdFromName, KeepsPlainNamesAndMarksChangedOnesWithTheirHash)
{
    const SanitizeCase cases[] = {
        { "plain name", "Vitrello", "org.zub.app.Vitrello" },
        { "underscore and hyphen kept", "my_app-2", "org.zub.app.my_app-2" },
        { "space replaced, hash added", "My App", "org.zub.app.My_App-357e6fb8" },
        { "outer white space trimmed first", " \tMy App\n", "org.zub.app.My_App-357e6fb8" },
        { "dots are not elements of the name", "org.example.app", "org.zub.app.org_example_app-9225a0a4" },
        { "one underscore per non-ASCII letter", "Caf\xC3\xA9", "org.zub.app.Caf_-cfc290a9" },
        { "a name that reads alike once replaced", "Caf\xC3\xA8", "org.zub.app.Caf_-cec28f16" },
        { "leading digit", "2048", "org.zub.app._2048-4224c38b" },
        { "symbols",
            "\xC3\x9Cn\xC3\xAF"
            "code \xE2\x98\x83",
            "org.zub.app._n_code__-67f47820" },
        { "empty", "", "org.zub.app.zub-app" },
        { "white space only", " \t ", "org.zub.app.zub-app" },
        { "path separators", "../x", "org.zub.app.___x-5c237dda" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string id = app_id_from_name(c.raw);
        EXPECT_EQ(id, c.expected);
        EXPECT_EQ(sanitize_app_id(id), id) << "a path component as it stands";
    }
    // A long name is cut to 200 bytes and marked; the id stays within the 255 bytes a bus name may take.
    std::string id = app_id_from_name(std::string(250, 'a'));
    EXPECT_EQ(id, "org.zub.app." + std::string(200, 'a') + "-15da3d4f");
    EXPECT_LE(id.size(), 255u);
    EXPECT_NE(app_id_from_name(std::string(250, 'a')), app_id_from_name(std::string(251, 'a')));
}

TEST(AppId, FromEnvironment)
{
    const struct {
        const char* name;
        std::optional<std::string> value;
        std::string expected;
    } cases[] = {
        { "unset", std::nullopt, std::string(BUILT_IN_APP_ID) },
        { "empty", "", std::string(BUILT_IN_APP_ID) },
        { "invalid UTF-8", "app\xFF", std::string(BUILT_IN_APP_ID) },
        { "set", "com.acme.tool", "com.acme.tool" },
        { "sanitised", "a/b:c", "a_b_c" },
        { "spaces count as set", "   ", "zub-app" },
    };
    EXPECT_EQ(sanitize_app_id(BUILT_IN_APP_ID), BUILT_IN_APP_ID);
    for (const auto& c : cases) {
        ScopedEnv env("ZUB_APP_ID", c.value);
        EXPECT_EQ(app_id(), c.expected) << c.name;
    }
}

struct DirCase {
    const char* name;
    Vars env;
    std::optional<std::string> data;
    std::optional<std::string> cache;
    std::optional<std::string> config;
};

TEST(StandardDir, EnvironmentCombinations)
{
    const DirCase cases[] = {
        { "home only", { { "HOME", "/home/u" } }, "/home/u/.local/share/X", "/home/u/.cache/X",
            "/home/u/.config/X" },
        { "home with trailing slash", { { "HOME", "/home/u/" } }, "/home/u/.local/share/X",
            "/home/u/.cache/X", "/home/u/.config/X" },
        { "home is the root", { { "HOME", "/" } }, "/.local/share/X", "/.cache/X", "/.config/X" },
        { "xdg variables win over home",
            { { "HOME", "/home/u" }, { "XDG_DATA_HOME", "/xd" }, { "XDG_CACHE_HOME", "/xc" },
                { "XDG_CONFIG_HOME", "/xf/" } },
            "/xd/X", "/xc/X", "/xf/X" },
        { "relative xdg config passed over", { { "HOME", "/home/u" }, { "XDG_CONFIG_HOME", "rel/cfg" } },
            "/home/u/.local/share/X", "/home/u/.cache/X", "/home/u/.config/X" },
        { "empty xdg passed over", { { "HOME", "/home/u" }, { "XDG_DATA_HOME", "" } },
            "/home/u/.local/share/X", "/home/u/.cache/X", "/home/u/.config/X" },
        { "data dir alone, no id below it", { { "ZUB_DATA_DIR", "/srv/app" } }, "/srv/app", "/srv/app/cache",
            "/srv/app/config" },
        { "data dir with trailing separator", { { "ZUB_DATA_DIR", "/srv/app/" } }, "/srv/app/",
            "/srv/app/cache", "/srv/app/config" },
        { "data dir wins over xdg and home",
            { { "ZUB_DATA_DIR", "/d" }, { "XDG_CONFIG_HOME", "/xf" }, { "HOME", "/home/u" } }, "/d",
            "/d/cache", "/d/config" },
        { "cache dir and data dir", { { "ZUB_CACHE_DIR", "/c" }, { "ZUB_DATA_DIR", "/d" } }, "/d", "/c",
            "/d/config" },
        { "cache dir alone touches only the cache", { { "ZUB_CACHE_DIR", "/c" }, { "HOME", "/home/u" } },
            "/home/u/.local/share/X", "/c", "/home/u/.config/X" },
        { "relative cache dir passed over", { { "ZUB_CACHE_DIR", "c" }, { "ZUB_DATA_DIR", "/d" } }, "/d",
            "/d/cache", "/d/config" },
        { "relative data dir passed over", { { "ZUB_DATA_DIR", "srv" }, { "HOME", "/home/u" } },
            "/home/u/.local/share/X", "/home/u/.cache/X", "/home/u/.config/X" },
        { "relative home", { { "HOME", "home/u" } }, std::nullopt, std::nullopt, std::nullopt },
        { "nothing set", {}, std::nullopt, std::nullopt, std::nullopt },
        { "only cache dir", { { "ZUB_CACHE_DIR", "/c" } }, std::nullopt, "/c", std::nullopt },
        { "non-UTF-8 directory bytes kept", { { "XDG_DATA_HOME", "/d\xFF" } }, "/d\xFF/X", std::nullopt,
            std::nullopt },
    };
    for (const auto& c : cases) {
        Environment env(c.env);
        auto text = [](std::optional<std::filesystem::path> p) -> std::optional<std::string> {
            if (!p)
                return std::nullopt;
            return p->native();
        };
        EXPECT_EQ(text(standard_dir(StandardDir::Data, "X")), c.data) << c.name << " (data)";
        EXPECT_EQ(text(standard_dir(StandardDir::Cache, "X")), c.cache) << c.name << " (cache)";
        EXPECT_EQ(text(standard_dir(StandardDir::Config, "X")), c.config) << c.name << " (config)";
    }
}

TEST(StandardDir, PublicFunctionsUseTheSanitisedId)
{
    Environment env(Vars { { "HOME", "/home/u" }, { "ZUB_APP_ID", " a:b " } });
    EXPECT_EQ(data_dir()->native(), "/home/u/.local/share/a_b");
    EXPECT_EQ(cache_dir()->native(), "/home/u/.cache/a_b");
    EXPECT_EQ(config_dir()->native(), "/home/u/.config/a_b");
    EXPECT_EQ(data_dir_for("x/y")->native(), "/home/u/.local/share/x_y");
    EXPECT_EQ(data_dir_for("..")->native(), "/home/u/.local/share/zub-app");
}

TEST(StandardDir, ChangesOfTheEnvironmentTakeEffectAtTheNextCall)
{
    Environment env(Vars { { "HOME", "/h1" } });
    EXPECT_EQ(config_dir()->native(), "/h1/.config/" + std::string(BUILT_IN_APP_ID));
    ScopedEnv home("HOME", "/h2");
    EXPECT_EQ(config_dir()->native(), "/h2/.config/" + std::string(BUILT_IN_APP_ID));
}

TEST(ExecutableDir, IsTheFolderThatHoldsThisTestProgram)
{
    std::optional<std::filesystem::path> dir = executable_dir();
    ASSERT_TRUE(dir);
    EXPECT_TRUE(dir->is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(*dir / "zub_process_tests")) << dir->native();
}

}
