#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <zub/pieces/chosen_files.hpp>
#include <zub/testing/support.hpp>

namespace zub::pieces {
namespace {

    TEST(ChosenFiles, UriToPathDecodesFileUrisAndRefusesOtherSchemes)
    {
        struct Case {
            const char* name;
            std::string entry;
            std::optional<std::string> path;
        } cases[] = {
            { "percent-encoded space", "file:///home/me/My%20File.txt", "/home/me/My File.txt" },
            { "escapes of either case", "file:///a%2fb%2Fc", "/a/b/c" },
            { "encoded UTF-8", "file:///caf%C3%A9", "/caf\xc3\xa9" },
            { "localhost host", "file://localhost/etc/hosts", "/etc/hosts" },
            { "another host", "file://server/share/x", std::nullopt },
            { "malformed escape", "file:///a%2", std::nullopt },
            { "decoded NUL", "file:///a%00b", std::nullopt },
            { "not UTF-8", "file:///\xff", std::nullopt },
            { "the scheme alone", "file://", std::nullopt },
            { "content URI", "content://media/external/images/1", std::nullopt },
            { "web URI", "https://example.com/a.txt", std::nullopt },
            { "scheme marker inside a path", "/tmp/odd://name", std::nullopt },
            { "absolute path", "/home/me/notes.txt", "/home/me/notes.txt" },
            { "relative path", "notes/today.md", "notes/today.md" },
            { "path with a percent", "/tmp/100%20", "/tmp/100%20" },
            { "empty text", "", "" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(uri_to_path(c.entry), c.path) << c.name;
    }

    TEST(ChosenFiles, DisplayNameIsTheLastSegmentAsWritten)
    {
        struct Case {
            const char* name;
            std::string entry;
            std::optional<std::string> shown;
        } cases[] = {
            { "a path", "/home/me/report.pdf", "report.pdf" },
            { "trailing separators", "/home/me/folder//", "folder" },
            { "backslashes", "C:\\Users\\me\\photo.jpg", "photo.jpg" },
            { "mixed separators", "a/b\\c", "c" },
            { "a bare name", "notes.txt", "notes.txt" },
            { "a URI keeps its escapes", "file:///tmp/My%20File.txt", "My%20File.txt" },
            { "a lone separator", "/", std::nullopt },
            { "only separators", "\\//", std::nullopt },
            { "empty text", "", std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(display_name(c.entry), c.shown) << c.name;
    }

    TEST(ChosenFiles, SanitizedNamesKeepOnlySafeCharactersAndAreNeverAFolderName)
    {
        struct Case {
            const char* name;
            std::string input;
            std::string safe;
        } cases[] = {
            { "safe characters stay", "Report-2024_v1.2.txt", "Report-2024_v1.2.txt" },
            { "a space", "My File.txt", "My_File.txt" },
            { "separators and colon", "a/b\\c:d", "a_b_c_d" },
            { "a path cannot climb", "../../etc/passwd", ".._.._etc_passwd" },
            { "one underscore per accented letter", "caf\xc3\xa9", "caf_" },
            { "one underscore per CJK character", "\xe6\x97\xa5\xe6\x9c\xac", "__" },
            { "an emoji is one character", "\xf0\x9f\x98\x80.png", "_.png" },
            { "an ill-formed byte", "a\xffz", "a_z" },
            { "control characters", "a\nb\tc", "a_b_c" },
            { "a NUL byte", std::string("a\0b", 3), "a_b" },
            { "only replaced characters", "???", "___" },
            { "empty", "", "untitled" },
            { "a dot", ".", "_" },
            { "two dots", "..", "__" },
            { "three dots are a name", "...", "..." },
            { "a hidden file name", ".profile", ".profile" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(sanitize_file_name(c.input), c.safe) << c.name;
    }

    TEST(ChosenFiles, ReadTextReadsLocalFilesAndSaysWhyOthersGiveNoText)
    {
        zub::testing::TempDir dir;
        auto write = [&](const std::string& name, const std::string& bytes) {
            std::ofstream(dir.file(name), std::ios::binary) << bytes;
            return dir.file(name);
        };
        const std::string plain = write("plain.txt", "h\xc3\xa9llo\n");
        const std::string spaced = write("with space.txt", "spaced");
        const std::string broken = write("broken.txt", "ab\xc3(");
        const std::string empty = write("empty.txt", "");

        struct Case {
            const char* name;
            std::string entry;
            std::optional<std::string> text;
            std::error_code code {};
            std::string message {};
        } cases[] = {
            { "a path", plain, "h\xc3\xa9llo\n" },
            { "a file URI with an escaped space", "file://" + dir.path().string() + "/with%20space.txt",
                "spaced" },
            { "an empty file", empty, "" },
            { "a content URI", "content://media/1", std::nullopt,
                std::make_error_code(std::errc::not_supported), "content:// URIs are not directly readable" },
            { "invalid UTF-8", broken, std::nullopt, std::make_error_code(std::errc::illegal_byte_sequence),
                std::make_error_code(std::errc::illegal_byte_sequence).message() },
            { "a missing file", dir.file("missing.txt"), std::nullopt,
                std::error_code(ENOENT, std::system_category()),
                std::error_code(ENOENT, std::system_category()).message() },
            { "a folder", dir.path().string(), std::nullopt, std::error_code(EISDIR, std::system_category()),
                std::error_code(EISDIR, std::system_category()).message() },
        };
        (void)spaced;
        for (const Case& c : cases) {
            auto got = read_text(c.entry);
            if (c.text) {
                ASSERT_TRUE(got.is_ok()) << c.name << ": " << got.error().message();
                EXPECT_EQ(*got, *c.text) << c.name;
            } else {
                ASSERT_TRUE(got.is_err()) << c.name;
                EXPECT_EQ(got.error().code, c.code) << c.name;
                EXPECT_EQ(got.error().message(), c.message) << c.name;
            }
        }
    }

}
}
