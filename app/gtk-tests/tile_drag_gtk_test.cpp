// The drag-and-drop page's tiles on GTK, dragged with a real pointer on an X server of the test's
// own: a drag from one tile to another hands the target the tile's data and one origin entry; a
// tile that received a drop carries exactly one origin entry, its own, when it is dragged on; an
// empty tile starts no drag.

#include "gtk_tree_fixture.hpp"
#include "private_pointer.hpp"

#include <array>
#include <string>
#include <vector>

#include <zub/core/layout/stack_layout.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/transfer.hpp>

#include <vitrello/pages/drag_origin.hpp>

namespace vitrello::test {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using pages::drag_drop::drag_origin_payload;
    using pages::drag_drop::ORIGIN_MIME;
    using pages::drag_drop::TileData;
    using zub::spec::TransferRepresentation;

    // "type=text" for each representation of each item, an item opening with "item".
    std::vector<std::string> payload_lines(const zub::spec::TransferPayload& payload)
    {
        std::vector<std::string> out;
        for (const zub::spec::TransferItem& item : payload.items) {
            out.push_back("item");
            for (const TransferRepresentation& r : item.representations)
                out.push_back(
                    r.mime_type + "=" + (r.data ? std::string(r.data->begin(), r.data->end()) : ""));
        }
        return out;
    }

    // What one drag made GTK do on its source.
    struct DragWatch {
        GdkDrag* drag { nullptr };
        int began { 0 };
        int ended { 0 };
        static void on_begin(GtkDragSource*, GdkDrag* drag, gpointer data)
        {
            auto* watch = static_cast<DragWatch*>(data);
            watch->drag = drag;
            ++watch->began;
        }
        static void on_end(GtkDragSource*, GdkDrag*, gboolean, gpointer data)
        {
            ++static_cast<DragWatch*>(data)->ended;
        }
    };

    class TileDragOnGtk : public GtkTreeFixture {
    protected:
        static constexpr size_t TILES = 4;

        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            scope = zub::reactive::Scope::new_child();
            instance = pages::drag_drop::next_page_instance();
            for (size_t i = 0; i < TILES; ++i)
                tiles.push_back(zub::reactive::Signal<TileData>::create_in(std::nullopt, scope));
        }
        void TearDown() override
        {
            if (zub::reactive::Scope::is_alive(scope))
                zub::reactive::Scope::dispose(scope);
            GtkTreeFixture::TearDown();
        }

        // A tile of 100 points: its drag carries the page's origin payload, and a drop on it keeps
        // the dropped item as its data.
        NodeId tile(NodeId parent, size_t index)
        {
            zub::spec::DropTarget target;
            target.accepted_types = { "text/plain", ORIGIN_MIME };
            target.on_enter = [this, index](const zub::spec::DropOffer&) { ++hovers[index]; };
            target.on_drop = [this, index](zub::spec::DropEvent event) {
                if (!event.items.items.empty())
                    tiles[index].set(TileData { event.items.items.front().representations });
                drops.emplace_back(index, std::move(event));
                return true;
            };
            return zub::reactive::with_scope(scope, [&] {
                return pieces::Decorated(pieces::make_piece([this](NodeId in) {
                    return append(in, "zub.container", zub::spec::ContainerProps {});
                }))
                    .frame(100, 100)
                    .drop_target(std::move(target))
                    .drag_source([this, index](double, double) {
                        ++asked[index];
                        return drag_origin_payload(instance, tiles, index);
                    })
                    .build(parent);
            });
        }
        NodeId row(NodeId parent)
        {
            return append(parent, "zub.container", zub::spec::ContainerProps {},
                std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config {
                    40.0, zub::core::CrossAlignment::Start, zub::core::StackAxis::Horizontal }));
        }
        // Two rows of two tiles: 0 1 over 2 3.
        void build_tiles()
        {
            NodeId column = append(root(), "zub.container", zub::spec::ContainerProps {},
                std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 40.0 }));
            NodeId top = row(column);
            NodeId bottom = row(column);
            for (size_t i = 0; i < TILES; ++i)
                nodes[i] = tile(i < 2 ? top : bottom, i);
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        }

        // The widget holding the drag source GTK would use for a press at the surface point.
        static GtkDragSource* drag_source_at(PrivatePointer& pointer, std::pair<int, int> point)
        {
            for (GtkWidget* w = pointer.picked_at(point); w; w = gtk_widget_get_parent(w))
                if (GtkEventController* source = last_controller_on(w, GTK_TYPE_DRAG_SOURCE))
                    return GTK_DRAG_SOURCE(source);
            return nullptr;
        }

        // Presses on the centre of tile `from`, moves the pointer to the centre of tile `to` in
        // small steps and lets go. With `drags`, GTK must start a drag that the target accepts
        // before the button goes up; without, every step must reach the window as plain motion.
        void drag(PrivatePointer& pointer, size_t from, size_t to, bool drags)
        {
            GtkWidget* from_widget = widget_for(nodes[from]);
            GtkWidget* to_widget = widget_for(nodes[to]);
            std::optional<std::pair<int, int>> start = pointer.centre_of(from_widget);
            std::optional<std::pair<int, int>> end = pointer.centre_of(to_widget);
            ASSERT_TRUE(start && end);
            ASSERT_TRUE(pointer.move_to(*start)) << "the window sees the pointer on the source tile";
            GtkWidget* picked = pointer.picked_at(*start);
            ASSERT_TRUE(picked && (picked == from_widget || gtk_widget_is_ancestor(picked, from_widget)))
                << "the pointer stands on the source tile";
            GtkDragSource* source = drag_source_at(pointer, *start);
            ASSERT_TRUE(source) << "the tile is a drag source";
            DragWatch watch;
            gulong begin_id
                = g_signal_connect(source, "drag-begin", G_CALLBACK(&DragWatch::on_begin), &watch);
            gulong end_id = g_signal_connect(source, "drag-end", G_CALLBACK(&DragWatch::on_end), &watch);
            struct Disconnect {
                GtkDragSource* source;
                gulong begin_id, end_id;
                ~Disconnect()
                {
                    g_signal_handler_disconnect(source, begin_id);
                    g_signal_handler_disconnect(source, end_id);
                }
            } disconnect { source, begin_id, end_id };
            size_t drops_before = drops.size();
            int hovers_before = hovers[to];

            ASSERT_TRUE(pointer.press(1));
            ASSERT_TRUE(pointer.slide_to(*end, 4, [&] { return watch.began > 0; }))
                << "each step of the pointer reaches the window until a drag takes it";
            if (!drags) {
                EXPECT_EQ(watch.began, 0) << "no drag starts";
                EXPECT_EQ(pointer.last_seen(), end) << "the window saw the pointer reach the target";
                ASSERT_TRUE(pointer.release(1)) << "the window sees the button go up";
                run_pending();
                EXPECT_EQ(drops.size(), drops_before) << "nothing is dropped";
                EXPECT_EQ(hovers[to], hovers_before) << "nothing hovers over the target";
                return;
            }
            ASSERT_EQ(watch.began, 1) << "the drag starts on the way";
            ASSERT_TRUE(pointer.drag_to(*end, 8,
                [&] { return hovers[to] > hovers_before && gdk_drag_get_selected_action(watch.drag) != 0; }))
                << "the target takes the drag and the source hears it; hovers " << hovers[to];
            ASSERT_TRUE(pointer.release(1, false));
            ASSERT_TRUE(run_until(
                [&] { return drops.size() > drops_before && watch.ended > 0; }, std::chrono::seconds(10)))
                << "the drop reaches the target's callback and the drag ends";
            run_pending();
            EXPECT_EQ(drops.size(), drops_before + 1) << "one drop";
        }

        zub::reactive::ScopeKey scope;
        std::string instance;
        std::vector<zub::reactive::Signal<TileData>> tiles;
        std::array<NodeId, TILES> nodes {};
        std::array<int, TILES> asked {};
        std::array<int, TILES> hovers {};
        std::vector<std::pair<size_t, zub::spec::DropEvent>> drops;
    };

    TEST_F(TileDragOnGtk, APointerDragCarriesTheTilesDataAndOneOriginEntryToTheTargetTile)
    {
        // The display lives to the process's exit: GTK keeps the drag surface of a display it has
        // dragged on.
        static PrivateGdkDisplay server(PrivateGdkDisplay::AtEnd::KeepOpen);
        if (!server.display())
            GTEST_SKIP() << "no Xvfb to run a private pointer on";
        auto text = [](std::string_view value) {
            return std::make_shared<const std::vector<uint8_t>>(value.begin(), value.end());
        };
        tiles[0].set(TileData { { { "text/plain", text("Mars") } } });
        build_tiles();
        PrivatePointer pointer(window, server);
        ASSERT_TRUE(pointer.shown());
        ASSERT_TRUE(run_until([&] {
            for (NodeId node : nodes)
                if (!pointer.centre_of(widget_for(node)) || gtk_widget_get_width(widget_for(node)) < 90)
                    return false;
            return true;
        })) << "the four tiles are laid out";

        const std::string origin = std::string(ORIGIN_MIME) + "=" + instance + "\n";
        struct Case {
            const char* name;
            size_t from, to;
            std::vector<std::string> delivered;
        };
        const Case cases[] = {
            { "a tile with data to an empty one", 0, 1, { "item", "text/plain=Mars", origin + "0" } },
            { "the tile that received it, on to the next: its own origin entry only, at the end", 1, 3,
                { "item", "text/plain=Mars", origin + "1" } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            drag(pointer, c.from, c.to, true);
            if (HasFatalFailure())
                return;
            ASSERT_FALSE(drops.empty());
            const auto& [target, event] = drops.back();
            EXPECT_EQ(target, c.to);
            EXPECT_EQ(payload_lines(event.items), c.delivered);
            EXPECT_TRUE(event.local) << "a drag inside the application";
            EXPECT_EQ(event.operation, 1u) << "a copy";
            EXPECT_GE(event.x, 0.0);
            EXPECT_LE(event.x, 100.0) << "the drop point is in the target's coordinates";
            EXPECT_GE(event.y, 0.0);
            EXPECT_LE(event.y, 100.0);
        }
        EXPECT_EQ(asked[0], 1) << "a source is asked once per drag";
        EXPECT_EQ(asked[1], 1);

        // Tile 2 is still empty: pressing on it and pulling starts nothing.
        ASSERT_FALSE(tiles[2].get_untracked());
        drag(pointer, 2, 0, false);
        EXPECT_GE(asked[2], 1) << "the empty tile was asked for its payload";
        EXPECT_EQ(drops.size(), 2u);
        EXPECT_EQ(tiles[0].get_untracked()->size(), 1u) << "the first tile keeps its data";
    }

}
}
