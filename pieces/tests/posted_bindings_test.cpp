#include <memory>
#include <vector>

#include <zub/core/lists/list_access.hpp>
#include <zub/core/lists/list_nodes.hpp>
#include <zub/pieces/posted_bindings.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/panics.hpp>
#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Signal;

    // A mounted list of five rows keyed 100 + row; the selections it receives, as display
    // positions.
    class PostedBindings : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            Jobs::install();
            Jobs::main().clear();
            list = leaf(root(), "zub.list");
            zub::core::ListSpec spec;
            spec.row_count = [] { return uint64_t(5); };
            spec.row_key = [](uint64_t row) { return 100 + row; };
            tree->mount_list(list, std::move(spec));
            toolkit->on_update = [this](HeadlessWidget&, const PropsValue& props) {
                if (const auto* update = props.get<zub::core::ListUpdate>())
                    if (update->tag == zub::core::ListUpdate::Tag::Select)
                        selections.push_back(update->positions);
            };
        }
        void TearDown() override
        {
            Jobs::main().clear();
            PieceTest::TearDown();
        }
        NodeId list;
        std::vector<std::vector<uint64_t>> selections;
    };

    TEST_F(PostedBindings, SelectedKeysPostOneJobPerChangeAndTheListEndsOnTheLast)
    {
        Signal<std::vector<uint64_t>> keys = Signal<std::vector<uint64_t>>::create({});
        bind_list_selection(list, [keys] { return keys.get(); });
        EXPECT_TRUE(selections.empty()) << "nothing reaches the list inside the drain";
        ASSERT_EQ(Jobs::main().size(), 1u) << "the first run posts even an empty selection";
        Jobs::run(Jobs::main());
        EXPECT_EQ(selections, (std::vector<std::vector<uint64_t>> { {} }));

        selections.clear();
        keys.set({ 101, 103 });
        zub::reactive::drain_effects();
        keys.set({ 104, 999 }); // 999 is no row's key
        zub::reactive::drain_effects();
        EXPECT_EQ(Jobs::main().size(), 2u) << "two selections in one turn, two jobs";
        EXPECT_TRUE(selections.empty());
        Jobs::run(Jobs::main());
        EXPECT_EQ(selections, (std::vector<std::vector<uint64_t>> { { 1, 3 }, { 4 } }))
            << "the list ends on the second";

        struct Write {
            const char* name;
            std::vector<uint64_t> keys;
            size_t posted;
        } writes[] = {
            { "the same keys", { 104, 999 }, 0 },
            { "re-ordered keys are a change", { 999, 104 }, 1 },
            { "one key fewer", { 104 }, 1 },
            { "the same again", { 104 }, 0 },
        };
        for (const Write& write : writes) {
            keys.set(write.keys);
            zub::reactive::drain_effects();
            EXPECT_EQ(Jobs::main().size(), write.posted) << write.name;
            Jobs::run(Jobs::main());
        }
    }

    TEST_F(PostedBindings, AJobForARemovedListDoesNothing)
    {
        Signal<std::vector<uint64_t>> keys = Signal<std::vector<uint64_t>>::create({ 102 });
        bind_list_selection(list, [keys] { return keys.get(); });
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, list);
        NodeId other = leaf(root(), "zub.list"); // may take the removed node's slot
        zub::core::ListSpec spec;
        spec.row_count = [] { return uint64_t(5); };
        spec.row_key = [](uint64_t row) { return 100 + row; };
        tree->mount_list(other, std::move(spec));
        Jobs::run(Jobs::main());
        EXPECT_TRUE(selections.empty());
    }

    TEST_F(PostedBindings, FocusPostsOnlyWhatTheNativeSideDoesNotAlreadyHave)
    {
        struct Step {
            bool wanted;
            bool native_focus; // what the focus cell says before the write
            int posted;
        };
        struct Case {
            const char* name;
            bool at_build;
            int posted_at_build;
            std::vector<Step> steps;
        } cases[] = {
            { "false at build posts nothing", false, 0, { { true, false, 1 }, { false, true, 1 } } },
            { "true at build posts a focus job", true, 1, {} },
            { "true while focused posts nothing", false, 0, { { true, true, 0 } } },
            { "the user already moved the focus away", true, 1, { { false, false, 0 } } },
            { "true, false, true", false, 0, { { true, false, 1 }, { false, true, 1 }, { true, false, 1 } } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NodeId node = leaf(root(), "zub.text_field");
            Signal<bool> wanted = Signal<bool>::create(c.at_build);
            auto focused = std::make_shared<bool>(false);
            bind_focus(
                node, [wanted] { return wanted.get(); }, focused);
            EXPECT_EQ(Jobs::main().size(), size_t(c.posted_at_build));
            toolkit->clear_calls();
            Jobs::run(Jobs::main());
            EXPECT_EQ(toolkit->count("focus_widget"), size_t(c.posted_at_build));
            for (const Step& step : c.steps) {
                *focused = step.native_focus;
                wanted.set(step.wanted);
                zub::reactive::drain_effects();
                EXPECT_EQ(Jobs::main().size(), size_t(step.posted));
                toolkit->clear_calls();
                Jobs::run(Jobs::main());
                EXPECT_EQ(toolkit->count("focus_widget"), size_t(step.posted));
            }
        }
    }

}
}
