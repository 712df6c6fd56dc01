#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zub/reactive/signal.hpp>
#include <zub/spec/transfer.hpp>

// The drag-and-drop page's tiles as drag sources: a drag carries the tile's data and one origin
// entry naming the page instance and the tile, so a drop can tell where it came from.
namespace vitrello::pages::drag_drop {

inline constexpr const char* ORIGIN_MIME = "application/vnd.zub.vitrello-origin";

// What a tile holds: its representations, or none for an empty tile.
using TileData = std::optional<std::vector<zub::spec::TransferRepresentation>>;

// The instance text of the next drag-and-drop page built in this process: "1", then "2", ...
std::string next_page_instance();

// The payload of a drag from the tile at `index`: none for an empty tile (it cannot be dragged);
// else one item of the tile's representations (read untracked) without any origin entry they
// hold, in their order, then the origin entry: the instance text, a line feed and the index.
std::optional<zub::spec::TransferPayload> drag_origin_payload(
    const std::string& instance, const std::vector<zub::reactive::Signal<TileData>>& tiles, size_t index);

}
