// Feeds arbitrary bytes to the transfer payload decoder. A payload it accepts must encode back to
// exactly the same bytes (the format has one encoding per payload).
#include <zub/spec/transfer.hpp>

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto payload = zub::spec::transfer_decode(std::span<const uint8_t>(data, size));
    if (!payload)
        return 0;
    auto again = zub::spec::transfer_encode(*payload);
    if (!again || again->size() != size || std::memcmp(again->data(), data, size) != 0)
        std::abort();
    for (const auto& item : payload->items)
        for (const auto& rep : item.representations)
            if (!item.data_for(rep.mime_type))
                std::abort();
    return 0;
}
