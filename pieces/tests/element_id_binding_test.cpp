#include <algorithm>
#include <string>
#include <vector>

#include <zub/core/automation/element_ids.hpp>
#include <zub/pieces/element_id_binding.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Signal;

    class ElementIdBinding : public PieceTest { };

    TEST_F(ElementIdBinding, KeyedIdsPercentEncodeEveryByteOutsideTheUnreservedSet)
    {
        struct Case {
            const char* name;
            std::string value;
            std::string id;
        } cases[] = {
            { "plain", "Inbox", "sidebar:Inbox" },
            { "unreserved marks stay", "a-b.c_d~e", "sidebar:a-b.c_d~e" },
            { "space", "Read later", "sidebar:Read%20later" },
            { "colon and slash", "a:b/c", "sidebar:a%3Ab%2Fc" },
            { "percent itself", "100%", "sidebar:100%25" },
            { "two-byte letter", "caf\xc3\xa9", "sidebar:caf%C3%A9" },
            { "three-byte letter", "\xe6\x97\xa5", "sidebar:%E6%97%A5" },
            { "empty", "", "sidebar:" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(keyed_element_id("sidebar", c.value), c.id) << c.name;
        EXPECT_EQ(keyed_element_id("feeds_entry", int64_t(-42)), "feeds_entry:-42");
        EXPECT_EQ(keyed_element_id("list_row", int64_t(7)), "list_row:7");
    }

    TEST_F(ElementIdBinding, TheIdFollowsItsSourceAndReachesTheTreeOnlyWhenItChanges)
    {
        NodeId node = leaf(root(), "zub.label");
        Signal<std::string> name = Signal<std::string>::create("");
        bind_element_id(node, [name] {
            std::string id = name.get();
            return id.empty() ? std::string() : keyed_element_id("sidebar", id);
        });
        EXPECT_EQ(tree->element_id(node), std::optional<std::string>(""))
            << "the first run applies even an empty id";

        struct Step {
            const char* value;
            const char* id;
        } steps[] = {
            { "Inbox", "sidebar:Inbox" },
            { "Read later", "sidebar:Read%20later" },
            { "Read later", "sidebar:Read%20later" },
            { "", "" },
        };
        for (const Step& step : steps) {
            name.set(step.value);
            zub::reactive::drain_effects();
            EXPECT_EQ(tree->element_id(node), std::optional<std::string>(step.id)) << step.value;
        }
        std::vector<std::string> ids = tree->element_ids();
        EXPECT_NE(std::find(ids.begin(), ids.end(), "sidebar"), ids.end()) << "recorded under its base";
    }

    TEST_F(ElementIdBinding, AnUnchangedIdMakesNoTreeCall)
    {
        NodeId node = leaf(root(), "zub.label");
        Signal<int64_t> row = Signal<int64_t>::create(3);
        bind_element_id(node, [row] {
            return keyed_element_id("list_row", row.get() / 10); // 3 and 7 map to the same id
        });
        toolkit->clear_calls();
        row.set(7);
        zub::reactive::drain_effects();
        EXPECT_EQ(toolkit->count("apply_accessibility"), 0u) << "the same id again";
        row.set(12);
        zub::reactive::drain_effects();
        EXPECT_EQ(toolkit->count("apply_accessibility"), 1u);
        EXPECT_EQ(tree->element_id(node), std::optional<std::string>("list_row:1"));
    }

    TEST_F(ElementIdBinding, ANodeLinkedToAnotherGetsItsIdOnTheLinkedNode)
    {
        NodeId outer = leaf(root(), "zub.container");
        NodeId inner = leaf(root(), "zub.text_field");
        tree->link_nodes(outer, inner);
        Signal<std::string> text = Signal<std::string>::create("a b");
        bind_element_id(outer, [text] { return keyed_element_id("sidebar", text.get()); });
        EXPECT_EQ(tree->element_id(inner), std::optional<std::string>("sidebar:a%20b"));
        EXPECT_NE(tree->element_id(outer), std::optional<std::string>("sidebar:a%20b"));
    }

    const zub::core::ElementDeclarationRegistration legend_ids { { "chart_legend", "zub-tests", "1", {}, 0,
        true } };
    const zub::core::ElementDeclarationRegistration section_ids { { "chart_section", "zub-tests", "1", {}, 0,
        true } };

    TEST_F(ElementIdBinding, AKeyedIdFollowsItsKeyOnTheBuiltNodeUntilItsScopeIsDisposed)
    {
        Signal<std::string> series = Signal<std::string>::create_in("North", zub::reactive::root_scope());
        NodeId built {};
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(page, [&] {
            Decorated(leaf_piece("zub.label", &built))
                .keyed_id(legend_ids.declaration(), series)
                .padding(4.0)
                .build(root());
        });
        EXPECT_EQ(tree->element_id(built), std::optional<std::string>("chart_legend:North"))
            << "set on the inner node before the build returns";
        series.set("South West");
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->element_id(built), std::optional<std::string>("chart_legend:South%20West"));

        zub::reactive::Scope::dispose(page);
        series.set("East");
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->element_id(built), std::optional<std::string>("chart_legend:South%20West"))
            << "a disposed scope ends the binding and leaves the last id";
    }

    TEST_F(ElementIdBinding, AKeyedIdTouchesTheNodeOnlyWhenTheKeyChanges)
    {
        // Rows in sections of 25: every row of one section makes the same key.
        Signal<int64_t> row = Signal<int64_t>::create(1);
        NodeId built {};
        Decorated(leaf_piece("zub.label", &built))
            .keyed_id(
                [row] { return ElementKey::keyed(section_ids.declaration(), (row.get() - 1) / 25 * 25 + 1); })
            .build(root());
        EXPECT_EQ(tree->element_id(built), std::optional<std::string>("chart_section:1"));
        struct Step {
            int64_t row;
            const char* id;
            size_t tree_calls;
        } steps[] = {
            { 25, "chart_section:1", 0 },
            { 26, "chart_section:26", 1 },
            { 50, "chart_section:26", 0 },
            { 0, "chart_section:1", 1 },
            { -30, "chart_section:-24", 1 },
        };
        for (const Step& step : steps) {
            toolkit->clear_calls();
            row.set(step.row);
            zub::reactive::drain_effects();
            EXPECT_EQ(tree->element_id(built), std::optional<std::string>(step.id)) << step.row;
            EXPECT_EQ(toolkit->count("apply_accessibility"), step.tree_calls) << step.row;
        }
    }

    TEST_F(ElementIdBinding, AKeyedIdOfALinkedPieceLandsOnTheLinkedNode)
    {
        Signal<int64_t> row = Signal<int64_t>::create(4);
        NodeId inner {};
        NodeId outer = Decorated(make_piece([&](NodeId parent) {
            NodeId top = leaf(parent, "zub.container");
            inner = leaf(root(), "zub.text_field");
            tree->link_nodes(top, inner);
            return top;
        }))
                           .keyed_id(section_ids.declaration(), row)
                           .build(root());
        EXPECT_EQ(tree->element_id(inner), std::optional<std::string>("chart_section:4"));
        EXPECT_NE(tree->element_id(outer), std::optional<std::string>("chart_section:4"));
    }

    TEST_F(ElementIdBinding, AKeyedIdDroppedUnbuiltReadsNothing)
    {
        Signal<std::string> series = Signal<std::string>::create("North");
        int made = 0;
        {
            Decorated unused = Decorated(leaf_piece("zub.label")).keyed_id([&made, series] {
                ++made;
                return ElementKey::keyed(legend_ids.declaration(), series.get());
            });
        }
        series.set("West");
        zub::reactive::drain_effects();
        EXPECT_EQ(made, 0);
    }

}
}
