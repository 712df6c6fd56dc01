#include <zub/core/tree/piece_ops.hpp>

#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/testing/fresh_thread.hpp>

using namespace zub::core;

namespace {

using zub::testing::on_fresh_thread;

NodeId make_node(std::string_view kind)
{
    return with_tree([&](NativeTree& t) {
        return t.create_node(NewNode { kind, nullptr, nullptr, {}, {}, false, false });
    });
}

PieceOp op(std::vector<std::string>& log, std::string name)
{
    return std::make_shared<const std::function<void(NodeId, const std::string&, PieceReply)>>(
        [&log, name](NodeId, const std::string& argument, PieceReply reply) {
            log.push_back(name + ":" + argument);
            reply("done");
        });
}

TEST(PieceOps, InvokedByTheNodesKindAndReplacedByALaterRegistration)
{
    on_fresh_thread([] {
        install_tree(make_headless_tree(100, 100));
        NodeId canvas = make_node("zub.canvas");
        NodeId label = make_node("zub.label");
        std::vector<std::string> log;
        register_piece_op("zub.canvas", "zub.webview.eval", op(log, "first"));
        register_piece_op("zub.canvas", "zub.webview.eval", op(log, "second"));

        std::vector<std::string> replies;
        EXPECT_TRUE(invoke_piece_op(
            canvas, "zub.webview.eval", "1+1", [&](PieceOutcome r) { replies.push_back(r.text); }));
        EXPECT_EQ(log, (std::vector<std::string> { "second:1+1" }));
        EXPECT_EQ(replies, (std::vector<std::string> { "done" }));

        auto witness = std::make_shared<int>(0);
        std::weak_ptr<int> alive = witness;
        bool called = false;
        EXPECT_FALSE(invoke_piece_op(label, "zub.webview.eval", "x",
            [&called, w = std::move(witness)](PieceOutcome) { called = true; }));
        EXPECT_FALSE(called);
        EXPECT_TRUE(alive.expired()) << "the reply is dropped uncalled";

        with_tree([&](NativeTree& t) { t.remove_node(canvas); });
        EXPECT_FALSE(invoke_piece_op(canvas, "zub.webview.eval", "x", [](PieceOutcome) {}));
        install_tree(nullptr);
    });
}

TEST(LayoutCollectors, FlaggedIndices)
{
    const std::vector<uint8_t> flags { 0, 1, 1, 0, 1 };
    EXPECT_EQ(flagged_indices(flags, 2, 5), (std::vector<size_t> { 2, 4 }));
    EXPECT_EQ(flagged_indices(flags, 0, 0), (std::vector<size_t> {}));
    EXPECT_EQ(flagged_indices(flags, 0, 2), (std::vector<size_t> { 1 }));
    EXPECT_THROW(flagged_indices(flags, 3, 6), zub::Panic);
}

// Children with the traits a test gives them, by slot index.
struct TraitsHost final : LayoutHost {
    std::vector<LayoutTraits> traits;
    Size measure_child(NodeId, const SizeProposal&) override { return {}; }
    void place_child(NodeId, const Rect&) override { }
    void place_child_unmirrored(NodeId, const Rect&) override { }
    LayoutTraits child_traits(NodeId child) override { return traits.at(child.index); }
    std::vector<NodeId> child_children(NodeId) override { return {}; }
    Size measure_own_native(const SizeProposal&) override { return {}; }
    std::optional<double> child_baseline(NodeId, double, double) override { return std::nullopt; }
    void set_content_size(double, double) override { }
    double scrollbar_thickness(bool) override { return 0; }
    void report_overflow(double) override { }
};

TEST(LayoutCollectors, ChildWeights)
{
    auto stretching = [](double weight) {
        LayoutTraits traits;
        traits.expand_width = true;
        traits.weight = weight;
        return traits;
    };
    auto spacer = [](double weight) {
        LayoutTraits traits;
        traits.expand_width = true;
        traits.is_spacer = true;
        traits.weight = weight;
        return traits;
    };
    auto fixed = [](double weight) {
        LayoutTraits traits;
        traits.weight = weight;
        return traits;
    };
    struct Case {
        const char* name;
        std::vector<LayoutTraits> traits;
        std::vector<double> expected;
    } cases[] = {
        { "weights above 0 stay, 0 and NaN count 1",
            { stretching(2.0), stretching(0.0), stretching(std::nan("")) }, { 2.0, 1.0, 1.0 } },
        { "a negative weight counts 1", { stretching(-3.0), stretching(0.5) }, { 1.0, 0.5 } },
        { "a child that does not stretch weighs 0", { fixed(4.0), fixed(0.0), stretching(3.0) },
            { 0.0, 0.0, 3.0 } },
        { "a stretching spacer weighs 0", { spacer(2.0), stretching(1.0) }, { 0.0, 1.0 } },
        { "no children", {}, {} },
    };
    for (const Case& c : cases) {
        TraitsHost host;
        host.traits = c.traits;
        std::vector<NodeId> children;
        for (uint32_t i = 0; i < c.traits.size(); ++i)
            children.push_back({ i, 1 });
        EXPECT_EQ(child_weights(host, children), c.expected) << c.name;
    }
}

// Children whose height depends on the proposed width.
struct WidthHost final : LayoutHost {
    std::vector<SizeProposal> proposals;
    Size measure_child(NodeId child, const SizeProposal& p) override
    {
        proposals.push_back(p);
        double w = p.width.value_or(50);
        return { w * 2 + child.index, 1000 / w + child.index };
    }
    void place_child(NodeId, const Rect&) override { }
    void place_child_unmirrored(NodeId, const Rect&) override { }
    LayoutTraits child_traits(NodeId) override { return {}; }
    std::vector<NodeId> child_children(NodeId) override { return {}; }
    Size measure_own_native(const SizeProposal&) override { return {}; }
    std::optional<double> child_baseline(NodeId, double, double) override { return std::nullopt; }
    void set_content_size(double, double) override { }
    double scrollbar_thickness(bool) override { return 0; }
    void report_overflow(double) override { }
};

TEST(LayoutCollectors, MeasureChildrenAtWidthKeepsTheWidth)
{
    WidthHost host;
    std::vector<NodeId> children { { 0, 1 }, { 1, 1 } };
    auto sizes = measure_children_at_width(host, children, 120);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], (Size { 120, 1000.0 / 120 }));
    EXPECT_EQ(sizes[1], (Size { 120, 1000.0 / 120 + 1 }));
    EXPECT_FALSE(host.proposals[0].height);

    auto natural = measure_children(host, children);
    EXPECT_EQ(natural[1], (Size { 101, 21 }));
    auto ranged = measure_children_at(host, children, 1, 2, { { 10, 10 }, { 20, 30 } });
    ASSERT_EQ(ranged.size(), 1u);
    EXPECT_EQ(host.proposals.back().width, 20);
    EXPECT_EQ(host.proposals.back().height, 30);
}

}
