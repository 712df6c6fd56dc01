// Feeds arbitrary bytes to the WAV reader: whatever decodes holds finite samples within [-1, 1]
// and a rate above 0, and resamples to the mixing rate with the length the ratio gives.
#include <zub/sound/wav.hpp>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zub::sound;
    auto decoded = parse_wav(std::span<const uint8_t>(data, size));
    if (!decoded) {
        if (decoded.error().empty())
            abort();
        return 0;
    }
    if (decoded->sample_rate == 0)
        abort();
    for (float s : decoded->samples)
        if (!std::isfinite(s) || s < -1.0f || s > 1.0f)
            abort();
    const uint64_t n = decoded->samples.size();
    const uint64_t expected = n == 0 || decoded->sample_rate == MIX_RATE
        ? n
        : std::max<uint64_t>(uint64_t(MIX_RATE) * n / decoded->sample_rate, 1);
    if (expected > (uint64_t(1) << 22))
        return 0; // a very low rate makes a long sound; not a question for the reader
    Samples out = resample(decoded->samples, decoded->sample_rate, MIX_RATE);
    if (out.size() != expected)
        abort();
    for (float s : out)
        if (!std::isfinite(s) || s < -1.0f || s > 1.0f)
            abort();
    return 0;
}
