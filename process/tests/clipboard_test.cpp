#include <zub/process/clipboard.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <thread>

#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

using namespace zub::process;
using zub::testing::ScopedEnv;
using zub::testing::TempDir;

namespace fs = std::filesystem;

namespace {

enum class Behaviour {
    Missing, // not on the search path
    Succeed, // reads its input (or prints its output) and exits 0
    Fail, // reads its input, prints something and exits 1
    Quit, // exits 0 at once, without reading its input
};

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A folder of fake clipboard tools that is the whole search path for one test. Each tool
// appends "<name> <arguments, one per line>" to calls.log and stores what it read in
// <name>.in; the paste tools print the content of <name>.out.
class FakeTools {
public:
    FakeTools()
        : m_path("PATH", m_dir.path().string())
    {
    }

    void install(const std::string& name, Behaviour behaviour)
    {
        const fs::path tool = m_dir.path() / name;
        if (behaviour == Behaviour::Missing) {
            fs::remove(tool);
            return;
        }
        const std::string dir = m_dir.path().string();
        std::ostringstream script;
        script << "#!/bin/sh\n";
        script << "{ /bin/echo '" << name << "'; for a in \"$@\"; do /bin/echo \"$a\"; done; } >> '" << dir
               << "/calls.log'\n";
        if (behaviour == Behaviour::Quit) {
            script << "exit 0\n";
        } else {
            script << "case \"$*\" in\n"
                   << "  *-out*|--no-newline) /bin/cat '" << dir << "/" << name << ".out' 2>/dev/null ;;\n"
                   << "  *) /bin/cat > '" << dir << "/" << name << ".in' ;;\n"
                   << "esac\n";
            script << "echo 'tool noise' >&2\n";
            script << (behaviour == Behaviour::Fail ? "exit 1\n" : "exit 0\n");
        }
        std::ofstream(tool) << script.str();
        fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }

    void set_output(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_dir.path() / (name + ".out"), std::ios::binary) << bytes;
    }

    std::string calls() const { return read_file(m_dir.path() / "calls.log"); }
    std::string input_of(const std::string& name) const { return read_file(m_dir.path() / (name + ".in")); }
    bool ran(const std::string& name) const { return fs::exists(m_dir.path() / (name + ".in")); }

private:
    TempDir m_dir;
    ScopedEnv m_path;
};

const std::string XCLIP_IN_CALL = "xclip\n-selection\nclipboard\n-in\n";
const std::string WL_COPY_CALL = "wl-copy\n--type\ntext/plain\n";
const std::string XCLIP_OUT_CALL = "xclip\n-selection\nclipboard\n-out\n";
const std::string WL_PASTE_CALL = "wl-paste\n--no-newline\n";

struct CopyCase {
    const char* name;
    std::optional<std::string> wayland_display;
    Behaviour xclip;
    Behaviour wl_copy;
    bool expected;
    std::string expected_calls;
    const char* winner;
};

TEST(ClipboardCopy, ToolOrderAndFallback)
{
    const CopyCase cases[] = {
        { "x11 first", std::nullopt, Behaviour::Succeed, Behaviour::Succeed, true, XCLIP_IN_CALL, "xclip" },
        { "wayland first", "wayland-0", Behaviour::Succeed, Behaviour::Succeed, true, WL_COPY_CALL,
            "wl-copy" },
        { "empty WAYLAND_DISPLAY counts", "", Behaviour::Succeed, Behaviour::Succeed, true, WL_COPY_CALL,
            "wl-copy" },
        { "xclip missing falls back", std::nullopt, Behaviour::Missing, Behaviour::Succeed, true,
            WL_COPY_CALL, "wl-copy" },
        { "xclip fails falls back", std::nullopt, Behaviour::Fail, Behaviour::Succeed, true,
            XCLIP_IN_CALL + WL_COPY_CALL, "wl-copy" },
        { "wl-copy fails falls back", "w", Behaviour::Succeed, Behaviour::Fail, true,
            WL_COPY_CALL + XCLIP_IN_CALL, "xclip" },
        { "both fail", std::nullopt, Behaviour::Fail, Behaviour::Fail, false, XCLIP_IN_CALL + WL_COPY_CALL,
            "" },
        { "second fails too", std::nullopt, Behaviour::Missing, Behaviour::Fail, false, WL_COPY_CALL, "" },
        { "none installed", "w", Behaviour::Missing, Behaviour::Missing, false, "", "" },
    };
    for (const auto& c : cases) {
        FakeTools tools;
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland_display);
        tools.install("xclip", c.xclip);
        tools.install("wl-copy", c.wl_copy);
        // Shell syntax must reach the tool as plain data on its input.
        const std::string text = "$(touch pwned); echo 'x' | \"y\"\n\xC3\xA9";
        EXPECT_EQ(clipboard::copy_text(text), c.expected) << c.name;
        EXPECT_EQ(tools.calls(), c.expected_calls) << c.name;
        if (c.expected) {
            EXPECT_EQ(tools.input_of(c.winner), text) << c.name;
        }
        EXPECT_FALSE(fs::exists("pwned")) << c.name;
    }
}

TEST(ClipboardCopy, EmptyTextStartsTheToolAndClosesItsInput)
{
    FakeTools tools;
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    tools.install("xclip", Behaviour::Succeed);
    EXPECT_TRUE(clipboard::copy_text(""));
    EXPECT_TRUE(tools.ran("xclip"));
    EXPECT_EQ(tools.input_of("xclip"), "");
}

TEST(ClipboardCopy, ToolThatQuitsBeforeReadingALongTextFailsOnlyThatAttempt)
{
    FakeTools tools;
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    tools.install("xclip", Behaviour::Quit);
    tools.install("wl-copy", Behaviour::Succeed);
    // Far more than a pipe holds, so the write meets the closed pipe.
    const std::string text(4 << 20, 'z');
    EXPECT_TRUE(clipboard::copy_text(text));
    EXPECT_EQ(tools.calls(), XCLIP_IN_CALL + WL_COPY_CALL);
    EXPECT_EQ(tools.input_of("wl-copy").size(), text.size());

    tools.install("wl-copy", Behaviour::Quit);
    EXPECT_FALSE(clipboard::copy_text(text));
}

struct PasteCase {
    const char* name;
    std::optional<std::string> wayland_display;
    Behaviour xclip;
    Behaviour wl_paste;
    std::string xclip_output;
    std::string wl_output;
    std::optional<std::string> expected;
    std::string expected_calls;
};

TEST(ClipboardPaste, ToolOrderFallbackAndDecoding)
{
    const PasteCase cases[] = {
        { "x11 keeps trailing newline", std::nullopt, Behaviour::Succeed, Behaviour::Succeed, "line\n", "wl",
            "line\n", XCLIP_OUT_CALL },
        { "wayland first", "", Behaviour::Succeed, Behaviour::Succeed, "x", " wl \n", " wl \n",
            WL_PASTE_CALL },
        { "invalid UTF-8 becomes U+FFFD", std::nullopt, Behaviour::Succeed, Behaviour::Succeed,
            "a\xFF"
            "b\xE2\x82",
            "",
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD",
            XCLIP_OUT_CALL },
        { "empty output is an answer", std::nullopt, Behaviour::Succeed, Behaviour::Succeed, "", "wl", "",
            XCLIP_OUT_CALL },
        { "failed tool's output dropped", std::nullopt, Behaviour::Fail, Behaviour::Succeed, "stale", "fresh",
            "fresh", XCLIP_OUT_CALL + WL_PASTE_CALL },
        { "missing first tool", "w", Behaviour::Succeed, Behaviour::Missing, "from x", "", "from x",
            XCLIP_OUT_CALL },
        { "both fail", std::nullopt, Behaviour::Fail, Behaviour::Fail, "a", "b", std::nullopt,
            XCLIP_OUT_CALL + WL_PASTE_CALL },
        { "none installed", std::nullopt, Behaviour::Missing, Behaviour::Missing, "", "", std::nullopt, "" },
    };
    for (const auto& c : cases) {
        FakeTools tools;
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland_display);
        tools.install("xclip", c.xclip);
        tools.install("wl-paste", c.wl_paste);
        tools.set_output("xclip", c.xclip_output);
        tools.set_output("wl-paste", c.wl_output);
        EXPECT_EQ(clipboard::paste_text(), c.expected) << c.name;
        EXPECT_EQ(tools.calls(), c.expected_calls) << c.name;
    }
}

// The real tool against the virtual display that the suite runs under.
TEST(ClipboardXclip, RoundTripUnderTheVirtualDisplay)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0' || !fs::exists("/usr/bin/xclip"))
        GTEST_SKIP() << "needs an X display and xclip";
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    ScopedEnv path("PATH", "/usr/bin:/bin");
    const std::string text = "Zub clipboard \xE2\x9C\x93\nsecond line\n";
    ASSERT_TRUE(clipboard::copy_text(text));
    // xclip serves the selection from a child it forks; on a fresh display that child may not own
    // the selection yet when the copying call returns, so give it a moment.
    std::optional<std::string> pasted;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    do {
        pasted = clipboard::paste_text();
        if (pasted == text)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(pasted, text);
}

}
