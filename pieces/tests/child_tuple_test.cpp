#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <zub/pieces/child_tuple.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/form.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/spec/node_props.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing::child_tuple_test {
namespace {

    class ChildTuples : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_create_props = [this](zub::core::HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* divider = props.get<zub::spec::DividerProps>())
                    dividers[widget.node_key] = *divider;
            };
        }
        std::vector<std::string> kinds(NodeId parent)
        {
            std::vector<std::string> out;
            for (NodeId child : tree->node(parent)->children)
                out.emplace_back(tree->kind(child).value_or(""));
            return out;
        }
        NodeId container() { return column().build(root()); }
        std::map<uint64_t, zub::spec::DividerProps> dividers;
    };

    // A piece that notes its build (or fails it) and its release in a shared log.
    struct Noted final : Piece {
        std::string name;
        std::shared_ptr<std::vector<std::string>> log;
        bool fails { false };
        Noted(std::string n, std::shared_ptr<std::vector<std::string>> l, bool f = false)
            : name(std::move(n))
            , log(std::move(l))
            , fails(f)
        {
        }
        Noted(Noted&& other) noexcept = default;
        ~Noted() override
        {
            if (log)
                log->push_back(name + " released");
        }
        NodeId build(NodeId parent) override
        {
            if (fails)
                throw std::runtime_error(name + " failed");
            log->push_back(name + " built");
            return zub::core::append_new_layout_node(
                parent, std::make_shared<zub::core::PlainContainerLayout>());
        }
    };

    TEST_F(ChildTuples, ElementsOfEveryKindMountInTupleOrderUnderTheParent)
    {
        NodeId parent = container();
        child_tuple(Decorated(Label("Name")).padding(4.0), FormRow("First", boxed(Label("a"))),
            FormRow("Second", boxed(Label("b"))), Decorated(Button("Save")).flex())
            .mount(parent);
        ASSERT_EQ(tree->child_count(parent), 4u);
        std::vector<std::string> shown = kinds(parent);
        EXPECT_EQ(shown[0], "zub.layout") << "the decorated label's padding";
        EXPECT_EQ(tree->kind(tree->node(tree->node(parent)->children[0])->children.at(0)), "zub.label");
        EXPECT_EQ(tree->kind(tree->node(tree->node(parent)->children[3])->children.at(0)), "zub.button");

        NodeId eleven = container();
        child_tuple(Label("1"), Label("2"), Label("3"), Label("4"), Label("5"), Label("6"), Label("7"),
            Label("8"), Label("9"), Label("10"), Label("11"))
            .mount(eleven);
        ASSERT_EQ(tree->child_count(eleven), 11u) << "one node per element of one type";
        for (size_t i = 0; i < 11; ++i)
            EXPECT_EQ(tree->piece_props(tree->node(eleven)->children[i])->text, std::to_string(i + 1));

        NodeId mixed = container();
        child_tuple(divider(), divider(true), spacer(), std::optional<BoxedPiece>(), boxed(Label("boxed")))
            .mount(mixed);
        EXPECT_EQ(kinds(mixed),
            (std::vector<std::string> {
                "zub.divider", "zub.divider", "zub.layout", "zub.layout", "zub.label" }));
        const auto& children = tree->node(mixed)->children;
        EXPECT_EQ(dividers[children[0].key()].orientation, 0) << "the divider's flag passes through";
        EXPECT_EQ(dividers[children[1].key()].orientation, 1);
        EXPECT_EQ(tree->child_count(children[2]), 0u) << "a spacer is a bare layout node";
        EXPECT_EQ(tree->child_count(children[3]), 0u)
            << "an absent optional element leaves an empty layout node";
    }

    TEST_F(ChildTuples, AFailingElementReleasesTheLaterOnesLastFirstAndKeepsTheEarlierOnes)
    {
        auto log = std::make_shared<std::vector<std::string>>();
        NodeId parent = container();
        {
            auto tuple = child_tuple(
                Noted("1", log), Noted("2", log), Noted("3", log, true), Noted("4", log), Noted("5", log));
            log->clear(); // the moves into the tuple
            EXPECT_THROW(std::move(tuple).mount(parent), std::runtime_error);
            EXPECT_EQ(*log,
                (std::vector<std::string> {
                    "1 built", "1 released", "2 built", "2 released", "5 released", "4 released" }))
                << "the unbuilt elements go last first as the failure leaves";
        }
        EXPECT_EQ(log->back(), "3 released") << "the failed element goes with what holds it";
        EXPECT_EQ(tree->child_count(parent), 2u) << "the first two stay";
    }

}
}
