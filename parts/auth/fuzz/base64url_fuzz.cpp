// Feeds arbitrary text to the lenient base64url decoder: whatever it accepts must encode back to
// a text that decodes to the same bytes, and the bytes themselves must round-trip.
#include <zub/auth/base64url.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zub::auth;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto decoded = base64url_decode(text)) {
        size_t letters = 0;
        for (char c : text)
            letters += c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ' && c != '=';
        if (decoded->size() != letters * 3 / 4)
            __builtin_trap();
        auto again = base64url_decode(base64url_encode(ByteView(*decoded)));
        if (!again || *again != *decoded)
            __builtin_trap();
    }
    auto back = base64url_decode(base64url_encode(ByteView(data, size)));
    if (!back || *back != Bytes(data, data + size))
        __builtin_trap();
    return 0;
}
