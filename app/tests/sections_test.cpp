#include <functional>
#include <map>
#include <string>
#include <vector>

#include <vitrello/app_config.hpp>
#include <vitrello/pages/sections.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/testing/piece_fixture.hpp>

namespace vitrello::test {
namespace {

    using zub::core::Size;
    using zub::localization::LocalizedString;
    using zub::pieces::child_tuple;
    using namespace vitrello::pages;

    class Sections : public zub::pieces::testing::PieceTest {
    protected:
        static void SetUpTestSuite() { zub::localization::install_localization("en", app_catalog()); }
        void SetUp() override
        {
            PieceTest::SetUp();
            zub::localization::set_locale("en");
            zub::reactive::drain_effects();
            naturals["zub.label"] = Size { 60, 20 };
            toolkit->on_create_props
                = [this](zub::core::HeadlessWidget& widget, const zub::core::PropsValue& props) {
                      if (const auto* decoration = props.get<zub::spec::DecorationProps>())
                          decorations[widget.node_key] = *decoration;
                      if (const auto* label = props.get<zub::spec::LabelProps>())
                          labels[widget.node_key] = *label;
                  };
        }
        void TearDown() override
        {
            zub::localization::set_locale("en");
            PieceTest::TearDown();
        }

        // The node's kind and, in brackets, its children's, down the whole subtree.
        std::string shape(NodeId node)
        {
            std::string out(tree->kind(node).value_or(""));
            const auto& children = tree->node(node)->children;
            if (children.empty())
                return out;
            out += "[";
            for (size_t i = 0; i < children.size(); ++i)
                out += (i ? "," : "") + shape(children[i]);
            return out + "]";
        }
        NodeId only_child(NodeId node)
        {
            EXPECT_EQ(tree->child_count(node), 1u) << shape(node);
            return tree->node(node)->children.at(0);
        }
        void expect_flex(NodeId node, const char* what)
        {
            zub::core::LayoutTraits traits = tree->node(node)->traits;
            EXPECT_EQ(tree->kind(node), "zub.layout") << what;
            EXPECT_EQ(traits.weight, 1.0) << what;
            EXPECT_TRUE(traits.expand_width) << what;
            EXPECT_FALSE(traits.expand_height) << what;
        }
        void expect_column(NodeId node, const char* what)
        {
            EXPECT_EQ(tree->kind(node), "zub.container") << what;
            auto* stack = dynamic_cast<zub::core::StackLayout*>(tree->node(node)->layout.get());
            ASSERT_NE(stack, nullptr) << what;
            EXPECT_EQ(stack->config().axis, zub::core::StackAxis::Vertical) << what;
            EXPECT_EQ(stack->config().spacing, 12.0) << what;
            EXPECT_EQ(stack->config().cross_alignment, zub::core::CrossAlignment::Start) << what;
        }
        void expect_card(NodeId node)
        {
            EXPECT_EQ(tree->kind(node), "zub.container");
            ASSERT_TRUE(decorations.count(node.key())) << "the card is a decoration";
            EXPECT_EQ(decorations[node.key()].corner_radius, 10.0);
            EXPECT_EQ(decorations[node.key()].native_style, 0) << "the card style";
        }
        // The node's origin in the (native) ancestor's coordinates: a frame is in the coordinates
        // of the nearest ancestor with a widget.
        std::pair<double, double> origin_in(NodeId node, NodeId ancestor)
        {
            double x = tree->frame(node)->x, y = tree->frame(node)->y;
            for (NodeId n = tree->node(node)->parent; n != ancestor && !n.is_null();
                 n = tree->node(n)->parent) {
                if (!tree->node(n)->native_view)
                    continue;
                x += tree->frame(n)->x;
                y += tree->frame(n)->y;
            }
            return { x, y };
        }
        zub::pieces::BoxedPiece labelled(NodeId* built) { return leaf_piece("zub.label", built); }

        std::map<uint64_t, zub::spec::DecorationProps> decorations;
        std::map<uint64_t, zub::spec::LabelProps> labels;
    };

    TEST_F(Sections, ATitledSectionIsACardAroundPaddingFlexAndATitledColumnOverItsBody)
    {
        NodeId a, b, c;
        NodeId page = zub::pieces::column().build(root());
        zub::pieces::build_piece(ViewSection::build(LocalizedString("ctl_buttons"),
                                     child_tuple(labelled(&a), labelled(&b), labelled(&c))),
            page);
        NodeId card = only_child(page);
        EXPECT_EQ(shape(card),
            "zub.container[zub.layout[zub.layout[zub.container[zub.label,"
            "zub.layout[zub.layout[zub.layout[zub.container[zub.label,zub.label,zub.label]]]]]]]]");
        expect_card(card);
        NodeId padding = only_child(card);
        EXPECT_EQ(tree->kind(padding), "zub.layout");
        NodeId flex = only_child(padding);
        expect_flex(flex, "around the section column");
        NodeId section_column = only_child(flex);
        expect_column(section_column, "section column");
        ASSERT_EQ(tree->child_count(section_column), 2u);
        NodeId title = tree->node(section_column)->children[0];
        EXPECT_EQ(tree->piece_props(title)->text, "Buttons");
        ASSERT_TRUE(labels.count(title.key()));
        EXPECT_EQ(labels[title.key()].font.font.tag, zub::spec::Font::Headline);
        NodeId around_content = tree->node(section_column)->children[1];
        expect_flex(around_content, "around the content");
        NodeId body_outer = only_child(around_content);
        expect_flex(body_outer, "the body's outer layer");
        NodeId body_inner = only_child(body_outer);
        expect_flex(body_inner, "the body column's layer");
        NodeId body = only_child(body_inner);
        expect_column(body, "body column");
        EXPECT_EQ(tree->node(body)->children, (std::vector<NodeId> { a, b, c })) << "in tuple order";

        // Across: the whole offered width; down: the content's height (title, 12, three rows 12
        // apart), padded 12 on each side.
        EXPECT_EQ(tree->measure_node(card, zub::core::SizeProposal { 300.0, 900.0 }),
            (Size { 300, 12 + 20 + 12 + (3 * 20 + 2 * 12) + 12 }));
        tree->place_node(card, zub::core::Rect { 0, 0, 300, 140 }, false, 0, 0);
        EXPECT_EQ(origin_in(title, card), (std::pair<double, double> { 12, 12 }))
            << "the title starts at the leading edge inside the padding";
        EXPECT_EQ(origin_in(a, card), (std::pair<double, double> { 12, 12 + 20 + 12 }))
            << "so do the children, below it";
        EXPECT_EQ(origin_in(c, card).second, 12 + 20 + 12 + 2 * (20 + 12)) << "12 apart";
    }

    TEST_F(Sections, AnUntitledCardAndABodyHaveNoTitleAndNoSectionColumn)
    {
        NodeId page = zub::pieces::column().build(root());
        NodeId a, b;
        zub::pieces::build_piece(CardSection::build(child_tuple(labelled(&a), labelled(&b))), page);
        NodeId card = only_child(page);
        EXPECT_EQ(shape(card),
            "zub.container[zub.layout[zub.layout[zub.layout[zub.container[zub.label,zub.label]]]]]");
        expect_card(card);
        NodeId outer = only_child(only_child(card));
        expect_flex(outer, "card body outer");
        expect_flex(only_child(outer), "card body inner");
        expect_column(only_child(only_child(outer)), "card body column");

        decorations.clear();
        NodeId single;
        zub::pieces::build_piece(SectionBody::build(child_tuple(labelled(&single))), page);
        NodeId body = tree->node(page)->children.at(1);
        EXPECT_EQ(shape(body), "zub.layout[zub.layout[zub.container[zub.label]]]");
        EXPECT_TRUE(decorations.empty()) << "no surface";
        EXPECT_EQ(tree->node(only_child(only_child(body)))->children, (std::vector<NodeId> { single }));
        EXPECT_EQ(tree->measure_node(body, zub::core::SizeProposal { 250.0, 400.0 }), (Size { 250, 20 }));
    }

    TEST_F(Sections, AWrappedContentStandsWhereTheBodyWouldAndTwoPagesGetTheirOwnTitles)
    {
        NodeId page = zub::pieces::column().build(root());
        NodeId content;
        zub::pieces::build_piece(
            SectionWrapper::build(LocalizedString("ctl_switches"), labelled(&content)), page);
        NodeId card = only_child(page);
        EXPECT_EQ(shape(card),
            "zub.container[zub.layout[zub.layout[zub.container[zub.label,zub.layout[zub.label]]]]]");
        NodeId section_column = only_child(only_child(only_child(card)));
        NodeId around = tree->node(section_column)->children.at(1);
        EXPECT_EQ(only_child(around), content);

        // One tuple type, two sections: built alike, each with its own title.
        auto section = [&](const char* key) {
            return ViewSection::build(
                LocalizedString(key), child_tuple(zub::pieces::Label("one"), zub::pieces::Label("two")));
        };
        zub::pieces::build_piece(section("ctl_buttons"), page);
        zub::pieces::build_piece(section("ctl_switches"), page);
        NodeId first = tree->node(page)->children.at(1);
        NodeId second = tree->node(page)->children.at(2);
        EXPECT_EQ(shape(first), shape(second));
        auto title_of = [&](NodeId card) {
            NodeId column = only_child(only_child(only_child(card)));
            return tree->piece_props(tree->node(column)->children.at(0))->text;
        };
        EXPECT_EQ(title_of(first), "Buttons");
        EXPECT_EQ(title_of(second), "Switches");
    }

    TEST_F(Sections, ALocaleSwitchChangesEveryTitleAndNoNode)
    {
        NodeId page = zub::pieces::column().build(root());
        const char* keys[] = { "ctl_buttons", "ctl_switches" };
        for (const char* key : keys)
            zub::pieces::build_piece(
                ViewSection::build(LocalizedString(key), child_tuple(zub::pieces::Label("x"))), page);
        std::vector<NodeId> titles;
        for (NodeId card : tree->node(page)->children)
            titles.push_back(tree->node(only_child(only_child(only_child(card))))->children.at(0));
        std::string before = shape(page);
        std::vector<NodeId> cards = tree->node(page)->children;

        struct Case {
            const char* locale;
            std::vector<std::string> titles;
        };
        const Case cases[] = {
            { "fr", { "Boutons", "Interrupteurs" } },
            { "ar", { "الأزرار", "المفاتيح" } },
            { "en", { "Buttons", "Switches" } },
        };
        for (const Case& c : cases) {
            zub::localization::set_locale(c.locale);
            zub::reactive::drain_effects();
            for (size_t i = 0; i < titles.size(); ++i)
                EXPECT_EQ(tree->piece_props(titles[i])->text, c.titles[i]) << c.locale;
            EXPECT_EQ(shape(page), before) << c.locale;
            EXPECT_EQ(tree->node(page)->children, cards) << c.locale << ": the same nodes";
        }
    }

}
}
