#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <zub/core/input/gesture.hpp>
#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/pieces/child_tuple.hpp>
#include <zub/pieces/modifiers.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing::decorated_build_test {
namespace {

    using zub::core::LayoutTraits;
    using zub::core::Size;
    using zub::core::SizeProposal;
    using Log = std::vector<std::string>;

    // Writes "<name> released" when the last holder lets it go (a moved-from token writes nothing).
    class Token {
    public:
        Token(std::shared_ptr<Log> log, std::string name)
            : m_log(std::move(log))
            , m_name(std::move(name))
        {
        }
        Token(Token&& other) noexcept
            : m_log(std::move(other.m_log))
            , m_name(std::move(other.m_name))
        {
        }
        // std::function wants copyable callables; a copy would release twice, which the tests see.
        Token(const Token& other)
            : m_log(other.m_log)
            , m_name(other.m_name + " (copy)")
        {
        }
        Token& operator=(Token&&) = delete;
        ~Token()
        {
            if (m_log)
                m_log->push_back(m_name + " released");
        }
        void note(const std::string& what) const { m_log->push_back(m_name + " " + what); }

    private:
        std::shared_ptr<Log> m_log;
        std::string m_name;
    };

    using zub::core::GestureKind;

    // A container with a widget of its own: gesture lookups do not climb past it unless a link
    // says so.
    NodeId widget_node(NodeId parent)
    {
        zub::core::NewNode node;
        node.kind = "zub.container";
        node.layout = std::make_shared<zub::core::PlainContainerLayout>();
        node.create_native = true;
        return zub::core::append_new_node(parent, std::move(node));
    }

    // A modifier that creates a node of its own, or (in place) builds under the same parent; it can
    // fail before it builds anything or drop the piece it wraps unbuilt.
    class Probe final : public Modifier {
    public:
        enum class Mode { OwnNode, InPlace, Throws, DropsInner };
        Probe(Token token, Mode mode, std::vector<NodeId>* nodes = nullptr)
            : m_token(std::move(token))
            , m_mode(mode)
            , m_nodes(nodes)
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            switch (m_mode) {
            case Mode::Throws:
                throw std::runtime_error("modifier failed");
            case Mode::DropsInner: {
                inner.reset();
                NodeId node = zub::core::append_new_layout_node(
                    parent, std::make_shared<zub::core::PlainContainerLayout>());
                m_token.note("node");
                return node;
            }
            case Mode::InPlace: {
                NodeId node = build_piece(std::move(inner), parent);
                m_token.note("done");
                return node;
            }
            case Mode::OwnNode:
                break;
            }
            NodeId node = widget_node(parent);
            if (m_nodes)
                m_nodes->push_back(node);
            m_token.note("node");
            build_piece(std::move(inner), node);
            m_token.note("done");
            return node;
        }

    private:
        Token m_token;
        Mode m_mode;
        std::vector<NodeId>* m_nodes;
    };

    class DecoratedBuild : public PieceTest {
    protected:
        std::shared_ptr<Log> log = std::make_shared<Log>();
        Token token(const std::string& name) { return Token(log, name); }
        ModifierBox probe(const std::string& name, Probe::Mode mode = Probe::Mode::OwnNode)
        {
            return std::make_unique<Probe>(token(name), mode, &wrapper_nodes);
        }
        // A leaf piece that notes its node; it fails instead when asked to.
        BoxedPiece inner(const std::string& name, NodeId* built = nullptr, bool fails = false)
        {
            return make_piece([this, t = token(name), built, fails](NodeId parent) {
                if (fails)
                    throw std::runtime_error("inner failed");
                NodeId id = leaf(parent, "zub.label");
                if (built)
                    *built = id;
                t.note("node");
                return id;
            });
        }
        Hook noting(const std::string& name, std::vector<NodeId>* seen = nullptr, bool fails = false)
        {
            return [this, t = token(name), seen, fails](NodeId id) {
                t.note("called");
                if (seen)
                    seen->push_back(id);
                if (fails)
                    throw std::runtime_error("callback failed");
            };
        }
        // Whether taps at `from` reach `to` (registered for taps here).
        bool reaches(NodeId from, NodeId to)
        {
            tree->enable_gesture(to, GestureKind::Tap);
            return tree->gesture_target(from, GestureKind::Tap) == to;
        }
        bool reaches_nothing(NodeId from) { return !tree->gesture_target(from, GestureKind::Tap); }
        std::vector<NodeId> wrapper_nodes;
    };

    TEST_F(DecoratedBuild, WrappersFoldFirstPushedInnermostAndEachListRunsInItsPlace)
    {
        NodeId leaf_id;
        std::vector<NodeId> hook_ids, built_ids;
        NodeId outer = Decorated(inner("inner", &leaf_id))
                           .push_wrapper(probe("A"))
                           .push_wrapper(probe("B"))
                           .push_wrapper(probe("C"))
                           .hook(noting("hook 1", &hook_ids))
                           .hook(noting("hook 2", &hook_ids))
                           .on_built(noting("on-built", &built_ids))
                           .build(root());
        EXPECT_EQ(*log,
            (Log { "C node", "B node", "A node", "inner node", "inner released", "hook 1 called",
                "hook 1 released", "hook 2 called", "hook 2 released", "A done", "A released", "B done",
                "B released", "C done", "C released", "on-built called", "on-built released" }));
        ASSERT_EQ(wrapper_nodes.size(), 3u);
        EXPECT_EQ(outer, wrapper_nodes[0]) << "C is built under the parent";
        EXPECT_EQ(tree->parent(outer), root());
        EXPECT_EQ(tree->parent(wrapper_nodes[1]), wrapper_nodes[0]);
        EXPECT_EQ(tree->parent(wrapper_nodes[2]), wrapper_nodes[1]);
        EXPECT_EQ(tree->parent(leaf_id), wrapper_nodes[2]);
        EXPECT_EQ(hook_ids, (std::vector<NodeId> { leaf_id, leaf_id }));
        EXPECT_EQ(built_ids, (std::vector<NodeId> { outer }));
        EXPECT_TRUE(reaches(leaf_id, outer)) << "one link, inner to outermost";
        EXPECT_TRUE(reaches_nothing(wrapper_nodes[1]));
        EXPECT_TRUE(reaches_nothing(wrapper_nodes[2]));
    }

    TEST_F(DecoratedBuild, WithoutWrappersNothingIsLinkedAndBothListsSeeTheInnerNode)
    {
        NodeId leaf_id;
        std::vector<NodeId> hook_ids, built_ids;
        NodeId outer = Decorated(inner("inner", &leaf_id))
                           .hook(noting("hook", &hook_ids))
                           .on_built(noting("on-built", &built_ids))
                           .build(root());
        EXPECT_EQ(outer, leaf_id);
        EXPECT_EQ(hook_ids, (std::vector<NodeId> { leaf_id }));
        EXPECT_EQ(built_ids, (std::vector<NodeId> { leaf_id }));
        EXPECT_TRUE(reaches_nothing(leaf_id));
    }

    TEST_F(DecoratedBuild, NestedDecorationChainsOneLinkPerLevelWithWrappers)
    {
        NodeId leaf_id;
        std::vector<NodeId> inner_hook, outer_hook, inner_built, outer_built;
        Decorated nested = Decorated(inner("inner", &leaf_id))
                               .push_wrapper(probe("A"))
                               .hook(noting("inner hook", &inner_hook))
                               .on_built(noting("inner on-built", &inner_built));
        // Decorated(std::move(nested)) would move the builder; boxed, it becomes the inner piece.
        NodeId outer = Decorated(std::move(nested).into_piece())
                           .push_wrapper(probe("B"))
                           .hook(noting("outer hook", &outer_hook))
                           .on_built(noting("outer on-built", &outer_built))
                           .build(root());
        ASSERT_EQ(wrapper_nodes.size(), 2u);
        NodeId b = wrapper_nodes[0], a = wrapper_nodes[1];
        EXPECT_EQ(outer, b);
        EXPECT_EQ(inner_hook, (std::vector<NodeId> { leaf_id }));
        EXPECT_EQ(inner_built, (std::vector<NodeId> { a }));
        EXPECT_EQ(outer_hook, (std::vector<NodeId> { a }))
            << "the outer level's hooks get the inner level's outer node";
        EXPECT_EQ(outer_built, (std::vector<NodeId> { b }));
        EXPECT_TRUE(reaches(leaf_id, b)) << "through two links";
        EXPECT_TRUE(reaches(a, b));
    }

    TEST_F(DecoratedBuild, InPlaceAndDroppingWrappers)
    {
        {
            NodeId leaf_id;
            std::vector<NodeId> built_ids;
            NodeId outer = Decorated(inner("inner", &leaf_id))
                               .push_wrapper(probe("in place", Probe::Mode::InPlace))
                               .on_built(noting("on-built", &built_ids))
                               .build(root());
            EXPECT_EQ(outer, leaf_id);
            EXPECT_EQ(built_ids, (std::vector<NodeId> { leaf_id }));
        }
        log->clear();
        {
            std::vector<NodeId> built_ids;
            NodeId outer = Decorated(inner("dropped"))
                               .push_wrapper(probe("drops", Probe::Mode::DropsInner))
                               .hook(noting("hook"))
                               .on_built(noting("on-built", &built_ids))
                               .build(root());
            EXPECT_EQ(built_ids, (std::vector<NodeId> { outer }))
                << "on-built still runs with the outer node";
            EXPECT_EQ(*log,
                (Log { "dropped released", "hook released", "drops node", "drops released", "on-built called",
                    "on-built released" }))
                << "the dropped box releases its piece, then its hooks unrun";
        }
    }

    TEST_F(DecoratedBuild, ABuilderDroppedUnbuiltReleasesEverythingOnceAndTouchesNoTree)
    {
        uint64_t children = tree->child_count(root());
        {
            Decorated unbuilt = Decorated(inner("inner"))
                                    .push_wrapper(probe("A"))
                                    .wrap(Wrapper([t = token("wrapper function")](BoxedPiece piece) {
                                        t.note("called");
                                        return piece;
                                    }))
                                    .hook(noting("hook"))
                                    .on_built(noting("on-built"));
        }
        EXPECT_EQ(*log,
            (Log { "inner released", "A released", "wrapper function released", "hook released",
                "on-built released" }));
        EXPECT_EQ(tree->child_count(root()), children);
    }

    // Element 2 of a four-element tuple fails at each step in turn.
    TEST_F(DecoratedBuild, AFailingElementReleasesWhatIsLeftOnceAndTheLaterElementsLastFirst)
    {
        enum class Step { WrapperCall, ModifierBuild, InnerBuild, FirstHook, SecondHook, OnBuilt };
        struct Case {
            const char* name;
            Step step;
            // What of element 2 runs before the failure, in order.
            Log ran;
        };
        const Case cases[] = {
            { "wrapper call", Step::WrapperCall, { "E2 wrapper function called" } },
            { "modifier build", Step::ModifierBuild, { "E2 wrapper function called" } },
            { "inner build", Step::InnerBuild, { "E2 wrapper function called", "E2 outer node" } },
            { "first hook", Step::FirstHook,
                { "E2 wrapper function called", "E2 outer node", "E2 inner node", "E2 hook 1 called" } },
            { "second hook", Step::SecondHook,
                { "E2 wrapper function called", "E2 outer node", "E2 inner node", "E2 hook 1 called",
                    "E2 hook 2 called" } },
            { "on-built callback", Step::OnBuilt,
                { "E2 wrapper function called", "E2 outer node", "E2 inner node", "E2 hook 1 called",
                    "E2 hook 2 called", "E2 outer done", "E2 on-built 1 called" } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            log->clear();
            NodeId parent = leaf(root(), "zub.container");
            NodeId e1_inner, e2_inner = NodeId::null();
            auto element = [&](const std::string& name, NodeId* built, bool failing) {
                Step step = failing ? c.step : Step(-1);
                return Decorated(inner(name + " inner", built, step == Step::InnerBuild))
                    .wrap(Wrapper([t = token(name + " wrapper function"), step](BoxedPiece piece) {
                        t.note("called");
                        if (step == Step::WrapperCall)
                            throw std::runtime_error("wrapper failed");
                        return piece;
                    }))
                    .push_wrapper(std::make_unique<Probe>(token(name + " outer"),
                        step == Step::ModifierBuild ? Probe::Mode::Throws : Probe::Mode::OwnNode))
                    .hook(noting(name + " hook 1", nullptr, step == Step::FirstHook))
                    .hook(noting(name + " hook 2", nullptr, step == Step::SecondHook))
                    .on_built(noting(name + " on-built 1", nullptr, step == Step::OnBuilt))
                    .on_built(noting(name + " on-built 2"));
            };
            auto tuple = child_tuple(element("E1", &e1_inner, false), element("E2", &e2_inner, true),
                element("E3", nullptr, false), element("E4", nullptr, false));
            EXPECT_THROW(std::move(tuple).mount(parent), std::runtime_error);

            Log e2_ran, e2_released, order;
            std::map<std::string, int> releases;
            for (const std::string& line : *log) {
                bool released = line.ends_with(" released");
                if (line.starts_with("E2 ") && !released)
                    e2_ran.push_back(line);
                if (released) {
                    ++releases[line];
                    if (!line.starts_with("E1 "))
                        order.push_back(line.substr(0, 2));
                }
                EXPECT_EQ(line.find("(copy)"), std::string::npos) << line;
                if (line.starts_with("E3 ") || line.starts_with("E4 ")) {
                    EXPECT_TRUE(released) << "never run: " << line;
                }
            }
            EXPECT_EQ(e2_ran, c.ran);
            for (const char* element_name : { "E2", "E3", "E4" })
                for (const char* part : { " inner", " wrapper function", " outer", " hook 1", " hook 2",
                         " on-built 1", " on-built 2" })
                    EXPECT_EQ(releases[std::string(element_name) + part + " released"], 1)
                        << element_name << part << " released once";
            // Element 2 lets go of what it holds first, then element 4, then element 3.
            order.erase(std::unique(order.begin(), order.end()), order.end());
            EXPECT_EQ(order, (Log { "E2", "E4", "E3" }));
            // Element 1 was built completely and stays; element 2 links nothing unless it failed
            // after the link, in an on-built callback.
            ASSERT_EQ(tree->child_count(parent),
                c.step == Step::WrapperCall || c.step == Step::ModifierBuild ? 1u : 2u);
            EXPECT_TRUE(reaches(e1_inner, *tree->first_child(parent)));
            if (!e2_inner.is_null()) {
                tree->enable_gesture(tree->node(parent)->children[1], GestureKind::Tap);
                EXPECT_EQ(reaches_nothing(e2_inner), c.step != Step::OnBuilt);
            }
        }
    }

    TEST_F(DecoratedBuild, AnAbsentOptionalChildAddsNoSizeAndNoSpacingToAStack)
    {
        naturals["zub.label"] = Size { 100, 20 };
        auto stack_of = [&](std::optional<BoxedPiece> third) {
            zub::core::StackLayout::Config spec;
            spec.axis = zub::core::StackAxis::Vertical;
            spec.spacing = 8;
            NodeId stack
                = zub::core::append_new_layout_node(root(), std::make_shared<zub::core::StackLayout>(spec));
            mount_children(
                stack, leaf_piece("zub.label"), Decorated(leaf_piece("zub.label")).flex(), std::move(third));
            return stack;
        };
        NodeId absent = stack_of(std::nullopt);
        NodeId present = stack_of(leaf_piece("zub.label"));
        ASSERT_EQ(tree->child_count(absent), 3u);
        NodeId placeholder = tree->node(absent)->children[2];
        EXPECT_EQ(tree->kind(placeholder), "zub.layout");
        EXPECT_EQ(tree->child_count(placeholder), 0u);
        EXPECT_TRUE(tree->node(placeholder)->traits.is_transparent);
        EXPECT_EQ(tree->measure_node(absent, {}), (Size { 100, 48 })) << "two labels and one spacing";
        EXPECT_EQ(tree->measure_node(present, {}), (Size { 100, 76 }));
    }

    TEST_F(DecoratedBuild, FlexCarriesItsWeightAndFillsTheAxesItNames)
    {
        naturals["zub.label"] = Size { 50, 20 };
        struct Case {
            const char* name;
            Flex flex;
            Size measured; // offered 300 × 200
        };
        const Case cases[] = {
            { "horizontal", Flex::along(FlexAxis::Horizontal), { 300, 20 } },
            { "vertical", Flex::along(FlexAxis::Vertical), { 50, 200 } },
            { "both", Flex::along(FlexAxis::Both), { 300, 200 } },
            { "weight 3 horizontal", Flex { 3.0, true, false }, { 300, 20 } },
        };
        for (const Case& c : cases) {
            NodeId node = Decorated(leaf_piece("zub.label")).flex_with(c.flex).build(root());
            EXPECT_EQ(tree->kind(node), "zub.layout") << c.name;
            LayoutTraits traits = tree->node(node)->traits;
            EXPECT_EQ(traits.weight, c.flex.weight) << c.name;
            EXPECT_EQ(traits.expand_width, c.flex.expand_h) << c.name;
            EXPECT_EQ(traits.expand_height, c.flex.expand_v) << c.name;
            EXPECT_EQ(traits.column_span, LayoutTraits {}.column_span) << c.name;
            EXPECT_EQ(tree->measure_node(node, SizeProposal { 300.0, 200.0 }), c.measured) << c.name;
            EXPECT_EQ(tree->measure_node(node, SizeProposal {}), (Size { 50, 20 })) << c.name;
        }
        NodeId plain = Decorated(leaf_piece("zub.label")).flex().build(root());
        EXPECT_EQ(tree->node(plain)->traits.weight, 1.0);
        EXPECT_TRUE(tree->node(plain)->traits.expand_width);
        EXPECT_FALSE(tree->node(plain)->traits.expand_height);
    }

}
}
