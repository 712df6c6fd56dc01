#include <zub/process/fonts.hpp>
#include <zub/reactive/log.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace zub::process;
using zub::testing::ScopedEnv;
using zub::testing::TempDir;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void put32(Bytes& out, uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}
void put_tag(Bytes& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

Bytes utf16(std::u16string_view text)
{
    Bytes out;
    for (char16_t unit : text)
        put16(out, unit);
    return out;
}
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct NameRecord {
    uint16_t platform;
    uint16_t encoding;
    uint16_t language;
    uint16_t name_id;
    Bytes text;
};

// A naming table with the records in order and their strings one after another.
Bytes name_table(const std::vector<NameRecord>& records, std::optional<uint16_t> claimed_count = std::nullopt)
{
    Bytes table;
    put16(table, 0);
    put16(table, claimed_count.value_or(uint16_t(records.size())));
    put16(table, uint16_t(6 + 12 * records.size()));
    Bytes strings;
    for (const auto& r : records) {
        put16(table, r.platform);
        put16(table, r.encoding);
        put16(table, r.language);
        put16(table, r.name_id);
        put16(table, uint16_t(r.text.size()));
        put16(table, uint16_t(strings.size()));
        strings.insert(strings.end(), r.text.begin(), r.text.end());
    }
    table.insert(table.end(), strings.begin(), strings.end());
    return table;
}

// One font (at `base` in the final file) with a "head" table record first and then "name".
Bytes font_at(uint32_t base, const Bytes& name, const char* format = "true")
{
    Bytes font;
    put_tag(font, format);
    put16(font, 2);
    put16(font, 0);
    put16(font, 0);
    put16(font, 0);
    const uint32_t name_offset = base + 12 + 2 * 16;
    put_tag(font, "head");
    put32(font, 0);
    put32(font, 0);
    put32(font, 0);
    put_tag(font, "name");
    put32(font, 0);
    put32(font, name_offset);
    put32(font, uint32_t(name.size()));
    font.insert(font.end(), name.begin(), name.end());
    return font;
}

Bytes single_font(const std::vector<NameRecord>& records) { return font_at(0, name_table(records)); }

const NameRecord WIN_US_FAMILY { 3, 1, 0x0409, 1, utf16(u"Windows US") };
const NameRecord WIN_FR_FAMILY { 3, 1, 0x040C, 1, utf16(u"Windows FR") };
const NameRecord UNICODE_FAMILY { 0, 3, 0, 1, utf16(u"Unicode") };
const NameRecord MAC_FAMILY { 1, 0, 0, 1, bytes_of("Mac \xE9t\xE9") };

TEST(FontFamilyNames, NamingTableCases)
{
    Bytes collection;
    {
        const Bytes first = font_at(16, name_table({ { 3, 1, 0x0409, 1, utf16(u"First") } }));
        put_tag(collection, "ttcf");
        put32(collection, 0x00010000);
        put32(collection, 2);
        put32(collection, 16);
        collection.insert(collection.end(), first.begin(), first.end());
        const Bytes second
            = font_at(uint32_t(collection.size()), name_table({ { 3, 1, 0x0409, 1, utf16(u"Second") } }));
        collection.insert(collection.end(), second.begin(), second.end());
    }
    Bytes odd_length = single_font({ { 0, 3, 0, 1, utf16(u"Odd") } });
    {
        // Make the string one octet longer, pointing into the octet after it.
        Bytes table = name_table({ { 0, 3, 0, 1, Bytes { 0, 'O', 0, 'd', 0, 'd', 0 } } });
        odd_length = font_at(0, table);
    }
    Bytes overflow_count = font_at(0, name_table({ WIN_US_FAMILY }, 40));
    Bytes string_outside;
    {
        Bytes table = name_table({ { 3, 1, 0x0409, 1, utf16(u"Out") }, UNICODE_FAMILY });
        table[6 + 10] = 0x7F; // first record's string offset far past the table
        string_outside = font_at(0, table);
    }
    Bytes no_name_table;
    {
        Bytes font = single_font({ WIN_US_FAMILY });
        font[12 + 16] = 'x'; // rename the "name" record's tag
        no_name_table = font;
    }
    Bytes zero_tables = single_font({ WIN_US_FAMILY });
    zero_tables[5] = 0;

    const struct {
        const char* name;
        Bytes content;
        std::optional<std::string> expected;
    } cases[] = {
        { "shorter than four octets", Bytes { 0, 1, 0 }, std::nullopt },
        { "collection shorter than sixteen", bytes_of("ttcf\0\1\0\0\0\0\0\1"), std::nullopt },
        { "unknown format tag", font_at(0, name_table({ WIN_US_FAMILY }), "wOFF"), std::nullopt },
        { "OTTO tag", font_at(0, name_table({ WIN_US_FAMILY }), "OTTO"), "Windows US" },
        { "version 1 tag", font_at(0, name_table({ WIN_US_FAMILY }), "\0\1\0\0"), "Windows US" },
        { "zero tables", zero_tables, std::nullopt },
        { "no naming table", no_name_table, std::nullopt },
        { "windows US over unicode", single_font({ UNICODE_FAMILY, WIN_US_FAMILY }), "Windows US" },
        { "windows other language over mac", single_font({ MAC_FAMILY, WIN_FR_FAMILY }), "Windows FR" },
        { "unicode over mac", single_font({ MAC_FAMILY, UNICODE_FAMILY }), "Unicode" },
        { "mac roman read as latin-1", single_font({ MAC_FAMILY }), "Mac \xC3\xA9t\xC3\xA9" },
        { "mac other encoding skipped", single_font({ { 1, 1, 0, 1, bytes_of("x") } }), std::nullopt },
        { "other platform skipped", single_font({ { 2, 0, 0, 1, bytes_of("x") } }), std::nullopt },
        { "equal preference keeps the first",
            single_font({ WIN_FR_FAMILY, { 3, 1, 0x0407, 1, utf16(u"DE") } }), "Windows FR" },
        { "typographic family wins whatever its preference",
            single_font({ WIN_US_FAMILY, { 1, 0, 0, 16, bytes_of("Typo") } }), "Typo" },
        { "spaces only skipped, lower preference supplies the name",
            single_font({ { 3, 1, 0x0409, 1, utf16(u"   ") }, MAC_FAMILY }), "Mac \xC3\xA9t\xC3\xA9" },
        { "names are trimmed", single_font({ { 3, 1, 0x0409, 1, utf16(u"\u00A0 Sans \u3000") } }), "Sans" },
        { "other name ids ignored", single_font({ { 3, 1, 0x0409, 4, utf16(u"Full") } }), std::nullopt },
        { "record count past the table", overflow_count, std::nullopt },
        { "string outside the table skipped", string_outside, "Unicode" },
        { "collection answers with its first font", collection, "First" },
        { "odd UTF-16 length loses its last octet", odd_length, "Odd" },
        { "lone high surrogate",
            single_font({ { 3, 1, 0x0409, 1,
                utf16(u"a\xD800"
                      u"b") } }),
            "a\xEF\xBF\xBD"
            "b" },
        { "surrogate pair joined", single_font({ { 3, 1, 0x0409, 1, utf16(u"\U0001F600") } }),
            "\xF0\x9F\x98\x80" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(font_family_names(c.content), c.expected) << c.name;
}

TEST(FontFamilyNames, TruncationsNeverReadPastTheEnd)
{
    const Bytes font = single_font({ UNICODE_FAMILY, WIN_US_FAMILY, { 1, 0, 0, 16, bytes_of("Typo") } });
    for (size_t length = 0; length < font.size(); ++length) {
        Bytes cut(font.begin(), font.begin() + long(length));
        auto answer = font_family_names(cut);
        if (answer) {
            EXPECT_TRUE(*answer == "Typo" || *answer == "Windows US" || *answer == "Unicode") << length;
        }
    }
    EXPECT_EQ(font_family_names(font), "Typo");
}

Bytes read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// fontconfig reads the same naming table; its first family is the typographic one.
TEST(FontFamilyNames, AgreesWithFontconfigOnSystemFonts)
{
    size_t compared = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator("/usr/share/fonts", error)) {
        const auto ext = entry.path().extension();
        if (ext != ".ttf" && ext != ".otf")
            continue;
        int count = 0;
        FcPattern* pattern
            = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(entry.path().c_str()), 0, nullptr, &count);
        ASSERT_NE(pattern, nullptr) << entry.path();
        FcChar8* family = nullptr;
        ASSERT_EQ(FcPatternGetString(pattern, FC_FAMILY, 0, &family), FcResultMatch);
        EXPECT_EQ(font_family_names(read_bytes(entry.path())), std::string(reinterpret_cast<char*>(family)))
            << entry.path();
        FcPatternDestroy(pattern);
        ++compared;
    }
    if (compared == 0)
        GTEST_SKIP() << "no system fonts";
}

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(BundledFontFiles, FilterAndOrder)
{
    TempDir dir;
    const fs::path root = dir.path() / "fonts";
    fs::create_directories(root / "f.ttf");
    fs::create_directories(root / "sub");
    for (const char* name : { "b.otf", "A.TTF", "c.ttc", "d.woff", "e.ttf.bak", ".ttf", "noext", "Z.Otf" })
        touch(root / name);
    touch(root / "sub" / "h.ttf");
    touch(dir.path() / "elsewhere.ttf");
    fs::create_symlink(dir.path() / "elsewhere.ttf", root / "g.ttf");
    fs::create_symlink(dir.path() / "missing.ttf", root / "i.ttf");
    fs::create_symlink(root / "sub", root / "j.ttf");

    ScopedEnv env("ZUB_FONT_ROOT", root.string());
    ASSERT_EQ(font_root(), root);
    std::vector<std::string> names;
    for (const auto& path : bundled_font_files()) {
        EXPECT_EQ(path.parent_path(), root);
        names.push_back(path.filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string> { "A.TTF", "Z.Otf", "b.otf", "c.ttc", "g.ttf" }));
}

TEST(FontRoot, EnvironmentThatNamesNoFolderIsPassedOver)
{
    TempDir dir;
    touch(dir.path() / "file");
    for (const std::string& value : { (dir.path() / "file").string(), (dir.path() / "absent").string() }) {
        ScopedEnv env("ZUB_FONT_ROOT", value);
        auto root = font_root();
        EXPECT_TRUE(!root || *root != fs::path(value)) << value;
    }
}

// The folders beside the executable: run a copy of this test binary from a private folder.
TEST(FontRoot, FoldersBesideTheExecutable)
{
    if (std::getenv("ZUB_FONT_ROOT_PROBE") != nullptr) {
        // Inside the copy: report what it finds.
        auto root = font_root();
        std::ofstream(std::getenv("ZUB_FONT_ROOT_PROBE")) << (root ? root->string() : "none");
        return;
    }
    TempDir dir;
    fs::create_directories(dir.path() / "bin");
    fs::create_directories(dir.path() / "Resources/fonts");
    fs::create_directories(dir.path() / "bin/fonts");
    const fs::path copy = dir.path() / "bin/probe";
    fs::copy_file(fs::read_symlink("/proc/self/exe"), copy);

    auto probe = [&](const char* font_root_env) {
        const fs::path out = dir.path() / "answer";
        fs::remove(out);
        ::fflush(nullptr);
        pid_t child = ::fork();
        if (child == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::setenv("ZUB_FONT_ROOT_PROBE", out.c_str(), 1);
            if (font_root_env)
                ::setenv("ZUB_FONT_ROOT", font_root_env, 1);
            else
                ::unsetenv("ZUB_FONT_ROOT");
            ::execl(
                copy.c_str(), copy.c_str(), "--gtest_filter=FontRoot.FoldersBesideTheExecutable", nullptr);
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        std::ifstream in(out);
        std::string text;
        std::getline(in, text);
        return text;
    };
    const std::string bin = (dir.path() / "bin").string();
    EXPECT_EQ(probe(nullptr), bin + "/../Resources/fonts");
    EXPECT_EQ(probe((dir.path() / "absent").c_str()), bin + "/../Resources/fonts");
    fs::remove(dir.path() / "Resources/fonts");
    EXPECT_EQ(probe(nullptr), bin + "/fonts");
    fs::create_directories(dir.path() / "bin/Resources/fonts");
    EXPECT_EQ(probe(nullptr), bin + "/Resources/fonts");
    EXPECT_EQ(probe(dir.path().c_str()), dir.path().string());
    fs::remove_all(dir.path() / "bin/Resources");
    fs::remove(dir.path() / "bin/fonts");
    EXPECT_EQ(probe(nullptr), "none");
}

TEST(RegisterBundledFonts, RegistersFontsAndReportsRefusedFiles)
{
    const fs::path system_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(system_font))
        GTEST_SKIP() << "needs DejaVu Sans";
    TempDir dir;
    fs::copy_file(system_font, dir.path() / "Good.ttf");
    std::ofstream(dir.path() / "broken.ttf") << "not a font at all";
    ScopedEnv env("ZUB_FONT_ROOT", dir.path().string());

    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Warn);
    zub::testing::StderrCapture capture;
    EXPECT_EQ(register_bundled_fonts(), 1u);
    EXPECT_EQ(capture.count("WARN  zub_toolkit_gtk: could not register bundled font "
                  + (dir.path() / "broken.ttf").string() + "\n"),
        1u);
    EXPECT_EQ(capture.count("could not register"), 1u);

    FcFontSet* fonts = FcConfigGetFonts(nullptr, FcSetApplication);
    ASSERT_NE(fonts, nullptr);
    bool found = false;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch
            && fs::path(reinterpret_cast<char*>(file)) == dir.path() / "Good.ttf")
            found = true;
    }
    EXPECT_TRUE(found);
    // The registration lives in fontconfig's process-wide configuration; release it so that the
    // leak checker of sanitised builds sees a clean exit.
    FcFini();
}

}
