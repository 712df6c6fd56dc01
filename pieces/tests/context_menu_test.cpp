#include <cmath>
#include <limits>

#include <zub/core/menus/menu.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/context_menu.hpp>
#include <zub/pieces/decorators.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::MenuEntry;
    using zub::core::MenuItem;
    using zub::core::NativeEvent;
    using zub::core::Rect;
    using zub::core::Size;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;

    TEST(ContextMenuPanel, IsKeptInsideTheBounds)
    {
        struct Case {
            const char* name;
            Rect bounds;
            double x, y;
            Size panel;
            double want_x, want_y;
        };
        const Case cases[] = {
            { "fits where asked", { 0, 0, 400, 300 }, 10, 20, { 220, 100 }, 10, 20 },
            { "near the right edge", { 0, 0, 400, 300 }, 390, 20, { 220, 100 }, 180, 20 },
            { "near the bottom edge", { 0, 0, 400, 300 }, 10, 290, { 220, 100 }, 10, 200 },
            { "beyond the top-left", { 0, 0, 400, 300 }, -30, -5, { 220, 100 }, 0, 0 },
            { "panel wider than the bounds", { 0, 0, 200, 300 }, 50, 0, { 220, 100 }, 0, 0 },
            { "bounds of 1 x 1 keep the position", { 0, 0, 1, 1 }, 390, 290, { 220, 100 }, 390, 290 },
            { "empty bounds keep the position", { 0, 0, 0, 0 }, -4, 7, { 220, 100 }, -4, 7 },
            { "one side of 1 keeps the position", { 0, 0, 400, 1 }, 390, 5, { 220, 100 }, 390, 5 },
            { "an unknown panel size keeps the stored value", { 0, 0, 400, 300 }, 390, 20, { NaN, 100 }, 390,
                20 },
            { "an unknown position counts as the origin", { 0, 0, 400, 300 }, NaN, 20, { 220, 100 }, 0, 20 },
        };
        for (const Case& c : cases) {
            Rect placed = menus::place_panel(c.bounds, c.x, c.y, c.panel);
            EXPECT_EQ(placed.x, c.want_x) << c.name;
            EXPECT_EQ(placed.y, c.want_y) << c.name;
            EXPECT_TRUE(placed.height == c.panel.height) << c.name;
        }
    }

    TEST(ContextMenuPanel, RowTitlesShowTheCheckState)
    {
        struct Case {
            uint8_t check;
            const char* want;
        };
        const Case cases[] = {
            { 1, "\u2713\u2002Bold" },
            { 0, "\u2002\u2002Bold" },
            { 2, "Bold" },
        };
        for (const Case& c : cases) {
            MenuEntry entry;
            entry.title = "Bold";
            entry.check = c.check;
            EXPECT_EQ(menus::row_title(entry), c.want) << int(c.check);
        }
    }

    class ContextMenu : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            naturals["zub.label"] = Size { 100, 20 };
            naturals["zub.divider"] = Size { 100, 1 };
            // A column, so that the menu's cover beside the anchor is laid out too.
            box = build_piece(boxed(column()), root());
            anchor = leaf(box, "zub.label");
        }
        void settle() { zub::reactive::drain_effects(); }

        MenuEntry command(std::string title, uint8_t check = 2)
        {
            MenuEntry entry;
            entry.title = std::move(title);
            entry.check = check;
            std::string name = entry.title;
            entry.action = zub::core::register_menu_action([this, name] { ran.push_back(name); });
            return entry;
        }
        // A source that logs where it was asked and answers `menu`.
        MenuItems source()
        {
            return std::make_shared<const std::function<std::vector<MenuItem>(double, double)>>(
                [this](double x, double y) {
                    asked.push_back(number_text(x) + "," + number_text(y));
                    return menu;
                });
        }
        void request(double x, double y, double panel_x, double panel_y)
        {
            post(anchor, NativeEvent::context_menu_request(x, y, panel_x, panel_y));
            settle();
        }
        std::optional<NodeId> row(std::string_view id) { return tree->find_by_id(id); }
        std::string text_of(NodeId node)
        {
            std::optional<zub::core::PieceState> state
                = zub::core::with_tree_call(&zub::core::NativeTree::piece_props, node);
            return state ? state->text : "";
        }
        // The opacity of the nearest ancestor widget that has one below 1.
        double dimmed(NodeId node)
        {
            for (NodeId at = node; !at.is_null(); at = tree->node(at)->parent) {
                const auto& view = tree->node(at)->native_view;
                if (view && zub::core::HeadlessToolkit::widget(view).opacity < 1.0)
                    return zub::core::HeadlessToolkit::widget(view).opacity;
            }
            return 1.0;
        }

        NodeId box;
        NodeId anchor;
        std::vector<MenuItem> menu;
        std::vector<std::string> asked;
        std::vector<std::string> ran;
    };

    TEST_F(ContextMenu, AnEmptyMenuDoesNotOpen)
    {
        NodeId holder = menus::build_menu_node(box, anchor, source());
        EXPECT_TRUE(tree->node(holder)->traits.is_transparent);
        request(3, 4, 10, 20);
        EXPECT_EQ(asked, (std::vector<std::string> { "3,4" }));
        EXPECT_TRUE(tree->node(holder)->children.empty());
        EXPECT_TRUE(take_updates().empty());
    }

    TEST_F(ContextMenu, OpensWithARowPerEntryAndKeyedIds)
    {
        MenuEntry pasted = command("Paste");
        pasted.id = "paste";
        menu = {
            MenuItem::item(command("Bold", 1)),
            MenuItem::separator(),
            MenuItem::submenu("More", { MenuItem::item(command("Italic", 0)) }),
            MenuItem::item(pasted),
            MenuItem::item(command("Plain")),
        };
        NodeId holder = menus::build_menu_node(box, anchor, source());
        request(3, 4, 10, 20);
        EXPECT_EQ(asked, (std::vector<std::string> { "3,4" }));
        ASSERT_EQ(tree->node(holder)->children.size(), 1u);
        NodeId cover = tree->node(holder)->children[0];
        EXPECT_EQ(tree->node(cover)->kind, "zub.cover");
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "cover show with background 0" }));

        struct Row {
            const char* id;
            const char* text;
        };
        const Row rows[] = {
            { "zub_menu_item:0", "\u2713\u2002Bold" },
            { "zub_menu_item:1", "\u2002\u2002Italic" },
            { "paste", "Paste" },
            { "zub_menu_item:3", "Plain" },
        };
        for (const Row& r : rows) {
            std::optional<NodeId> node = row(r.id);
            ASSERT_TRUE(node) << r.id;
            EXPECT_EQ(text_of(*node), r.text) << r.id;
        }
        EXPECT_FALSE(row("zub_menu_item:2")) << "an entry with its own id still counts";
        EXPECT_FALSE(row("zub_menu_item:4")) << "separators and headers do not count";
    }

    TEST_F(ContextMenu, ChoosingARowClosesTheMenuAndRunsTheEntry)
    {
        menu = { MenuItem::item(command("Copy")) };
        NodeId holder = menus::build_menu_node(box, anchor, source());
        request(0, 0, 0, 0);
        NodeId cover = tree->node(holder)->children.at(0);
        take_updates();
        post(*row("zub_menu_item:0"), NativeEvent::tap_at(1, 1));
        settle();
        EXPECT_EQ(ran, (std::vector<std::string> { "Copy" }));
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "cover dismiss" }));
        post(cover, NativeEvent::dismissed());
        EXPECT_FALSE(row("zub_menu_item:0")) << "the panel goes once the cover is hidden";

        request(0, 0, 0, 0);
        EXPECT_TRUE(row("zub_menu_item:0")) << "a later request shows the menu again";
    }

    TEST_F(ContextMenu, DisabledAndHandlerlessEntriesAreDimmedAndInert)
    {
        MenuEntry off = command("Off");
        off.enabled = false;
        MenuEntry none;
        none.title = "Nothing";
        menu = { MenuItem::item(off), MenuItem::item(none), MenuItem::item(command("On")) };
        menus::build_menu_node(box, anchor, source());
        request(0, 0, 0, 0);
        take_updates();
        for (const char* id : { "zub_menu_item:0", "zub_menu_item:1" }) {
            EXPECT_EQ(dimmed(*row(id)), 0.45) << id;
            post(*row(id), NativeEvent::tap_at(1, 1));
            settle();
        }
        EXPECT_TRUE(ran.empty());
        EXPECT_TRUE(take_updates().empty()) << "the menu stays open";
        EXPECT_EQ(dimmed(*row("zub_menu_item:2")), 1.0);
    }

    TEST_F(ContextMenu, TheBackdropClosesWithoutRunningAnything)
    {
        menu = { MenuItem::item(command("Copy")) };
        NodeId holder = menus::build_menu_node(box, anchor, source());
        request(0, 0, 0, 0);
        take_updates();
        NodeId cover = tree->node(holder)->children.at(0);
        NodeId overlay = tree->node(cover)->children.at(0);
        NodeId backdrop = tree->node(overlay)->children.at(0);
        post(backdrop, NativeEvent::tap_at(300, 200));
        settle();
        EXPECT_TRUE(ran.empty());
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "cover dismiss" }));
    }

    TEST_F(ContextMenu, ThePanelIsPlacedInsideTheCoverAtTheRequestedPosition)
    {
        menu = { MenuItem::item(command("Copy")), MenuItem::item(command("Paste")) };
        NodeId holder = menus::build_menu_node(box, anchor, source());
        request(0, 0, 390, 290);
        NodeId cover = tree->node(holder)->children.at(0);
        post(cover, NativeEvent::resized(400, 300));
        NodeId overlay = tree->node(cover)->children.at(0);
        NodeId panel = tree->node(overlay)->children.at(1);
        std::optional<Rect> frame = zub::core::with_tree_call(&zub::core::NativeTree::frame, panel);
        ASSERT_TRUE(frame);
        // Two rows of 20 + 5 + 5 inside the panel's padding of 5 above and below.
        EXPECT_EQ(frame->width, menus::PANEL_WIDTH);
        EXPECT_EQ(frame->height, 70);
        EXPECT_EQ(frame->x, 400 - menus::PANEL_WIDTH);
        EXPECT_EQ(frame->y, 300 - 70);
    }

    TEST_F(ContextMenu, AnEmptyAnswerWhileOpenKeepsTheShownEntries)
    {
        menu = { MenuItem::item(command("Copy")) };
        menus::build_menu_node(box, anchor, source());
        request(0, 0, 0, 0);
        menu.clear();
        request(5, 5, 0, 0);
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_TRUE(row("zub_menu_item:0"));
    }

    TEST_F(ContextMenu, RequestsAfterTheOwnerIsDisposedAreIgnored)
    {
        menu = { MenuItem::item(command("Copy")) };
        ScopeKey page = Scope::new_child();
        zub::reactive::with_scope(page, [&] { menus::build_menu_node(box, anchor, source()); });
        Scope::dispose(page);
        request(0, 0, 0, 0);
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(row("zub_menu_item:0"));
    }

    TEST_F(ContextMenu, TheDecoratorBuildsTheMenuBesideItsPieceInAHostOfThePiecesSize)
    {
        menu = { MenuItem::item(command("Copy")) };
        NodeId built = Decorated(make_piece([this](NodeId parent) { return leaf(parent, "zub.label"); }))
                           .context_menu(source())
                           .build(box);
        anchor = built;
        // The anchor given by the fixture, then the host: the decorated label and the menu's holder.
        ASSERT_EQ(tree->node(box)->children.size(), 2u);
        NodeId host = tree->node(box)->children[1];
        ASSERT_EQ(tree->node(host)->children.size(), 2u);
        EXPECT_EQ(tree->node(host)->children[0], built) << "the piece's own node is the one answered";
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        auto frame_of = [](NodeId node) {
            return zub::core::with_tree_call(&zub::core::NativeTree::frame, node)
                .value_or(Rect { -1, -1, -1, -1 });
        };
        EXPECT_EQ(frame_of(built).height, 20);
        EXPECT_EQ(frame_of(host).width, frame_of(built).width);
        EXPECT_EQ(frame_of(host).height, frame_of(built).height);
        EXPECT_EQ(frame_of(tree->node(host)->children[1]).width, 0) << "the menu takes no room";
        request(7, 8, 0, 0);
        EXPECT_EQ(asked, (std::vector<std::string> { "7,8" }));
        EXPECT_TRUE(row("zub_menu_item:0"));
    }

}
}
