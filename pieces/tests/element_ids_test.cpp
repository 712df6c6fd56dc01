#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/automation/element_id_base.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/core/tree/toolkit.hpp>
#include <zub/core/tree/tree_queries.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing::element_ids_test {
namespace {

    const zub::core::ElementDeclarationRegistration row_ids { { "deco_ids_row", "zub-tests", "1", {}, 0,
        true } };
    const zub::core::ElementDeclarationRegistration first_id { { "deco_ids_first", "zub-tests", "1" } };
    const zub::core::ElementDeclarationRegistration second_id { { "deco_ids_second", "zub-tests", "1" } };

    class ElementIds : public PieceTest {
    protected:
        std::vector<std::string> registry() { return tree->element_ids(); }
        bool registered(const std::string& form)
        {
            std::vector<std::string> all = registry();
            return std::find(all.begin(), all.end(), form) != all.end();
        }
        const HeadlessWidget& widget_of(NodeId node)
        {
            return zub::core::HeadlessToolkit::widget(tree->node(node)->native_view);
        }
    };

    TEST_F(ElementIds, KeyedIdsEscapeEveryByteOutsideTheUnreservedSet)
    {
        const zub::core::ElementDeclaration& row = row_ids.declaration();
        struct Case {
            const char* name;
            ElementKey key;
            std::string text;
        };
        std::string owned_value = "a b";
        Case cases[] = {
            { "a colon", ElementKey::keyed(row, ":"), "deco_ids_row:%3A" },
            { "a space", ElementKey::keyed(row, " "), "deco_ids_row:%20" },
            { "é (two bytes)", ElementKey::keyed(row, "é"), "deco_ids_row:%C3%A9" },
            { "a percent sign", ElementKey::keyed(row, "%"), "deco_ids_row:%25" },
            { "minus seven", ElementKey::keyed(row, int64_t(-7)), "deco_ids_row:-7" },
            { "an int", ElementKey::keyed(row, -7), "deco_ids_row:-7" },
            { "the largest u64", ElementKey::keyed(row, UINT64_MAX), "deco_ids_row:18446744073709551615" },
            { "a u32", ElementKey::keyed(row, uint32_t(42)), "deco_ids_row:42" },
            { "an empty value", ElementKey::keyed(row, ""), "deco_ids_row:" },
            { "unreserved bytes pass", ElementKey::keyed(row, "Az09-._~"), "deco_ids_row:Az09-._~" },
            { "an owned text", ElementKey::keyed(row, std::string(owned_value)), "deco_ids_row:a%20b" },
            { "a slash and a plus", ElementKey::keyed(row, "/+"), "deco_ids_row:%2F%2B" },
        };
        for (Case& c : cases) {
            EXPECT_EQ(c.key.view(), c.text) << c.name;
            EXPECT_EQ(c.key.declaration, &row) << c.name;
            EXPECT_EQ(zub::core::element_id_base(c.key.view()), "deco_ids_row") << c.name;
        }
    }

    TEST_F(ElementIds, TheRegistryHoldsDeclaredForms)
    {
        struct Case {
            const char* text;
            const char* form;
        };
        const Case cases[] = {
            { "zub::search", "zub::search" },
            { "a::b:c", "a::b" },
            { ":x", "" },
            { "deco_ids_row:7", "deco_ids_row" },
            { "plain", "plain" },
        };
        for (const Case& c : cases) {
            Decorated(leaf_piece("zub.label")).id(ElementKey::owned(c.text)).build(root());
            EXPECT_TRUE(registered(c.form)) << c.text << " → " << c.form;
            EXPECT_FALSE(registered(c.text) && std::string(c.text) != c.form)
                << c.text << " itself is not registered";
        }
    }

    TEST_F(ElementIds, TheLastIdWinsOnTheInnerNodeAndBothFormsAreRegistered)
    {
        NodeId label;
        NodeId outer = Decorated(leaf_piece("zub.label", &label))
                           .padding(4.0)
                           .id(ElementKey::declared(first_id.declaration()))
                           .id(ElementKey::keyed(row_ids.declaration(), uint64_t(3)))
                           .build(root());
        EXPECT_EQ(tree->element_id(label), "deco_ids_row:3");
        EXPECT_EQ(tree->element_id(outer), std::nullopt) << "ids go on the inner node";
        EXPECT_EQ(accessibility_of(label).identifier, "deco_ids_row:3");
        EXPECT_TRUE(registered("deco_ids_first"));
        EXPECT_TRUE(registered("deco_ids_row"));
        EXPECT_FALSE(registered("deco_ids_row:3"));
    }

    TEST_F(ElementIds, AnIdFollowsTheInnerNodesLinkAndTheWrapperFormStaysPut)
    {
        NodeId outer_node, inner_node;
        auto linked = [&] {
            return make_piece([&](NodeId parent) {
                outer_node = leaf(parent, "zub.container");
                inner_node = leaf(outer_node, "zub.text_field");
                tree->link_nodes(outer_node, inner_node);
                return outer_node;
            });
        };
        Decorated(linked()).id(ElementKey::declared(first_id.declaration())).build(root());
        EXPECT_EQ(tree->element_id(inner_node), "deco_ids_first");
        EXPECT_EQ(tree->element_id(outer_node), std::nullopt);

        Decorated(linked()).element_id(ElementKey::declared(second_id.declaration())).build(root());
        EXPECT_EQ(tree->element_id(outer_node), "deco_ids_second")
            << "the wrapper form does not follow links";
        EXPECT_EQ(tree->element_id(inner_node), std::nullopt);
    }

    TEST_F(ElementIds, FindByIdPrefersTheShownModalThenTheMainWindowThenNodeOrder)
    {
        std::optional<NodeId> other_window
            = tree->open_window(zub::core::WindowDescription { "Other", 200, 100 }, false);
        ASSERT_TRUE(other_window);
        NodeId in_other, in_main, in_sheet;
        ElementKey key = ElementKey::declared(first_id.declaration());
        Decorated(leaf_piece("zub.label", &in_other)).padding(1.0).id(key).build(*other_window);
        Decorated(leaf_piece("zub.label", &in_main)).padding(1.0).id(key).build(root());
        NodeId sheet = leaf(root(), "zub.cover");
        tree->add_root(sheet, 300, 200);
        Decorated(leaf_piece("zub.label", &in_sheet)).padding(1.0).id(key).build(sheet);
        std::optional<NodeId> shown;
        zub::core::set_shown_presentation_lookup([&] { return shown; });

        EXPECT_EQ(tree->find_by_id("deco_ids_first"), in_main)
            << "the main window before an earlier node elsewhere";
        shown = sheet;
        EXPECT_EQ(tree->find_by_id("deco_ids_first"), in_sheet) << "the shown modal first";
        shown.reset();
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, in_main);
        EXPECT_EQ(tree->find_by_id("deco_ids_first"), in_other) << "else the first in node order";
        zub::core::set_shown_presentation_lookup({});
    }

    TEST_F(ElementIds, ARemovedNodeTakesNoIdAndTheRegistryKeepsWhatItGot)
    {
        NodeId gone;
        Decorated(make_piece([&](NodeId parent) {
            gone = leaf(parent, "zub.label");
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, gone);
            return gone;
        }))
            .id(ElementKey::declared(second_id.declaration()))
            .build(root());
        EXPECT_EQ(tree->element_id(gone), std::nullopt);
        EXPECT_FALSE(registered("deco_ids_second")) << "nothing recorded for a node that is gone";

        NodeId kept = Decorated(leaf_piece("zub.label"))
                          .id(ElementKey::declared(second_id.declaration()))
                          .build(root());
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, kept);
        EXPECT_TRUE(registered("deco_ids_second")) << "the registry only grows";
    }

    TEST_F(ElementIds, LineLimitsClampAndRunOnTheOutermostNodeAfterTheHooks)
    {
        struct Case {
            uint64_t lines;
            uint16_t limit;
        };
        const Case cases[] = { { 0, 1 }, { 1, 1 }, { 65534, 65534 }, { 65535, 65535 }, { 100000, 65535 } };
        for (const Case& c : cases)
            EXPECT_EQ(clamp_line_limit(c.lines), c.limit) << c.lines;

        NodeId label;
        std::vector<std::string> order;
        NodeId outer = Decorated(leaf_piece("zub.label", &label))
                           .padding(2.0)
                           .line_limit(3)
                           .hook([&](NodeId) { order.push_back("hook"); })
                           .line_limit(100000)
                           .on_built([&](NodeId id) {
                               order.push_back("on-built with limit "
                                   + std::to_string(tree->node(id)->text_style.line_limit));
                           })
                           .build(root());
        EXPECT_EQ(order, (std::vector<std::string> { "hook", "on-built with limit 65535" }));
        EXPECT_EQ(tree->node(outer)->text_style.line_limit, 65535)
            << "the later limit wins, on the outer node";
        EXPECT_EQ(tree->node(label)->text_style.line_limit, 0);
        EXPECT_EQ(tree->node(outer)->text_style.style, 255) << "the style codes are left as they were";
        EXPECT_EQ(tree->node(outer)->text_style.design, 255);
        EXPECT_EQ(tree->node(outer)->text_style.flag, 0);
        const HeadlessWidget& shown = widget_of(label);
        ASSERT_TRUE(shown.text_style) << "the label the outer node shows gets the limit";
        EXPECT_EQ(shown.text_style->line_limit, 65535);

        // A style code and a line limit from two callbacks: the outer node ends with both.
        zub::core::TextStyle title;
        title.style = 3;
        NodeId both
            = Decorated(leaf_piece("zub.label", &label)).flex().text_style(title).line_limit(2).build(root());
        EXPECT_EQ(tree->node(both)->text_style.style, 3);
        EXPECT_EQ(tree->node(both)->text_style.line_limit, 2);
        ASSERT_TRUE(widget_of(label).text_style);
        EXPECT_EQ(widget_of(label).text_style->style, 3);
        EXPECT_EQ(widget_of(label).text_style->line_limit, 2);
    }

    TEST_F(ElementIds, ANodeSlotNamesTheBuiltNodeUntilItsScopeEnds)
    {
        zub::reactive::ScopeKey owner = zub::reactive::Scope::new_child();
        NodeSlot slot = NodeSlot::create();
        int notified = 0;
        zub::reactive::Effect::create_plain([&] {
            slot.get();
            ++notified;
        });
        EXPECT_EQ(notified, 1);
        NodeId label;
        zub::reactive::with_scope(owner, [&] {
            NodeId outer
                = Decorated(leaf_piece("zub.label", &label)).node_slot(slot).padding(1.0).build(root());
            EXPECT_NE(outer, label);
        });
        EXPECT_EQ(slot.get(), label);
        zub::reactive::drain_effects();
        EXPECT_EQ(notified, 2);

        // Bound again under another scope: the first scope's end leaves the newer binding alone.
        zub::reactive::ScopeKey later = zub::reactive::Scope::new_child();
        NodeId second;
        zub::reactive::with_scope(
            later, [&] { Decorated(leaf_piece("zub.label", &second)).node_slot(slot).build(root()); });
        zub::reactive::drain_effects();
        EXPECT_EQ(notified, 3);
        zub::reactive::Scope::dispose(owner);
        zub::reactive::drain_effects();
        EXPECT_EQ(slot.get(), second);
        EXPECT_EQ(notified, 3) << "the first scope's end leaves the slot alone";
        zub::reactive::Scope::dispose(later);
        EXPECT_EQ(slot.get(), std::nullopt);
        zub::reactive::drain_effects();
        EXPECT_EQ(notified, 4) << "cleared once, by the scope that built the node it named";
    }

}
}
