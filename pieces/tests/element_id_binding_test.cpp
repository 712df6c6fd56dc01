#include <algorithm>
#include <string>
#include <vector>

#include <zub/pieces/element_id_binding.hpp>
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

    TEST_F(ElementIdBinding, TheReactiveHookBindsTheBuiltNodeUntilItsScopeIsDisposed)
    {
        Signal<std::string> series = Signal<std::string>::create_in("North", zub::reactive::root_scope());
        auto mapping = std::make_shared<const std::function<std::string(const std::string&)>>(
            [](const std::string& text) { return keyed_element_id("chart_legend", text); });
        NodeId built {};
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(page, [&] {
            Decorated(leaf_piece("zub.label", &built))
                .hook(reactive_element_id_hook(series, mapping))
                .build(root());
        });
        EXPECT_EQ(tree->element_id(built), std::optional<std::string>("chart_legend:North"))
            << "set before the hook returns";
        series.set("South West");
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->element_id(built), std::optional<std::string>("chart_legend:South%20West"));

        zub::reactive::Scope::dispose(page);
        series.set("East");
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->element_id(built), std::optional<std::string>("chart_legend:South%20West"))
            << "a disposed scope ends the binding";

        // A hook dropped unrun binds nothing and keeps no reference to the signal's reads.
        int mapped = 0;
        {
            Hook unused = reactive_element_id_hook(series,
                std::make_shared<const std::function<std::string(const std::string&)>>(
                    [&mapped](const std::string& text) {
                        ++mapped;
                        return text;
                    }));
        }
        series.set("West");
        zub::reactive::drain_effects();
        EXPECT_EQ(mapped, 0);
    }

}
}
