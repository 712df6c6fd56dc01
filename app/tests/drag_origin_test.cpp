#include <string>
#include <vector>

#include <vitrello/pages/drag_origin.hpp>

#include "app_fixture.hpp"

namespace vitrello::test {
namespace {

    using pages::drag_drop::drag_origin_payload;
    using pages::drag_drop::next_page_instance;
    using pages::drag_drop::ORIGIN_MIME;
    using pages::drag_drop::TileData;
    using zub::spec::TransferRepresentation;

    TransferRepresentation origin_rep(std::string type, std::string_view text)
    {
        return { std::move(type), std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end()) };
    }
    std::vector<std::string> origin_lines(const std::optional<zub::spec::TransferPayload>& payload)
    {
        std::vector<std::string> out;
        if (!payload)
            return out;
        for (const zub::spec::TransferItem& item : payload->items) {
            out.push_back("item");
            for (const TransferRepresentation& r : item.representations)
                out.push_back(r.mime_type + "=" + std::string(r.data->begin(), r.data->end()));
        }
        return out;
    }

    using DragOrigin = AppTest;

    TEST_F(DragOrigin, ATileDragCarriesItsDataAndExactlyOneOriginEntryAtTheEnd)
    {
        std::vector<zub::reactive::Signal<TileData>> tiles;
        for (int i = 0; i < 6; ++i)
            tiles.push_back(zub::reactive::Signal<TileData>::create(std::nullopt));
        tiles[3].set(TileData { { origin_rep(ORIGIN_MIME, "7\n1"), origin_rep("text/plain", "Mars"),
            origin_rep("image/png", "PNG") } });
        tiles[4].set(TileData { { origin_rep("text/plain", "Venus") } });

        struct Case {
            const char* name;
            std::string instance;
            size_t index;
            std::vector<std::string> payload;
        };
        const Case cases[] = {
            { "an empty tile cannot be dragged", "1", 0, {} },
            { "an earlier origin entry is replaced and the new one goes last", "1", 3,
                { "item", "text/plain=Mars", "image/png=PNG", std::string(ORIGIN_MIME) + "=1\n3" } },
            { "another tile of the page", "1", 4,
                { "item", "text/plain=Venus", std::string(ORIGIN_MIME) + "=1\n4" } },
            { "the same tile on a second page", "2", 4,
                { "item", "text/plain=Venus", std::string(ORIGIN_MIME) + "=2\n4" } },
            { "past the last tile", "1", 6, {} },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(origin_lines(drag_origin_payload(c.instance, tiles, c.index)), c.payload);
        }
        // Dragging twice gives one origin entry each time; the tile keeps its own data.
        EXPECT_EQ(origin_lines(drag_origin_payload("1", tiles, 3)),
            origin_lines(drag_origin_payload("1", tiles, 3)));
        EXPECT_EQ(tiles[3].get_untracked()->size(), 3u);
    }

    TEST_F(DragOrigin, EachPageBuiltGetsTheNextInstanceNumber)
    {
        uint64_t first = std::stoull(next_page_instance());
        EXPECT_GE(first, 1u);
        EXPECT_EQ(next_page_instance(), std::to_string(first + 1));
        EXPECT_EQ(next_page_instance(), std::to_string(first + 2));
    }

}
}
