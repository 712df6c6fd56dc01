#include <vitrello/pages/drag_origin.hpp>

#include <atomic>

namespace vitrello::pages::drag_drop {

std::string next_page_instance()
{
    static std::atomic<uint64_t> counter { 0 };
    return std::to_string(++counter);
}

std::optional<zub::spec::TransferPayload> drag_origin_payload(
    const std::string& instance, const std::vector<zub::reactive::Signal<TileData>>& tiles, size_t index)
{
    if (index >= tiles.size())
        return std::nullopt;
    TileData data = tiles[index].get_untracked();
    if (!data)
        return std::nullopt;
    std::erase_if(
        *data, [](const zub::spec::TransferRepresentation& rep) { return rep.mime_type == ORIGIN_MIME; });
    std::string origin = instance + "\n" + std::to_string(index);
    data->push_back(
        { ORIGIN_MIME, std::make_shared<const std::vector<uint8_t>>(origin.begin(), origin.end()) });
    return zub::spec::TransferPayload { { zub::spec::TransferItem { std::move(*data) } } };
}

}
