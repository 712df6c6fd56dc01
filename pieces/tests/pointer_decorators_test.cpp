#include <zub/core/input/gesture.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/testing/support.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::Cursor;
    using zub::core::CursorShape;
    using zub::core::MenuItem;
    using zub::core::NativeEvent;
    using zub::core::NativeTree;
    using zub::reactive::Signal;

    class PointerDecorators : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            naturals["zub.label"] = zub::core::Size { 100, 20 };
        }
        NodeId build(Decorated decorated) { return std::move(decorated).build(root()); }
        HeadlessWidget& widget_of(NodeId id)
        {
            return zub::core::HeadlessToolkit::widget(tree->node(id)->native_view);
        }
        // The hook names that reached the widget of the node, in order.
        std::vector<std::string> calls_for(NodeId node)
        {
            std::vector<std::string> out;
            for (const auto& call : toolkit->calls)
                if (call.node_key == node.key())
                    out.push_back(call.hook);
            return out;
        }
        // A container holding a label, linked so that the label carries the container's identity.
        BoxedPiece linked_pair(NodeId* outer_out, NodeId* inner_out)
        {
            return make_piece([=, this](NodeId parent) {
                NodeId outer = decoration_container(parent);
                NodeId inner = leaf(outer, "zub.label");
                zub::core::with_tree([&](NativeTree& t) { t.link_nodes(outer, inner); });
                *outer_out = outer;
                *inner_out = inner;
                return outer;
            });
        }
    };

    TEST_F(PointerDecorators, FixedCursorIsSetOnceAndNeverBound)
    {
        NodeId label;
        NodeId built
            = build(Decorated(leaf_piece("zub.label", &label)).cursor(Cursor::named(CursorShape::Pointer)));
        EXPECT_EQ(built, label);
        EXPECT_EQ(toolkit->count("set_widget_cursor"), 1u);
        ASSERT_TRUE(tree->node(label));
        ASSERT_TRUE(widget_of(label).cursor);
        EXPECT_EQ(widget_of(label).cursor->name(), "pointer");
    }

    TEST_F(PointerDecorators, DynamicCursorSendsOnlyChanges)
    {
        Signal<Cursor> shape = Signal<Cursor>::create(Cursor::named(CursorShape::Grab));
        NodeId label;
        build(Decorated(leaf_piece("zub.label", &label)).cursor(ValueSource<Cursor>::from_signal(shape)));
        ASSERT_TRUE(widget_of(label).cursor);
        EXPECT_EQ(widget_of(label).cursor->name(), "grab");

        struct Step {
            const char* name;
            Cursor value;
            bool sends;
        };
        const Step steps[] = {
            { "the same named cursor again", Cursor::named(CursorShape::Grab), false },
            { "another named cursor", Cursor::named(CursorShape::Grabbing), true },
            { "a custom name", Cursor::custom("pen"), true },
            { "the same custom name", Cursor::custom("pen"), false },
            { "another custom name", Cursor::custom("brush"), true },
            { "back to default", Cursor::named(CursorShape::Default), true },
        };
        for (const Step& step : steps) {
            toolkit->clear_calls();
            shape.set(step.value);
            zub::reactive::drain_now();
            EXPECT_EQ(toolkit->count("set_widget_cursor"), step.sends ? 1u : 0u) << step.name;
            if (step.sends) {
                EXPECT_EQ(widget_of(label).cursor.value_or(Cursor {}), step.value) << step.name;
            }
        }
    }

    TEST_F(PointerDecorators, SelectableMakesTheLabelTextSelectable)
    {
        NodeId label;
        build(Decorated(leaf_piece("zub.label", &label)).selectable());
        EXPECT_TRUE(widget_of(label).selectable);
        EXPECT_EQ(calls_for(label).back(), "set_label_selectable");
    }

    TEST_F(PointerDecorators, TweakedIdNamesTheNodeItselfAndLaterRebuildsWarn)
    {
        NodeId outer;
        NodeId inner;
        NodeId built = build(Decorated(linked_pair(&outer, &inner)).wrap(tweaked_id("tweaks_label_sample")));
        EXPECT_EQ(built, outer);
        EXPECT_EQ(tree->element_id(outer), "tweaks_label_sample") << "no link is followed";
        EXPECT_EQ(tree->element_id(inner), std::nullopt);
        EXPECT_EQ(tree->node(outer)->tweaked, 1);
        EXPECT_EQ(tree->element_ids(), std::vector<std::string> { "tweaks_label_sample" });

        // A tweaked label whose widget has to be rebuilt for selectability says so.
        NodeId label;
        toolkit->rebuild_on_selectable = true;
        zub::testing::StderrCapture capture;
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        build(Decorated(leaf_piece("zub.label", &label))
                  .wrap(tweaked_id("tweaks_selectable_text"))
                  .selectable());
        EXPECT_EQ(capture.count("`.selectable()` rebuilt this widget as a different native class"), 1u);
    }

    TEST_F(PointerDecorators, ElementIdHookFollowsTheLinkAndCopiesEitherKindOfText)
    {
        static const zub::core::ElementDeclarationRegistration declared { { "color_picker_presets", "zub",
            "0.1" } };
        struct Case {
            const char* name;
            ElementKey key;
            const char* expected;
        };
        std::string owned = "row:7";
        Case cases[] = {
            { "static text", ElementKey::fixed("color_picker_presets", &declared.declaration()),
                "color_picker_presets" },
            { "owned text", ElementKey::owned(owned), "row:7" },
        };
        for (Case& c : cases) {
            NodeId outer;
            NodeId inner;
            build(Decorated(linked_pair(&outer, &inner)).hook(element_id_hook(std::move(c.key))));
            EXPECT_EQ(tree->element_id(inner), c.expected) << c.name;
            EXPECT_EQ(tree->element_id(outer), std::nullopt) << c.name << ": the linked node carries the id";
        }
        EXPECT_EQ(owned, "row:7") << "the hook set a copy";
        EXPECT_EQ(tree->element_ids(), (std::vector<std::string> { "color_picker_presets", "row" }));
    }

    TEST_F(PointerDecorators, ElementIdHookRunsAfterWrappersExistAndBeforeInPlaceCalls)
    {
        NodeId label;
        std::optional<std::string> parent_kind;
        build(Decorated(leaf_piece("zub.label", &label))
                  .hook([&](NodeId id) { parent_kind = std::string(*tree->kind(*tree->parent(id))); })
                  .hook(element_id_hook(ElementKey::fixed("volume")))
                  .padding(EdgeInsets { 2, 2, 2, 2 })
                  .cursor(Cursor::named(CursorShape::Pointer)));
        EXPECT_EQ(parent_kind, "zub.layout") << "the padding's node exists when the hooks run";
        EXPECT_EQ(tree->element_id(label), "volume");
        std::vector<std::string> seen = calls_for(label);
        auto id_applied = std::find(seen.begin(), seen.end(), "apply_accessibility");
        auto cursor_set = std::find(seen.begin(), seen.end(), "set_widget_cursor");
        ASSERT_NE(id_applied, seen.end());
        ASSERT_NE(cursor_set, seen.end());
        EXPECT_LT(id_applied, cursor_set);
    }

    TEST_F(PointerDecorators, ATapAtTheInnerNodeRunsTheTapHandlerOfAnOuterWrapper)
    {
        NodeId label;
        std::vector<std::pair<double, double>> taps;
        NodeId outer = build(Decorated(leaf_piece("zub.label", &label))
                                 .padding(EdgeInsets { 4, 4, 4, 4 })
                                 .background_record(Background {}, false)
                                 .on_tap_at([&](double x, double y) { taps.emplace_back(x, y); }));
        ASSERT_NE(outer, label);
        post(label, NativeEvent::tap_at(3, 5));
        zub::core::pump_events();
        EXPECT_EQ(taps, (std::vector<std::pair<double, double>> { { 3, 5 } }));

        // A piece without wrappers forwards nothing.
        NodeId plain;
        build(Decorated(leaf_piece("zub.label", &plain)).hook([](NodeId) {}));
        EXPECT_EQ(tree->side_entries(plain), 0u);
    }

    class ContextMenus : public PointerDecorators {
    protected:
        // Item closure that logs when its entries are built and when their scope goes, and
        // registers one scoped action per opening.
        MenuItems logging_items()
        {
            return std::make_shared<const std::function<std::vector<MenuItem>(double, double)>>(
                [this](double x, double y) {
                    int n = ++openings;
                    log.push_back(
                        "build " + std::to_string(n) + " at " + number_text(x) + "," + number_text(y));
                    zub::reactive::Scope::on_cleanup(zub::reactive::current_scope(),
                        [this, n] { log.push_back("dispose " + std::to_string(n)); });
                    zub::core::MenuEntry entry;
                    entry.title = "Copy";
                    entry.action = zub::core::register_scoped_menu_action([] {});
                    actions.push_back(entry.action);
                    return std::vector { MenuItem::item(std::move(entry)) };
                });
        }
        std::vector<MenuItem> open(NodeId node, double x, double y)
        {
            const zub::core::MenuBuilder& builder = widget_of(node).context_menu;
            EXPECT_TRUE(builder);
            return builder ? (*builder)(x, y) : std::vector<MenuItem> {};
        }
        int openings { 0 };
        std::vector<std::string> log;
        std::vector<uint64_t> actions;
    };

    TEST_F(ContextMenus, EachOpeningDisposesThePreviousMenusScopeFirst)
    {
        NodeId label;
        build(Decorated(leaf_piece("zub.label", &label)).context_menu(logging_items()));
        EXPECT_EQ(toolkit->count("attach_context_menu"), 1u);
        EXPECT_TRUE(log.empty()) << "entries are built only when the menu opens";

        std::vector<MenuItem> first = open(label, 1, 2);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].entry()->title, "Copy");
        EXPECT_TRUE(zub::core::menu_action(actions[0]));
        open(label, 5, 6);
        EXPECT_EQ(log, (std::vector<std::string> { "build 1 at 1,2", "dispose 1", "build 2 at 5,6" }));
        EXPECT_FALSE(zub::core::menu_action(actions[0])) << "the first menu's action went with its scope";
        EXPECT_TRUE(zub::core::menu_action(actions[1]));
    }

    TEST_F(ContextMenus, DisposingTheOwnerDisposesTheOpenMenuAndSilencesTheBuilder)
    {
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        NodeId label;
        zub::reactive::with_scope(
            page, [&] { build(Decorated(leaf_piece("zub.label", &label)).context_menu(logging_items())); });
        open(label, 0, 0);
        zub::reactive::Scope::dispose(page);
        EXPECT_EQ(log, (std::vector<std::string> { "build 1 at 0,0", "dispose 1" }));
        EXPECT_FALSE(zub::core::menu_action(actions[0]));

        EXPECT_TRUE(open(label, 0, 0).empty());
        EXPECT_EQ(openings, 1) << "the item closure of a disposed page is not called";
    }

}
}
