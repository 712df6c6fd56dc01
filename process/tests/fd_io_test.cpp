#include <zub/process/fd_io.hpp>

#include <gtest/gtest.h>
#include <zub/testing/support.hpp>

#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zub::process;

namespace {

// Everything the read end gives until the write end closes.
std::string read_to_end(int fd)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

TEST(WriteAll, EveryByteArrivesInOrderEvenPastWhatThePipeHolds)
{
    const struct {
        const char* name;
        size_t size;
    } cases[] = {
        { "nothing", 0 },
        { "one byte", 1 },
        { "four pipe buffers and a bit", 4 * 65536 + 123 },
    };
    for (const auto& c : cases) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0) << c.name;
        std::string text(c.size, '\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = char('a' + i % 251 % 26);
        std::string received;
        std::thread reader([&] { received = read_to_end(ends[0]); });
        EXPECT_TRUE(write_all(ends[1], text)) << c.name;
        ::close(ends[1]);
        reader.join();
        ::close(ends[0]);
        EXPECT_EQ(received.size(), text.size()) << c.name;
        EXPECT_TRUE(received == text) << c.name;
    }
}

TEST(WriteAll, AFailedWriteIsReported)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[1]);
    const struct {
        const char* name;
        int fd;
    } cases[] = {
        { "no descriptor", -1 },
        { "the read end of a pipe", ends[0] },
        { "a closed descriptor", ends[1] },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(write_all(c.fd, "text")) << c.name;
    ::close(ends[0]);
}

// Whole files of every size come back byte for byte (past the read buffer, NULs included); what
// cannot be opened or read is absent, never an empty text.
TEST(ReadWholeFile, GivesTheWholeFileOrNothing)
{
    zub::testing::TempDir dir;
    std::string large(1 << 20, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 % 256);
    const struct {
        const char* name;
        std::optional<std::string> contents;
    } files[] = {
        { "empty", std::string() },
        { "line", std::string("up\n") },
        { "binary", std::string("a\0b\xff", 4) },
        { "one MiB", large },
    };
    for (const auto& c : files) {
        std::ofstream(dir.file(c.name), std::ios::binary) << *c.contents;
        EXPECT_EQ(read_whole_file(dir.path() / c.name), c.contents) << c.name;
    }
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
    EXPECT_EQ(read_whole_file(dir.path() / "folder"), std::nullopt) << "a folder is not read as text";
    EXPECT_EQ(read_whole_file(dir.path() / "missing"), std::nullopt);
}

}
