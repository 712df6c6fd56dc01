// Feeds arbitrary bytes to the message decoder as a peer would. Whatever decodes and can be
// encoded again must reach a fixed point: encoding the decoded re-encoding gives the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include <zub/platform/dbus/message.hpp>

using namespace zub::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto decoded = decode_message(std::span<const uint8_t>(data, size));
    if (!decoded)
        return 0;
    auto encoded = encode_message(*decoded);
    if (!encoded)
        return 0;
    auto again = decode_message(*encoded);
    if (!again)
        std::abort();
    auto encoded_again = encode_message(*again);
    if (!encoded_again || *encoded_again != *encoded)
        std::abort();
    return 0;
}
