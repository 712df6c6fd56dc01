#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/layout/wrap_layout.hpp>
#include <zub/pieces/conditional.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/form.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/scroll.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    class Containers : public PieceTest {
    protected:
        std::vector<NodeId> children_of(NodeId id) { return tree->node(id)->children; }
        std::string kind_of(NodeId id) { return std::string(tree->node(id)->kind); }
        // A leaf piece that notes its build in `order`.
        BoxedPiece noting(std::string name)
        {
            return make_piece([this, name](NodeId parent) {
                order.push_back(name);
                return leaf(parent, "zub.label");
            });
        }
        std::vector<std::string> order;
    };

    TEST_F(Containers, AnEmptyColumnIsOneContainerWithoutChildren)
    {
        NodeId column_node = build_piece(boxed(column()), root());
        EXPECT_EQ(kind_of(column_node), "zub.container");
        EXPECT_TRUE(children_of(column_node).empty());
        EXPECT_EQ(children_of(root()), std::vector<NodeId> { column_node });
    }

    TEST_F(Containers, ChildrenAreBuiltCompletelyInDeclarationOrder)
    {
        // The middle child is itself a row: its own children are built before the third child.
        std::vector<BoxedPiece> nested;
        nested.push_back(noting("1a"));
        nested.push_back(noting("1b"));
        NodeId outer = build_piece(
            boxed(column(noting("0"), row_of(std::move(nested)), noting("2")).spacing(Space::S)), root());
        EXPECT_EQ(order, (std::vector<std::string> { "0", "1a", "1b", "2" }));
        std::vector<NodeId> kids = children_of(outer);
        ASSERT_EQ(kids.size(), 3u);
        EXPECT_EQ(kind_of(kids[1]), "zub.container");
        EXPECT_EQ(children_of(kids[1]).size(), 2u);
        // The native children follow the node order.
        const HeadlessWidget& widget = zub::core::HeadlessToolkit::widget(tree->node(outer)->native_view);
        ASSERT_EQ(widget.children.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(widget.children[i]->node_key, kids[i].key()) << i;
        auto* layout = dynamic_cast<zub::core::StackLayout*>(tree->node(outer)->layout.get());
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->config().spacing, 8.0);
        EXPECT_EQ(layout->config().axis, StackAxis::Vertical);
    }

    TEST_F(Containers, OverflowModesChooseTheTopNode)
    {
        struct Case {
            const char* name;
            uint64_t mode;
            const char* top_kind;
            bool wraps;
            bool scrolls;
        };
        const Case cases[] = {
            { "plain row", 0, "zub.container", false, false },
            { "wrapping", 1, "zub.container", true, false },
            { "even columns", 2, "zub.container", true, false },
            { "scrolling", 3, "zub.scroll", false, true },
            { "unknown mode scrolls", 99, "zub.scroll", false, true },
        };
        for (const Case& c : cases) {
            NodeId top = build_piece(boxed(OverflowRow(c.mode, children(noting("a"), noting("b")))), root());
            EXPECT_EQ(kind_of(top), c.top_kind) << c.name;
            NodeId row_node = top;
            if (c.scrolls) {
                ASSERT_EQ(children_of(top).size(), 1u) << c.name;
                row_node = children_of(top)[0];
                EXPECT_EQ(kind_of(row_node), "zub.container") << c.name;
                EXPECT_TRUE(tree->node(top)->layout_boundary) << c.name;
                EXPECT_TRUE(tree->node(top)->traits.expand_width) << c.name;
            }
            EXPECT_EQ(children_of(row_node).size(), 2u) << c.name;
            bool wrap_layout
                = dynamic_cast<zub::core::WrapLayout*>(tree->node(row_node)->layout.get()) != nullptr;
            EXPECT_EQ(wrap_layout, c.wraps) << c.name;
        }
    }

    TEST_F(Containers, InsetPushesTheChildInByAmountTimesFactor)
    {
        naturals["zub.label"] = { 40, 20 };
        auto amount = std::make_shared<double>(10.0);
        auto layout = [&] {
            zub::core::with_tree([&](zub::core::NativeTree& t) {
                t.invalidate_all_layout();
                t.request_layout();
                t.flush_layout();
            });
        };

        // At its own size the container is the child's width plus the inset.
        NodeId child;
        NodeId alone = build_piece(boxed(inset(amount, 0.5, leaf_piece("zub.label", &child))), root());
        EXPECT_TRUE(tree->node(alone)->traits.expand_width);
        layout();
        EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::frame, alone)->width, 45.0);
        EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::frame, child)->x, 5.0);
        EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::frame, child)->width, 40.0);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, alone);

        // Inside a frame of a given width.
        Signal<double> width = Signal<double>::create(200.0);
        NodeId framed = Decorated(boxed(inset(amount, 0.5, leaf_piece("zub.label", &child))))
                            .frame_size(FrameSize {
                                ValueSource<double>::from_signal(width), ValueSource<double>(20.0) })
                            .build(root());
        struct Case {
            const char* name;
            double amount;
            double width;
            double child_x;
            double child_width;
        };
        const Case cases[] = {
            { "room to spare", 10.0, 200.0, 5, 195 },
            { "narrower than the inset", 10.0, 3.0, 3, 0 },
            { "no room at all", 10.0, 0.0, 0, 0 },
            { "amount changed later", 30.0, 200.0, 15, 185 },
            { "no inset", 0.0, 50.0, 0, 50 },
        };
        for (const Case& c : cases) {
            *amount = c.amount;
            width.set(c.width);
            zub::reactive::drain_effects();
            layout();
            std::optional<zub::core::Rect> frame
                = zub::core::with_tree_call(&zub::core::NativeTree::frame, child);
            ASSERT_TRUE(frame) << c.name;
            EXPECT_EQ(frame->x, c.child_x) << c.name;
            EXPECT_EQ(frame->width, c.child_width) << c.name;
            EXPECT_EQ(frame->height, 20.0) << c.name;
        }
        EXPECT_EQ(children_of(framed).size(), 1u);
    }

    TEST_F(Containers, BuildInScopeOwnsWhatItCreatesAndRestoresTheScope)
    {
        ScopeKey before = zub::reactive::current_scope();
        ScopeKey page = Scope::new_child();
        Signal<int> source = Signal<int>::create(0);
        int runs = 0;
        ScopeKey seen;
        build_in_scope(page, make_piece([&](NodeId parent) {
            seen = zub::reactive::current_scope();
            zub::reactive::Effect::create_plain([&, source] {
                source.get();
                ++runs;
            });
            return leaf(parent, "zub.label");
        }),
            root());
        EXPECT_EQ(seen, page);
        EXPECT_EQ(zub::reactive::current_scope(), before);
        source.set(1);
        zub::reactive::drain_effects();
        EXPECT_EQ(runs, 2);
        Scope::dispose(page);
        source.set(2);
        zub::reactive::drain_effects();
        EXPECT_EQ(runs, 2) << "the effect belonged to the page";

        // A panicking build still puts the previous scope back.
        EXPECT_THROW(build_in_scope(page, make_piece([](NodeId) -> NodeId { zub::panic("boom"); }), root()),
            zub::Panic);
        EXPECT_EQ(zub::reactive::current_scope(), before);
    }

    TEST_F(Containers, APieceBuildsOnceAndReleasesWhatItHolds)
    {
        struct Case {
            const char* name;
            std::function<std::unique_ptr<Piece>()> make;
            const char* message;
        };
        const Case cases[] = {
            { "column", [] { return std::make_unique<Container>(column()); }, "Column built once" },
            { "row", [] { return std::make_unique<Container>(row()); }, "Row built once" },
            { "overflow row", [] { return std::make_unique<OverflowRow>(scrolling_row()); },
                "Row built once" },
            { "label", [] { return std::make_unique<Label>(label("x")); }, "Label built once" },
            { "button", [] { return std::make_unique<Button>(button("x")); }, "Button built once" },
            { "progress", [] { return std::make_unique<Progress>(Progress::determinate(0.5)); },
                "Progress built once" },
            { "inset",
                [] {
                    return std::make_unique<InsetContainer>(inset(std::make_shared<double>(0), 1, spacer()));
                },
                "Inset built once" },
            { "scroll", [] { return std::make_unique<Scroll>(scroll(spacer())); }, "Scroll built once" },
            { "closure", [this] { return leaf_piece("zub.label"); }, "Piece built once" },
        };
        for (const Case& c : cases) {
            std::unique_ptr<Piece> piece = c.make();
            piece->build(root());
            try {
                piece->build(root());
                ADD_FAILURE() << c.name << ": a second build went through";
            } catch (const zub::Panic& panic) {
                EXPECT_EQ(panic.message(), c.message) << c.name;
            }
        }

        auto held = std::make_shared<int>(1);
        std::weak_ptr<int> watch = held;
        BoxedPiece unbuilt = make_piece([held](NodeId parent) { return parent; });
        BoxedPiece built = boxed(column(make_piece([held](NodeId parent) { return parent; })));
        held.reset();
        EXPECT_FALSE(watch.expired());
        unbuilt.reset();
        EXPECT_FALSE(watch.expired()) << "the built one still holds it";
        Piece& raw = *built;
        raw.build(root());
        EXPECT_TRUE(watch.expired()) << "a build releases the children it consumed";
    }

    TEST_F(Containers, ChildrenOfEveryKindMountInDeclarationOrder)
    {
        // The shapes the application's pages use: boxed pieces, decorated pieces, labels, spacers,
        // form rows, rows with a fit policy, conditional and dynamic content, in any mix.
        Signal<bool> shown = Signal<bool>::create(true);
        Signal<int64_t> mode = Signal<int64_t>::create(1);
        auto dynamic = [&](std::string name) {
            return show_if([shown] { return shown.get(); }, [this, name] { return noting(name); });
        };
        struct Case {
            const char* page;
            std::function<Container()> make;
            std::vector<std::string> order;
            std::vector<std::string> kinds;
        };
        const Case cases[] = {
            { "list: boxed, spacer, three decorated",
                [&] {
                    return column(noting("boxed"), spacer(), Decorated(noting("d1")).padding(4.0),
                        Decorated(noting("d2")).padding(4.0), Decorated(noting("d3")).padding(4.0));
                },
                { "boxed", "d1", "d2", "d3" },
                { "zub.label", "zub.layout", "zub.layout", "zub.layout", "zub.layout" } },
            { "media: boxed, two form rows, decorated",
                [&] {
                    return column(noting("boxed"), form_row("Volume", noting("slider")),
                        form_row("Balance", noting("knob")), Decorated(noting("d")).padding(4.0));
                },
                { "boxed", "slider", "knob", "d" },
                { "zub.label", "zub.layout", "zub.layout", "zub.layout" } },
            { "map: boxed, dynamic, row, decorated, row, decorated, decorated, dynamic",
                [&] {
                    return column(noting("boxed"), dynamic("first shown"),
                        wrapping_row(noting("a"), noting("b")), Decorated(noting("d1")).padding(4.0),
                        scrolling_row(noting("c")), Decorated(noting("d2")).padding(4.0),
                        Decorated(noting("d3")).padding(4.0), dynamic("last shown"));
                },
                { "boxed", "first shown", "a", "b", "d1", "c", "d2", "d3", "last shown" },
                { "zub.label", "zub.layout", "zub.container", "zub.layout", "zub.scroll", "zub.layout",
                    "zub.layout", "zub.layout" } },
            { "web view: boxed, decorated, conditional, row",
                [&] {
                    return column(noting("boxed"), Decorated(noting("d")).padding(4.0),
                        Switch([mode] { return mode.get(); },
                            [this](int64_t key) { return noting("case " + std::to_string(key)); }),
                        row(noting("r")));
                },
                { "boxed", "d", "case 1", "r" },
                { "zub.label", "zub.layout", "zub.layout", "zub.container" } },
        };
        for (const Case& c : cases) {
            order.clear();
            NodeId top = build_piece(boxed(c.make()), root());
            EXPECT_EQ(order, c.order) << c.page;
            std::vector<std::string> kinds;
            for (NodeId child : children_of(top))
                kinds.push_back(kind_of(child));
            EXPECT_EQ(kinds, c.kinds) << c.page;
        }
    }

    TEST_F(Containers, ACounterColumnFollowsItsSignalThroughOneUpdate)
    {
        ScopeKey page = Scope::new_child();
        Signal<int> count = zub::reactive::with_scope(page, [] { return Signal<int>::create(0); });
        NodeId top = build_in_scope(page,
            boxed(column(label([count] { return "Count: " + std::to_string(count.get()); }),
                button("Add one").action([count] {
                    count.update([](int& n) { ++n; });
                })).spacing(Space::S)),
            root());
        std::vector<NodeId> kids = children_of(top);
        ASSERT_EQ(kids.size(), 2u);
        EXPECT_EQ(kind_of(kids[0]), "zub.label");
        EXPECT_EQ(kind_of(kids[1]), "zub.button");
        EXPECT_EQ(tree->piece_props(kids[0])->text, "Count: 0");
        EXPECT_EQ(tree->piece_props(kids[1])->text, "Add one");
        EXPECT_TRUE(take_updates().empty()) << "building sends nothing beyond the creation records";

        post(kids[1], zub::core::NativeEvent::tap());
        EXPECT_EQ(take_updates(), std::vector<std::string> { "label text Count: 1" });
        EXPECT_EQ(tree->piece_props(kids[0])->text, "Count: 1");

        Scope::dispose(page);
        post(kids[1], zub::core::NativeEvent::tap());
        EXPECT_TRUE(take_updates().empty()) << "inert once the page is gone";
    }

}
}
