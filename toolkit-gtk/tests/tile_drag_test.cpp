// A drag between two tiles with a real pointer, on an X server of the test's own: a press on the
// source tile, motion past GTK's drag threshold, and a release over the target tile hand the
// source's payload to the target's drop callback.

#include "gtk_tree_fixture.hpp"
#include "private_gdk_display.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gdk/x11/gdkx.h>

#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/drag_source.hpp>
#include <zub/spec/transfer.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::spec::TransferItem;
    using zub::spec::TransferPayload;

    constexpr const char* ORIGIN_TYPE = "application/vnd.zub.vitrello-origin";

    zub::spec::SharedBytes bytes(std::string_view text)
    {
        return std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
    }
    std::string text_for(const TransferItem& item, std::string_view type)
    {
        std::optional<std::span<const uint8_t>> data = item.data_for(type);
        return data ? std::string(data->begin(), data->end()) : "<none>";
    }

    class TileDrag : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            scope = zub::reactive::Scope::new_child();
        }
        void TearDown() override
        {
            if (zub::reactive::Scope::is_alive(scope))
                zub::reactive::Scope::dispose(scope);
            GtkTreeFixture::TearDown();
        }
        // A square tile of 120 points.
        pieces::Decorated tile()
        {
            return pieces::Decorated(pieces::make_piece([this](NodeId parent) {
                return append(parent, "zub.container", zub::spec::ContainerProps {});
            })).frame(120, 120);
        }
        NodeId build(pieces::Decorated decorated, NodeId parent)
        {
            return zub::reactive::with_scope(scope, [&] { return std::move(decorated).build(parent); });
        }
        // The centre of `widget` in the coordinates of the window's surface, once it has a size.
        std::optional<std::pair<int, int>> centre_of(GtkWidget* widget)
        {
            graphene_rect_t bounds;
            if (!gtk_widget_get_mapped(widget) || !gtk_widget_compute_bounds(widget, window, &bounds)
                || bounds.size.width < 100 || bounds.size.height < 100)
                return std::nullopt;
            double dx = 0, dy = 0;
            gtk_native_get_surface_transform(GTK_NATIVE(window), &dx, &dy);
            return std::pair { int(dx + bounds.origin.x + bounds.size.width / 2),
                int(dy + bounds.origin.y + bounds.size.height / 2) };
        }

        zub::reactive::ScopeKey scope;
    };

    TEST_F(TileDrag, APointerDragFromOneTileToAnotherDeliversThePayloadToTheDropCallback)
    {
        // The display lives to the process's exit: GTK keeps the drag surface of a display it has
        // dragged on.
        static PrivateGdkDisplay server(PrivateGdkDisplay::AtEnd::KeepOpen);
        if (!server.display())
            GTEST_SKIP() << "no Xvfb to run a private pointer on";

        int asked = 0;
        std::vector<zub::spec::DropEvent> drops;
        int hovers = 0;
        NodeId row = append(root(), "zub.container", zub::spec::ContainerProps {},
            std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config {
                80.0, zub::core::CrossAlignment::Start, zub::core::StackAxis::Horizontal }));
        NodeId source = build(tile().drag_source([&](double, double) {
            ++asked;
            return std::optional<TransferPayload>(TransferPayload { { TransferItem {
                { { "text/plain", bytes("tile A") }, { ORIGIN_TYPE, bytes("tile-a") } } } } });
        }),
            row);
        zub::spec::DropTarget target;
        target.accepted_types = { "text/plain", ORIGIN_TYPE };
        target.on_enter = [&](const zub::spec::DropOffer&) { ++hovers; };
        target.on_drop = [&](zub::spec::DropEvent event) {
            drops.push_back(std::move(event));
            return true;
        };
        NodeId sink = build(tile().drop_target(std::move(target)), row);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);

        // The window goes back to the shared display before the private server does.
        struct Back {
            GtkWidget* window;
            const PrivateGdkDisplay& server;
            ~Back()
            {
                server.xdotool({ "mouseup", "1" });
                gtk_window_set_display(GTK_WINDOW(window), gdk_display_get_default());
                run_pending();
            }
        } back { window, server };
        gtk_window_set_display(GTK_WINDOW(window), server.display());
        gtk_window_present(GTK_WINDOW(window));
        GtkWidget* from_widget = widget_for(source);
        GtkWidget* to_widget = widget_for(sink);
        ASSERT_TRUE(run_until([&] { return centre_of(from_widget) && centre_of(to_widget); }))
            << "both tiles are shown";
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
        ASSERT_TRUE(GDK_IS_X11_SURFACE(surface));
        std::string xid = std::to_string(gdk_x11_surface_get_xid(surface));
        auto [from_x, from_y] = *centre_of(from_widget);
        auto [to_x, to_y] = *centre_of(to_widget);
        ASSERT_GT(to_x, from_x + 100) << "the target stands right of the source";

        // Press on the source, then move in small steps with short pauses, so that GTK sees motion
        // past its drag threshold and the drag reach the target, then let go over the target.
        auto move_to = [&](int x, int y) {
            ASSERT_EQ(
                server.xdotool({ "mousemove", "--window", xid, std::to_string(x), std::to_string(y) }), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            run_pending();
        };
        move_to(from_x, from_y);
        ASSERT_EQ(server.xdotool({ "mousedown", "1" }), 0);
        run_pending();
        for (int x = from_x + 3; x < to_x; x += 8)
            move_to(x, from_y + (to_y - from_y) * (x - from_x) / (to_x - from_x));
        move_to(to_x, to_y);
        ASSERT_TRUE(run_until([&] { return hovers > 0; }))
            << "the drag reaches the target; payload asked " << asked << " times";
        ASSERT_EQ(server.xdotool({ "mouseup", "1" }), 0);
        ASSERT_TRUE(run_until([&] { return !drops.empty(); })) << "the drop reaches the target's callback";
        run_pending();

        EXPECT_EQ(asked, 1) << "the source is asked once, when the drag starts";
        ASSERT_EQ(drops.size(), 1u);
        const zub::spec::DropEvent& drop = drops[0];
        EXPECT_TRUE(drop.local) << "a drag inside the application";
        EXPECT_EQ(drop.operation, 1u) << "a copy";
        ASSERT_EQ(drop.items.items.size(), 1u);
        EXPECT_EQ(text_for(drop.items.items[0], "text/plain"), "tile A");
        EXPECT_EQ(text_for(drop.items.items[0], ORIGIN_TYPE), "tile-a");
        EXPECT_GE(drop.x, 0.0);
        EXPECT_LE(drop.x, 120.0) << "the drop point is in the target's coordinates";
    }

}
}
