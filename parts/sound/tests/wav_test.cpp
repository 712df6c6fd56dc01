#include "wav_builder.hpp"

#include <zub/sound/wav.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace zub::sound;
using namespace zub::sound::test;

namespace {

std::string error_of(const Bytes& bytes)
{
    auto result = parse_wav(bytes);
    return result ? std::string("(decoded)") : result.error();
}

TEST(ParseWav, RefusalsGiveTheirTexts)
{
    Bytes riff_wave = riff({});
    Bytes rifx = riff({ chunk("fmt ", fmt_body({})), chunk("data", s16({ 1 })) });
    rifx[3] = 'X';
    Bytes fmt14 = fmt_body({});
    fmt14.resize(14);
    Bytes ext24 = fmt_body({ .tag = 0xFFFE, .bits = 32, .sub_format = 3 });
    ext24.resize(24);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    } cases[] = {
        { "11 bytes", Bytes(riff_wave.begin(), riff_wave.begin() + 11), "not a WAV file" },
        { "RIFX", rifx, "not a WAV file" },
        { "WAVE mark missing",
            [] {
                Bytes b = riff({});
                b[8] = 'w';
                return b;
            }(),
            "not a WAV file" },
        { "12 bytes", riff_wave, "no fmt chunk" },
        { "fmt body of 14 bytes", riff({ chunk("fmt ", fmt14), chunk("data", s16({ 1 })) }),
            "fmt chunk too short" },
        { "extensible fmt of 24 bytes", riff({ chunk("fmt ", ext24), chunk("data", s16({ 1 })) }),
            "fmt chunk too short" },
        { "no data chunk", riff({ chunk("fmt ", fmt_body({})) }), "no data chunk" },
        { "neither chunk", riff({ chunk("LIST", Bytes(8, 'x')) }), "no fmt chunk" },
        { "zero channels", wav({ .channels = 0 }, s16({ 1 })), "no channels or no sample rate" },
        { "rate 0", wav({ .rate = 0 }, s16({ 1 })), "no channels or no sample rate" },
        { "12-bit PCM", wav({ .bits = 12 }, s16({ 1 })), "not 8-, 16-, 24- or 32-bit PCM or 32-bit float" },
        { "64-bit float", wav({ .tag = 3, .bits = 64 }, Bytes(8, 0)),
            "not 8-, 16-, 24- or 32-bit PCM or 32-bit float" },
        { "A-law", wav({ .tag = 6, .bits = 8 }, Bytes(4, 0)),
            "not 8-, 16-, 24- or 32-bit PCM or 32-bit float" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of(c.bytes), c.error) << c.name;
    for (size_t n = 12; n < 20; ++n) {
        Bytes b = rifx;
        b[3] = 'F';
        b.resize(n);
        EXPECT_EQ(error_of(b), "no fmt chunk") << n << " bytes";
    }
}

TEST(ParseWav, SampleConversions)
{
    Bytes u8 = { 0, 255, 128 };
    Bytes s24 = { 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F }; // -2^23, 2^23 - 1
    Bytes s32 = { 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40 }; // -2^31, 2^30
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<float> samples;
    } cases[] = {
        { "stereo 16-bit", wav({ .channels = 2 }, s16({ 16384, -16384, 32767, 32767 })),
            { 0.0f, 32767.0f / 32768.0f } },
        { "8-bit", wav({ .bits = 8 }, u8), { -1.0f, 0.9921875f, 0.0f } },
        { "24-bit", wav({ .bits = 24 }, s24), { -1.0f, 8388607.0f / 8388608.0f } },
        { "32-bit integer", wav({ .bits = 32 }, s32), { -1.0f, 0.5f } },
        { "float clamped, NaN silent", wav({ .tag = 3, .bits = 32 }, f32({ 2.5f, NAN, -3.0f, 0.25f })),
            { 1.0f, 0.0f, -1.0f, 0.25f } },
        { "infinity averages to silence",
            wav({ .tag = 3, .channels = 2, .bits = 32 }, f32({ INFINITY, -INFINITY })), { 0.0f } },
        { "extensible float", wav({ .tag = 0xFFFE, .bits = 32, .sub_format = 3 }, f32({ 0.75f })),
            { 0.75f } },
        { "extensible PCM", wav({ .tag = 0xFFFE, .bits = 16, .sub_format = 1 }, s16({ -16384 })), { -0.5f } },
        { "three channels", wav({ .channels = 3 }, s16({ 3000, 6000, 9000 })), { 6000.0f / 32768.0f } },
        { "a trailing partial frame is ignored", wav({ .channels = 2 }, s16({ 100, 100, 7 })),
            { 100.0f / 32768.0f } },
        { "shorter than one frame", wav({ .channels = 2 }, s16({ 7 })), {} },
        // The frame size comes from channels and bits; a block align of 0 is not divided by.
        { "a block align that disagrees", wav({ .channels = 2, .block_align = 0xFFFF }, s16({ 8192, 8192 })),
            { 0.25f } },
    };
    for (const Case& c : cases) {
        auto decoded = parse_wav(c.bytes);
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error();
        EXPECT_EQ(decoded->samples, c.samples) << c.name;
        EXPECT_EQ(decoded->sample_rate, 44100u) << c.name;
    }
    FmtFields zero_align { .channels = 1 };
    Bytes b = wav(zero_align, s16({ 16384 }));
    b[12 + 8 + 12] = 0; // block align field of the fmt body
    b[12 + 8 + 13] = 0;
    auto decoded = parse_wav(b);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->samples, std::vector<float>({ 0.5f }));
}

TEST(ParseWav, ChunkLayout)
{
    // An odd-sized chunk is followed by a pad byte; without it the next id is misread.
    Bytes padded
        = riff({ chunk("LIST", Bytes(3, 'x')), chunk("fmt ", fmt_body({})), chunk("data", s16({ 16384 })) });
    auto decoded = parse_wav(padded);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->samples, std::vector<float>({ 0.5f }));

    // A data chunk that claims more than the file holds is read up to the end.
    Bytes oversized = riff({ chunk("fmt ", fmt_body({})), chunk("data", s16({ 16384, -8192 })) });
    uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(oversized.data() + oversized.size() - 4 - 4, &huge, 4);
    decoded = parse_wav(oversized);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->samples, std::vector<float>({ 0.5f, -0.25f }));

    // Later chunks replace earlier ones.
    Bytes twice = riff({ chunk("fmt ", fmt_body({ .rate = 8000 })), chunk("data", s16({ 1 })),
        chunk("fmt ", fmt_body({ .rate = 22050 })), chunk("data", s16({ 16384, 16384 })) });
    decoded = parse_wav(twice);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->sample_rate, 22050u);
    EXPECT_EQ(decoded->samples.size(), 2u);
}

// Python's wave module writes the files, and Python reads the expected samples back with struct:
// an independent writer and reader of the same bytes.
TEST(ParseWav, FilesWrittenByPythonsWaveModule)
{
    zub::testing::TempDir dir;
    const std::string script = R"PY(
import random, struct, sys, wave
out = sys.argv[1]
random.seed(5)
cases = []
for width in (1, 2, 3, 4):
    for channels in (1, 2, 3):
        frames = random.randint(0, 300)
        raw = bytes(random.randrange(256) for _ in range(frames * channels * width))
        name = f"{out}/w{width}c{channels}.wav"
        with wave.open(name, "wb") as w:
            w.setnchannels(channels); w.setsampwidth(width); w.setframerate(11025 * width)
            w.writeframes(raw)
        values = []
        for f in range(frames):
            total = 0.0
            for c in range(channels):
                at = (f * channels + c) * width
                chunk = raw[at:at + width]
                if width == 1:
                    v = (chunk[0] - 128) / 128
                else:
                    v = int.from_bytes(chunk, "little", signed=True) / (1 << (8 * width - 1))
                total += v
            values.append(max(-1.0, min(1.0, total / channels)))
        with open(name + ".expected", "w") as e:
            e.write(f"{11025 * width}\n" + "\n".join(repr(v) for v in values))
        print(name)
)PY";
    const std::string script_path = (dir.path() / "make.py").string();
    std::ofstream(script_path) << script;
    zub::testing::CommandResult python
        = zub::testing::run_command("python3 " + script_path + " " + dir.path().string());
    EXPECT_EQ(python.status, 0);
    std::istringstream names(python.output);
    int files = 0;
    for (std::string name; std::getline(names, name);) {
        std::ifstream in(name, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), {});
        auto decoded = parse_wav(bytes);
        ASSERT_TRUE(decoded) << name << ": " << decoded.error();
        std::ifstream expected(name + ".expected");
        uint32_t rate;
        expected >> rate;
        EXPECT_EQ(decoded->sample_rate, rate) << name;
        std::vector<double> values;
        for (double v; expected >> v;)
            values.push_back(v);
        ASSERT_EQ(decoded->samples.size(), values.size()) << name;
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(decoded->samples[i], values[i], 1e-6) << name << " frame " << i;
        ++files;
    }
    EXPECT_EQ(files, 12);
}

TEST(Resample, LengthsAndInterpolation)
{
    Samples ramp = { 0.0f, 1.0f, 0.5f };
    EXPECT_EQ(resample(ramp, 22050, 44100), (Samples { 0.0f, 0.5f, 1.0f, 0.75f, 0.5f, 0.5f }));
    Samples n(1000, 0.25f);
    EXPECT_EQ(resample(n, 22050, 44100).size(), 2000u);
    EXPECT_EQ(resample({ 0.3f }, 8000, 44100), Samples(5, 0.3f));
    EXPECT_EQ(resample(ramp, 44100, 44100), ramp);
    EXPECT_EQ(resample({}, 8000, 44100), Samples {});
    // Downwards: every second sample of 88200 Hz, at least one sample out.
    EXPECT_EQ(resample({ 0.1f, 0.2f, 0.3f, 0.4f }, 88200, 44100), (Samples { 0.1f, 0.3f }));
    EXPECT_EQ(resample({ 0.7f }, 96000, 44100), Samples { 0.7f });
}

}
