// The pixel checks' PNG reader against files python3's zlib wrote, hand-made DEFLATE streams for
// each inflate error, and hostile headers and blocks.

#include <zub/script/png_reader.hpp>

#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include <zub/testing/processes.hpp>
#include <zub/testing/support.hpp>

namespace zub::script::png {
namespace {

    std::vector<uint8_t> read_bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    // What reading one pixel gives, in the manifest's words.
    std::string answer(const std::vector<uint8_t>& file, uint64_t x, uint64_t y)
    {
        auto image = png_decode(file);
        if (!image)
            return "error:" + image.error();
        auto pixel = pixel_at(*image, x, y);
        if (!pixel)
            return "error:" + pixel.error();
        if (!*pixel)
            return "none";
        char text[10];
        std::snprintf(
            text, sizeof text, "#%02x%02x%02x%02x", (*pixel)->r, (*pixel)->g, (*pixel)->b, (*pixel)->a);
        return text;
    }

    TEST(PngReader, PixelsOfFilesWrittenByPythonZlibMatchWhatWasWritten)
    {
        zub::testing::TempDir dir;
        auto made = zub::testing::run_tool(
            { "python3", ZUB_SCRIPT_TESTS_DIR "/png_samples.py", dir.path().string() });
        ASSERT_EQ(made.status, 0);
        std::ifstream manifest(dir.file("manifest.txt"));
        std::string line;
        size_t checked = 0, errors = 0;
        std::map<std::string, std::vector<uint8_t>> files;
        while (std::getline(manifest, line)) {
            std::istringstream fields(line);
            std::string name, expected;
            uint64_t x = 0, y = 0;
            std::getline(fields, name, '\t');
            fields >> x >> y;
            fields.ignore(1);
            std::getline(fields, expected);
            auto& file = files[name];
            if (file.empty())
                file = read_bytes(dir.file(name));
            EXPECT_EQ(answer(file, x, y), expected) << name << " at " << x << ", " << y;
            if (HasFailure() && checked > 50)
                break;
            ++checked;
            errors += expected.starts_with("error:");
        }
        // 4 colour types × 2 depths × 6 filter sets × 3 block kinds × 2 images, and the rest.
        EXPECT_GT(files.size(), 288u);
        EXPECT_GT(checked, 10000u);
        EXPECT_GE(errors, 9u);
    }

    // DEFLATE bits: header fields least significant bit first, Huffman codes most significant
    // bit first.
    struct BitWriter {
        std::vector<uint8_t> bytes;
        unsigned used { 8 };
        void bit(unsigned b)
        {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() |= uint8_t((b & 1) << used++);
        }
        void value(uint32_t v, unsigned n)
        {
            for (unsigned i = 0; i < n; ++i)
                bit(v >> i);
        }
        void code(uint32_t c, unsigned n)
        {
            for (unsigned i = n; i-- > 0;)
                bit(c >> i);
        }
    };

    // Canonical codes of a list of lengths (RFC 1951 3.2.2).
    std::vector<uint32_t> canonical(const std::vector<uint8_t>& lengths)
    {
        uint32_t count[16] = {}, next[16] = {};
        for (uint8_t l : lengths)
            ++count[l];
        count[0] = 0;
        uint32_t code = 0;
        for (int bits = 1; bits < 16; ++bits) {
            code = (code + count[bits - 1]) << 1;
            next[bits] = code;
        }
        std::vector<uint32_t> codes(lengths.size());
        for (size_t i = 0; i < lengths.size(); ++i)
            if (lengths[i])
                codes[i] = next[lengths[i]]++;
        return codes;
    }

    // A dynamic block header whose code-length code gives all 19 symbols 5 bits (symbol s is
    // written as s), followed by the code-length symbols given (with their extra bits).
    void dynamic_header(BitWriter& w, bool final_block, unsigned hlit, unsigned hdist,
        const std::vector<std::pair<unsigned, std::pair<uint32_t, unsigned>>>& symbols)
    {
        w.value(final_block, 1);
        w.value(2, 2);
        w.value(hlit - 257, 5);
        w.value(hdist - 1, 5);
        w.value(19 - 4, 4);
        for (int i = 0; i < 19; ++i)
            w.value(5, 3);
        for (const auto& [symbol, extra] : symbols) {
            w.code(symbol, 5);
            w.value(extra.first, extra.second);
        }
    }

    std::string inflate_error(const std::vector<uint8_t>& stream, uint64_t limit = 1000)
    {
        auto out = inflate(stream, limit);
        return out ? std::string("ok") : out.error();
    }

    TEST(PngReader, InflateNamesEachFaultOfAStream)
    {
        struct Case {
            const char* name;
            std::vector<uint8_t> stream;
            std::string error;
        };
        std::vector<Case> cases;
        {
            BitWriter w;
            w.value(1, 1);
            w.value(3, 2);
            cases.push_back({ "block type 3", w.bytes, "bad deflate block type" });
        }
        {
            BitWriter w; // fixed block, literal/length 286 (8-bit code 11000110)
            w.value(1, 1);
            w.value(1, 2);
            w.code(0b11000110, 8);
            cases.push_back({ "length code 286", w.bytes, "bad length code" });
        }
        {
            BitWriter w; // fixed block, length 3 (code 0000001) at distance 1 before any output
            w.value(1, 1);
            w.value(1, 2);
            w.code(1, 7);
            w.code(0, 5);
            w.value(0, 8);
            cases.push_back({ "match before the start", w.bytes, "distance before the start" });
        }
        {
            BitWriter w; // fixed block: a literal, length 3, then distance code 30, which the
                         // fixed code of 30 distance codes does not hold
            w.value(1, 1);
            w.value(1, 2);
            w.code(0x30 + 'a', 8);
            w.code(1, 7);
            w.code(30, 5);
            w.value(0, 16);
            cases.push_back({ "fixed distance 30", w.bytes, "bad Huffman code" });
        }
        {
            BitWriter w;
            dynamic_header(w, true, 257, 1, { { 16, { 0, 2 } } });
            cases.push_back({ "repeat first", w.bytes, "repeat with no previous length" });
        }
        {
            BitWriter w; // 258 lengths: 138 + 119 zeros, then a run of 7 zeros passes the end
            dynamic_header(w, true, 257, 1, { { 18, { 127, 7 } }, { 18, { 108, 7 } }, { 17, { 4, 3 } } });
            cases.push_back({ "too many lengths", w.bytes, "too many code lengths" });
        }
        {
            // A dynamic block with 32 distance codes of 5 bits and literals 0..287 of 9 bits:
            // literal 'a', length 257, distance symbol 31.
            std::vector<uint8_t> lit(288, 9), dist(32, 5);
            std::vector<std::pair<unsigned, std::pair<uint32_t, unsigned>>> symbols;
            for (int i = 0; i < 288; ++i)
                symbols.push_back({ 9, { 0, 0 } });
            for (int i = 0; i < 32; ++i)
                symbols.push_back({ 5, { 0, 0 } });
            BitWriter w;
            dynamic_header(w, true, 288, 32, symbols);
            auto lit_codes = canonical(lit);
            w.code(lit_codes['a'], 9);
            w.code(lit_codes[257], 9);
            w.code(31, 5);
            cases.push_back({ "dynamic distance 31", w.bytes, "bad distance code" });
        }
        {
            BitWriter w;
            w.value(0, 1);
            w.value(0, 2);
            std::vector<uint8_t> s = w.bytes;
            s.insert(s.end(), { 5, 0 });
            cases.push_back({ "stored header cut", s, "short stored block" });
            s.insert(s.end(), { 0xfa, 0xff, 'a', 'b' });
            cases.push_back({ "stored data cut", s, "short stored block" });
        }
        {
            BitWriter w; // fixed block cut after one literal
            w.value(1, 1);
            w.value(1, 2);
            w.code(0x30 + 'a', 8);
            cases.push_back({ "cut mid-block", w.bytes, "deflate data ran out" });
        }
        cases.push_back({ "empty", {}, "deflate data ran out" });
        for (const Case& c : cases)
            EXPECT_EQ(inflate_error(c.stream), c.error) << c.name;
    }

    TEST(PngReader, InflateStopsAtTheLimitButCopiesStoredBlocksAndMatchesWhole)
    {
        // Two stored blocks of 10 bytes: a limit of 4 takes the first block whole, not the second.
        std::vector<uint8_t> s = { 0, 10, 0, 0xf5, 0xff };
        for (int i = 0; i < 10; ++i)
            s.push_back(uint8_t('0' + i));
        s.insert(s.end(), { 1, 10, 0, 0xf5, 0xff });
        for (int i = 0; i < 10; ++i)
            s.push_back(uint8_t('a' + i));
        auto first = inflate(s, 4);
        ASSERT_TRUE(first) << first.error();
        EXPECT_EQ(std::string(first->begin(), first->end()), "0123456789");
        auto both = inflate(s, 1000);
        ASSERT_TRUE(both) << both.error();
        EXPECT_EQ(both->size(), 20u);

        // A literal and a match of 258 at distance 1 (overlapping): the match is copied whole past
        // a limit of 2, and what follows is never read.
        BitWriter w;
        w.value(0, 1);
        w.value(1, 2);
        w.code(0x30 + 'z', 8);
        w.code(0b11000101, 8); // 285: length 258
        w.code(0, 5);
        auto run = inflate(w.bytes, 2);
        ASSERT_TRUE(run) << run.error();
        EXPECT_EQ(run->size(), 259u);
        EXPECT_EQ(std::count(run->begin(), run->end(), 'z'), 259);
    }

    std::vector<uint8_t> header_only(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour,
        const std::vector<uint8_t>& idat = { 0x78, 0x01, 0x01, 0, 0, 0xff, 0xff })
    {
        std::vector<uint8_t> f
            = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
        for (uint32_t v : { width, height })
            for (int s = 24; s >= 0; s -= 8)
                f.push_back(uint8_t(v >> s));
        f.insert(f.end(), { depth, colour, 0, 0, 0, 0, 0, 0, 0 });
        uint32_t n = uint32_t(idat.size());
        f.insert(
            f.end(), { uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 'I', 'D', 'A', 'T' });
        f.insert(f.end(), idat.begin(), idat.end());
        f.insert(f.end(), { 0, 0, 0, 0 });
        return f;
    }

    TEST(PngReader, HostileHeadersAndChunksAreRefusedWithoutOverflowOrHugeAllocations)
    {
        struct Case {
            const char* name;
            std::vector<uint8_t> file;
            uint64_t x, y;
            std::string expected;
        };
        const uint32_t MAX = 0xffffffff;
        std::vector<uint8_t> sig = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
        std::vector<uint8_t> truncated = sig;
        truncated.insert(truncated.end(), { 0xff, 0xff, 0xff, 0xf0, 'I', 'D', 'A', 'T', 1, 2, 3 });
        std::vector<uint8_t> short_ihdr = sig;
        short_ihdr.insert(short_ihdr.end(), { 0, 0, 0, 4, 'I', 'H', 'D', 'R', 0, 0, 0, 1 });
        const Case cases[] = {
            { "2^32 × 2^32 RGBA16, last row", header_only(MAX, MAX, 16, 6), 0, MAX - 1,
                "error:PNG image too large" },
            { "2^32 × 2^32 RGBA16, first row", header_only(MAX, MAX, 16, 6), 0, 0,
                "error:PNG image too large" },
            { "2^32 wide grey", header_only(MAX, 1, 8, 0), MAX - 1, 0, "error:PNG image too large" },
            { "2^32 high, far row", header_only(1, MAX, 8, 0), 0, MAX - 1, "error:PNG image too large" },
            { "2^32 high, first row of an empty stored block", header_only(1, MAX, 8, 0), 0, 0,
                "error:short image data" },
            { "outside a huge image", header_only(MAX, MAX, 16, 6), MAX, 0, "none" },
            { "stored block claiming 65535 bytes",
                header_only(4, 4, 8, 0, { 0x78, 1, 1, 0xff, 0xff, 0, 0, 7 }), 0, 0,
                "error:short stored block" },
            { "a chunk past the end", truncated, 0, 0, "error:truncated PNG chunk" },
            { "short IHDR", short_ihdr, 0, 0, "error:short IHDR" },
            { "signature only", sig, 0, 0, "error:no IHDR" },
            { "not a PNG", { 'G', 'I', 'F', '8', '9', 'a', 0, 0 }, 0, 0, "error:not a PNG" },
            { "seven bytes", { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a }, 0, 0, "error:not a PNG" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(answer(c.file, c.x, c.y), c.expected) << c.name;
    }

    TEST(PngReader, OversubscribedCodesDecodeAsTheBitByBitRuleSaysAndEndInAnError)
    {
        // Every code-length symbol and every literal 1 bit long: far more codes than one bit can
        // hold. Each bit then reads as symbol 0 or 1; the stream runs out before the limit.
        std::vector<std::pair<unsigned, std::pair<uint32_t, unsigned>>> none;
        BitWriter w;
        w.value(1, 1);
        w.value(2, 2);
        w.value(288 - 257, 5);
        w.value(31, 5);
        w.value(19 - 4, 4);
        for (int i = 0; i < 19; ++i)
            w.value(1, 3);
        // Code-length codes: symbol 0 is "0", symbol 1 is "1"; write 320 lengths of 1.
        for (int i = 0; i < 320; ++i)
            w.code(1, 1);
        for (int i = 0; i < 64; ++i)
            w.code(i & 1, 1);
        auto out = inflate(w.bytes, 1 << 20);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error(), "deflate data ran out");
        // With a small limit the same literals are the output.
        auto some = inflate(w.bytes, 8);
        ASSERT_TRUE(some) << some.error();
        EXPECT_EQ(*some, (std::vector<uint8_t> { 0, 1, 0, 1, 0, 1, 0, 1 }));
    }

}
}
