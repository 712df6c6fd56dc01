// RTF written here, read by an independent reader (unrtf, a Debian package): the text and the
// basic character styles must come back.
#include <zub/spec/styled_codec.hpp>
#include <zub/testing/support.hpp>

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace zub::spec;

namespace {

// Runs a program (no shell) and answers its standard output, or none when it could not run.
std::optional<std::string> run(std::vector<std::string> argv)
{
    int out[2];
    if (::pipe(out) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

TextRun styled(uint64_t s, uint64_t e, void (*f)(TextAttributes&))
{
    TextRun r { {}, s, e };
    f(r.attributes.edit());
    return r;
}

TEST(RtfCrossCheck, UnrtfReadsTheTextAndStyles)
{
    if (!run({ "unrtf", "--version" }) && !run({ "unrtf", "--help" }))
        GTEST_SKIP() << "unrtf is not installed (scripts/install-deps installs it)";
    StyledText doc;
    doc.text = "Plain bold and italic under red mono\nSecond {braced} \\ line\nitem";
    doc.runs = {
        styled(6, 10, [](TextAttributes& a) { a.weight = FontWeight::Bold; }),
        styled(15, 21, [](TextAttributes& a) { a.italic = true; }),
        styled(22, 27, [](TextAttributes& a) { a.underline = LineDecoration {}; }),
        styled(28, 31, [](TextAttributes& a) { a.foreground = Color::rgba(1, 0, 0, 1); }),
        styled(32, 36, [](TextAttributes& a) { a.monospace = true; }),
    };
    ParagraphAttributes centred;
    centred.alignment = 1;
    ParagraphAttributes bullet;
    bullet.list = 1;
    doc.paragraph_runs = { { centred, 37, 60 }, { bullet, 60, 64 } };

    zub::testing::TempDir dir;
    std::string path = (dir.path() / "doc.rtf").string();
    std::ofstream(path, std::ios::binary) << styled_to_rtf(doc, Font::style(Font::Body));

    auto text = run({ "unrtf", "--text", path });
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Plain bold and italic under red mono\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("Second {braced} \\ line\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("item"), std::string::npos) << *text;

    auto html = run({ "unrtf", "--html", path });
    ASSERT_TRUE(html);
    EXPECT_NE(html->find("<b>bold</b>"), std::string::npos) << *html;
    EXPECT_NE(html->find("<i>italic</i>"), std::string::npos) << *html;
    EXPECT_NE(html->find("<u>under</u>"), std::string::npos) << *html;
    EXPECT_NE(html->find("#ff0000\">red<"), std::string::npos) << *html;
    EXPECT_NE(html->find("Courier New\">mono<"), std::string::npos) << *html;
    EXPECT_NE(html->find("<center>Second"), std::string::npos) << *html;
}

}
