#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    using Marks = HeadlessToolkit::KeyMarks;

    class KeyInputTest : public TreeTest {
    protected:
        NodeId child(NodeId parent)
        {
            NodeId n = make("zub.container", true);
            tree->append_child(parent, n);
            return n;
        }
        std::optional<Marks> marks(NodeId node)
        {
            auto found = toolkit->key_marks.find(node.key());
            if (found == toolkit->key_marks.end())
                return std::nullopt;
            return found->second;
        }
    };

    TEST_F(KeyInputTest, TheToolkitLearnsEachChangeOfANodesMarks)
    {
        NodeId node = child(tree->root());
        struct Step {
            const char* name;
            void (NativeTree::*act)(NodeId);
            Marks want;
            size_t calls; // set_node_key_marks calls so far
        };
        const Step steps[] = {
            { "text input alone takes no text", &NativeTree::register_text_input, { false, false }, 1 },
            { "key input", &NativeTree::register_key_input, { true, true }, 2 },
            { "registering again sends nothing", &NativeTree::register_key_input, { true, true }, 2 },
            { "text input again sends nothing", &NativeTree::register_text_input, { true, true }, 2 },
        };
        for (const Step& step : steps) {
            (tree->*step.act)(node);
            EXPECT_EQ(marks(node), std::optional<Marks>(step.want)) << step.name;
            EXPECT_EQ(toolkit->count("set_node_key_marks"), step.calls) << step.name;
        }
        EXPECT_TRUE(tree->has_key_handler(node));
        EXPECT_TRUE(tree->takes_text_input(node));
    }

    TEST_F(KeyInputTest, KeyInputWithoutTextAndTheQueries)
    {
        NodeId keys = child(tree->root());
        NodeId text_only = child(tree->root());
        tree->register_key_input(keys);
        tree->register_text_input(text_only);
        EXPECT_EQ(marks(keys), std::optional<Marks>(Marks { true, false }));
        EXPECT_TRUE(tree->has_key_handler(keys));
        EXPECT_FALSE(tree->takes_text_input(keys));
        EXPECT_FALSE(tree->has_key_handler(text_only));
        EXPECT_FALSE(tree->takes_text_input(text_only)) << "text input needs a key handler too";
    }

    TEST_F(KeyInputTest, RemovingANodeClearsItsMarksAndTheToolkitsCopy)
    {
        NodeId outer = child(tree->root());
        NodeId inner = child(outer);
        NodeId plain = child(tree->root());
        tree->register_key_input(outer);
        tree->register_key_input(inner);
        tree->register_text_input(inner);
        size_t before = toolkit->count("set_node_key_marks");
        tree->remove_subtree(outer);
        EXPECT_EQ(marks(outer), std::optional<Marks>(Marks { false, false }));
        EXPECT_EQ(marks(inner), std::optional<Marks>(Marks { false, false }));
        EXPECT_EQ(toolkit->count("set_node_key_marks"), before + 2);
        EXPECT_FALSE(tree->has_key_handler(inner));
        EXPECT_EQ(tree->side_entries(inner), 0u);

        tree->remove_subtree(plain);
        EXPECT_EQ(toolkit->count("set_node_key_marks"), before + 2) << "an unmarked node sends nothing";
        tree->register_key_input(outer);
        EXPECT_EQ(toolkit->count("set_node_key_marks"), before + 2) << "a removed node cannot be marked";
    }

}
}
