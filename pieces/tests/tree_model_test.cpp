#include <zub/pieces/tree_model.hpp>
#include <zub/reactive/drain.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    struct Node {
        std::string id;
        std::optional<std::string> parent;
        bool locked { false };
    };

    using Model = TreeModel<Node, std::string>;

    class TreeModelTest : public PieceTest {
    protected:
        std::vector<Node> nodes;
        std::shared_ptr<Model> model
            = std::make_shared<Model>(std::make_shared<Model::Items>([this] { return nodes; }),
                std::make_shared<Model::IdOf>([](const Node& node) { return node.id; }),
                std::make_shared<Model::ParentOf>([](const Node& node) { return node.parent; }));

        TreeRows<Node, std::string> rows()
        {
            return TreeRows<Node, std::string> { model,
                reactive::Signal<std::unordered_set<uint64_t>>::create({}) };
        }
        static uint64_t k(const char* id) { return row_key(id); }
        std::vector<std::string> roots()
        {
            std::vector<std::string> out;
            for (uint64_t i = 0; i < model->child_count(std::nullopt); ++i)
                out.push_back(model->id_of(model->child_at(std::nullopt, i)).value_or("?"));
            return out;
        }
        // The visible rows as "id/depth".
        std::vector<std::string> shown(const TreeRows<Node, std::string>& tree)
        {
            std::vector<std::string> out;
            for (const VisibleRow& row : tree.visible_rows())
                out.push_back(model->id_of(row.key).value_or("?") + "/" + std::to_string(row.depth));
            return out;
        }
    };

    TEST_F(TreeModelTest, RowsNamingTheirParentsBecomeATreeInTheirOwnOrder)
    {
        EXPECT_TRUE(model->rebuild().empty());
        EXPECT_EQ(model->child_count(std::nullopt), 0u);
        EXPECT_EQ(model->child_at(std::nullopt, 0), 0u);
        EXPECT_EQ(model->parent_of(k("a")), ParentAnswer {});
        EXPECT_FALSE(model->id_of(k("a")));

        nodes = { { "b1", "b" }, { "a", {} }, { "b", "a" }, { "c", "nobody" } };
        TreeSnapshot snapshot = model->rebuild();
        EXPECT_EQ(snapshot,
            (TreeSnapshot { { k("b1"), k("b") }, { k("a"), std::nullopt }, { k("b"), k("a") },
                { k("c"), std::nullopt } }));
        EXPECT_EQ(roots(), (std::vector<std::string> { "a", "c" })) << "an unknown parent makes a root";
        EXPECT_EQ(model->parent_of(k("b")), (ParentAnswer { ParentAnswer::Kind::Parent, k("a") }));
        EXPECT_EQ(model->parent_of(k("c")), (ParentAnswer { ParentAnswer::Kind::Root, 0 }));
        EXPECT_EQ(model->child_count(k("b")), 1u) << "a child listed before its parent is placed under it";
        EXPECT_EQ(model->child_at(k("b"), 1), 0u);
        EXPECT_EQ(model->child_count(k("b1")), 0u);
        EXPECT_NE(row_key(int32_t(1)), row_key("1"));
    }

    TEST_F(TreeModelTest, DuplicatedAndCyclicIdsAppearOncePerRowAndEndEveryWalk)
    {
        // "x" is a root and, a second time, a child of its own child "y"; "p" and "q" are each
        // other's parent; "s" names itself.
        nodes = { { "x", {} }, { "y", "x" }, { "x", "y" }, { "p", "q" }, { "q", "p" }, { "s", "s" },
            { "z", {} } };
        model->rebuild();
        EXPECT_EQ(model->order().size(), 7u) << "one key per row";
        EXPECT_EQ(model->child_count(k("y")), 1u);
        EXPECT_EQ(model->parent_of(k("x")), (ParentAnswer { ParentAnswer::Kind::Parent, k("y") }))
            << "the later row";
        EXPECT_EQ(model->parent_of(k("s")), (ParentAnswer { ParentAnswer::Kind::Parent, k("s") }));
        EXPECT_EQ(roots(), (std::vector<std::string> { "x", "z" }))
            << "x's first row is a root; the cycles are none";

        auto tree = rows();
        tree.expanded.set({ k("x"), k("y"), k("p"), k("q"), k("s") });
        // x's second row, under y, is listed but not entered again: it is on its own path.
        EXPECT_EQ(shown(tree), (std::vector<std::string> { "x/0", "y/1", "x/2", "z/0" }));
        nodes.push_back({ "x", "z" });
        tree.expanded.update([](std::unordered_set<uint64_t>& keys) { keys.insert(k("z")); });
        EXPECT_EQ(
            shown(tree), (std::vector<std::string> { "x/0", "y/1", "x/2", "z/0", "x/1", "y/2", "x/3" }));
        EXPECT_EQ(model->ancestors_of(k("p")), (std::vector<uint64_t> { k("q") }))
            << "the climb stops where it closes";
        EXPECT_TRUE(model->ancestors_of(k("s")).empty());
    }

    TEST_F(TreeModelTest, ExpansionShowsDescendantsAndRevealOpensTheAncestors)
    {
        nodes = { { "A", {} }, { "A1", "A" }, { "A1a", "A1" }, { "A2", "A" }, { "B", {} } };
        auto tree = rows();
        std::vector<std::string> calls;
        tree.on_expand = [&](const std::string& id, bool open) { calls.push_back(id + (open ? "+" : "-")); };
        EXPECT_EQ(shown(tree), (std::vector<std::string> { "A/0", "B/0" }));
        tree.set_expanded(k("A"), true);
        EXPECT_EQ(shown(tree), (std::vector<std::string> { "A/0", "A1/1", "A2/1", "B/0" }));
        tree.set_expanded(k("A1"), true);
        EXPECT_EQ(shown(tree), (std::vector<std::string> { "A/0", "A1/1", "A1a/2", "A2/1", "B/0" }));
        tree.set_expanded(k("A"), false);
        EXPECT_EQ(shown(tree), (std::vector<std::string> { "A/0", "B/0" }))
            << "a collapsed row hides its open descendants";
        tree.set_expanded(k("A"), false);
        tree.set_expanded(k("gone"), true);
        EXPECT_EQ(calls, (std::vector<std::string> { "A+", "A1+", "A-" }))
            << "no call for the state it has, none for a gone key";

        tree.expanded.set({});
        EXPECT_EQ(tree.reveal(k("A1a")), (std::vector<uint64_t> { k("A"), k("A1") })) << "outermost first";
        EXPECT_EQ(shown(tree), (std::vector<std::string> { "A/0", "A1/1", "A1a/2", "A2/1", "B/0" }));
        EXPECT_TRUE(tree.reveal(k("B")).empty());
    }

    TEST_F(TreeModelTest, MovesIntoLockedFoldersOrTheirOwnSubtreeAreRefused)
    {
        nodes = { { "docs", {} }, { "a", "docs" }, { "sub", "docs" }, { "deep", "sub" },
            { "vault", {}, true }, { "secret", "vault" }, { "leaf", {} } };
        auto tree = rows();
        tree.model->rebuild();
        tree.move_guard
            = [this](const std::string&, const std::optional<std::string>& into, std::optional<uint64_t>) {
                  for (const Node& node : nodes)
                      if (into && node.id == *into && node.locked)
                          return true;
                  return false;
              };
        struct Case {
            const char* name;
            const char* row;
            std::optional<uint64_t> target;
            bool denied;
        };
        for (const Case& c : {
                 Case { "into another folder", "a", k("sub"), false },
                 Case { "to the root level", "deep", std::nullopt, false },
                 Case { "into a locked folder", "a", k("vault"), true },
                 Case { "onto itself", "sub", k("sub"), true },
                 Case { "into its own subtree", "docs", k("sub"), true },
                 Case { "onto a row without children", "a", k("leaf"), true },
                 Case { "a row the model does not hold", "ghost", k("docs"), true },
             }) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(tree.move_denied(k(c.row), c.target, std::nullopt), c.denied);
        }
        tree.movable = false;
        EXPECT_TRUE(tree.move_denied(k("a"), k("sub"), std::nullopt))
            << "a tree that does not move refuses all";
    }

    TEST_F(TreeModelTest, SectionHeadersAreRootsWithChildrenWhenTheTreeHasSections)
    {
        nodes = { { "g", {} }, { "g1", "g" }, { "solo", {} } };
        auto tree = rows();
        tree.model->rebuild();
        EXPECT_FALSE(tree.is_section_header(k("g"))) << "no sections";
        tree.sections = true;
        EXPECT_TRUE(tree.is_section_header(k("g")));
        EXPECT_FALSE(tree.is_section_header(k("solo")));
        EXPECT_FALSE(tree.is_section_header(k("g1")));
        EXPECT_FALSE(tree.is_section_header(k("absent")));
    }

    TEST_F(TreeModelTest, ARowCellsSignalsFollowTheKeyItShows)
    {
        nodes = { { "a", {} }, { "b", "a" } };
        model->rebuild();
        EXPECT_FALSE(model->row_signals(k("none")));
        auto signals = model->row_signals(k("a"));
        ASSERT_TRUE(signals);
        EXPECT_EQ(signals->second.get_untracked(), "a");
        model->update_row(*signals, k("b"));
        EXPECT_EQ(signals->second.get_untracked(), "b");
        EXPECT_EQ(signals->first.get_untracked().parent, std::optional<std::string>("a"));
    }

}
}
