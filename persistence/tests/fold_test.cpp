#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include <zub/persistence/fold.hpp>
#include <zub/process/utf8.hpp>

namespace zub::persistence {
namespace {

    using testing::open_or_fail;
    using testing::run_tool;

    SqlValue fold_in_sql(Driver& driver, const SqlValue& argument)
    {
        SqlValue result = SqlValue::text("not called");
        DbResult<void> done = driver.query(
            "SELECT zub_fold(?)", std::span(&argument, 1), [&](const Row& row) { result = row.get(0); });
        EXPECT_TRUE(done) << (done ? "" : done.error().display());
        return result;
    }

    TEST(Fold, TheSqlFunctionLowerCasesTextsAndNothingElse)
    {
        auto driver = open_or_fail(DatabaseConfig::in_memory());
        ASSERT_TRUE(driver);
        struct Case {
            const char* name;
            std::string text;
            std::string folded;
        };
        const Case cases[] = {
            { "accented capitals", "ÀÉÎ", "àéî" },
            { "a final sigma", "ΟΔΟΣ", "οδος" },
            { "a lone sigma", "Σ", "σ" },
            { "sigma inside a word", "ΟΣΟ", "οσο" },
            { "sigma after a letter and a case-ignorable mark", "Α'Σ", "α'ς" },
            { "dotted capital I", "İ", "i\xcc\x87" },
            { "sharp s stays", "Straße", "straße" },
            { "capital sharp s lowers", "ẞ", "ß" },
            { "empty", "", "" },
            { "ill-formed bytes", "\xc3\x28", "\xef\xbf\xbd(" },
            { "a NUL inside", std::string("A\0B", 3), std::string("a\0b", 3) },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(fold_lower(c.text), c.folded);
            EXPECT_EQ(fold_in_sql(*driver, SqlValue::text(c.text)), SqlValue::text(c.folded));
        }
        for (const SqlValue& other :
            { SqlValue::null(), SqlValue::integer(42), SqlValue::real(4.5), SqlValue::blob({ 65 }) })
            EXPECT_EQ(fold_in_sql(*driver, other), SqlValue::null()) << debug_text(other);
    }

    TEST(Fold, AgreesWithPythonsLowerOnRandomTexts)
    {
        // Letters of long-settled scripts, sigmas in every context, marks, spaces and punctuation.
        std::vector<std::pair<char32_t, char32_t>> ranges { { U'A', U'Z' }, { U'a', U'z' }, { 0xC0, 0x24F },
            { 0x370, 0x3FF }, { 0x400, 0x4FF }, { 0x531, 0x556 }, { 0x300, 0x36F }, { U' ', U'/' },
            { 0x1E00, 0x1EFF }, { 0x3A3, 0x3A3 }, { 0x130, 0x130 } };
        std::mt19937 random(20261216);
        std::vector<std::string> texts;
        for (int i = 0; i < 10000; ++i) {
            std::string text;
            int length = int(random() % 12);
            for (int j = 0; j < length; ++j) {
                auto [low, high] = ranges[random() % ranges.size()];
                process::utf8::append(text, char32_t(low + random() % (high - low + 1)));
            }
            texts.push_back(text);
        }
        std::string input;
        for (const std::string& text : texts)
            input += text + "\n";
        auto python = run_tool(
            { "python3", "-c",
                "import sys\n"
                "lines = sys.stdin.buffer.read().decode('utf-8').split('\\n')[:-1]\n"
                "sys.stdout.buffer.write(''.join(s.lower() + '\\n' for s in lines).encode('utf-8'))\n" },
            input);
        ASSERT_EQ(python.status, 0);
        std::istringstream lines(python.output);
        std::string expected;
        size_t checked = 0;
        for (const std::string& text : texts) {
            ASSERT_TRUE(std::getline(lines, expected));
            EXPECT_EQ(fold_lower(text), expected) << "for " << text;
            ++checked;
        }
        EXPECT_EQ(checked, 10000u);
    }

}
}
