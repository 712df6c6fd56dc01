#include <map>
#include <string>
#include <vector>

#include <zub/core/environment/launch_env.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/form.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_props.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::Size;
    using zub::core::SizeProposal;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    // Children with fixed sizes: a child that `wraps` is as wide as the proposal when that is
    // narrower, and then as much taller as it needs for the same area.
    struct Child {
        Child(Size natural_size, std::optional<double> baseline_at = std::nullopt, bool wrapping = false,
            bool expanding = false)
            : natural(natural_size)
            , baseline(baseline_at)
            , wraps(wrapping)
            , expands(expanding)
        {
        }
        Size natural;
        std::optional<double> baseline;
        bool wraps;
        bool expands;
    };

    struct FakeHost final : zub::core::LayoutHost {
        std::map<uint64_t, Child> children;
        std::map<uint64_t, zub::core::Rect> placed;
        std::vector<std::pair<uint64_t, std::optional<double>>> measured;

        Size measure_child(NodeId child, const SizeProposal& proposal) override
        {
            measured.emplace_back(child.index, proposal.width);
            const Child& c = children.at(child.index);
            if (c.wraps && proposal.width && *proposal.width<c.natural.width&& * proposal.width> 0)
                return { *proposal.width, std::ceil(c.natural.width / *proposal.width) * c.natural.height };
            return c.natural;
        }
        void place_child(NodeId child, const zub::core::Rect& rect) override { placed[child.index] = rect; }
        void place_child_unmirrored(NodeId child, const zub::core::Rect& rect) override
        {
            placed[child.index] = rect;
        }
        zub::core::LayoutTraits child_traits(NodeId child) override
        {
            zub::core::LayoutTraits traits;
            traits.expand_width = children.at(child.index).expands;
            return traits;
        }
        std::vector<NodeId> child_children(NodeId) override { return {}; }
        Size measure_own_native(const SizeProposal&) override { return {}; }
        std::optional<double> child_baseline(NodeId child, double, double) override
        {
            return children.at(child.index).baseline;
        }
        void set_content_size(double, double) override { }
        double scrollbar_thickness(bool) override { return 0; }
        void report_overflow(double) override { }
    };

    NodeId id(uint32_t index) { return NodeId { index, 1 }; }
    const std::vector<NodeId> ROW = { id(1), id(2) };

    TEST(FormRowLayoutTest, RowsOfOneFormPlaceTheirControlsAfterTheWidestLabel)
    {
        auto column = std::make_shared<LabelColumn>();
        FormRowLayout narrow_row(column);
        FormRowLayout wide_row(column);
        FakeHost narrow, wide;
        narrow.children = { { 1, { { 40, 20 } } }, { 2, { { 100, 30 } } } };
        wide.children = { { 1, { { 90, 20 } } }, { 2, { { 100, 30 } } } };
        EXPECT_EQ(narrow_row.measure(narrow, ROW, { 400.0, std::nullopt }), (Size { 400, 30 }));
        EXPECT_EQ(wide_row.measure(wide, ROW, { std::nullopt, std::nullopt }), (Size { 202, 30 }));
        EXPECT_EQ(column->width, 90.0);
        narrow_row.place(narrow, ROW, { 0, 0, 400, 30 });
        wide_row.place(wide, ROW, { 0, 0, 400, 30 });
        // Labels right-aligned in the 90-wide column, controls 12 after it, both centred.
        EXPECT_EQ(narrow.placed[1], (zub::core::Rect { 50, 5, 40, 20 }));
        EXPECT_EQ(wide.placed[1], (zub::core::Rect { 0, 5, 90, 20 }));
        EXPECT_EQ(narrow.placed[2], (zub::core::Rect { 102, 0, 100, 30 }));
        EXPECT_EQ(wide.placed[2], (zub::core::Rect { 102, 0, 100, 30 }));
        // The column never narrows again.
        narrow_row.measure(narrow, ROW, { 400.0, std::nullopt });
        EXPECT_EQ(column->width, 90.0);
    }

    TEST(FormRowLayoutTest, AControlThatDoesNotFitStacksUnderItsLabel)
    {
        struct Case {
            const char* name;
            double width;
            Child control;
            Size measured;
            zub::core::Rect control_at;
            double column_after;
        };
        // A 40-wide label: 12 + 40 leaves width − 52 for the control.
        const Case cases[] = {
            { "fits exactly", 152, { { 100, 30 } }, { 152, 30 }, { 52, 0, 100, 30 }, 40 },
            { "0.4 too wide still fits, held to the room it has", 152, { { 100.4, 30 } }, { 152.4, 30 },
                { 52, 0, 100, 30 }, 40 },
            { "0.6 too wide stacks", 152, { { 100.6, 30 } }, { 152, 56 }, { 0, 26, 100.6, 30 }, 0 },
            { "an expanding control takes the full width when stacked", 120, { { 100, 30 }, {}, false, true },
                { 120, 56 }, { 0, 26, 120, 30 }, 0 },
            { "a wrapping control that fits by wrapping stays beside", 100, { { 96, 10 }, {}, true },
                { 100, 20 }, { 52, 0, 48, 20 }, 40 },
        };
        for (const Case& c : cases) {
            auto column = std::make_shared<LabelColumn>();
            FormRowLayout layout(column);
            FakeHost host;
            host.children = { { 1, { { 40, 20 } } }, { 2, c.control } };
            EXPECT_EQ(layout.measure(host, ROW, { c.width, std::nullopt }), c.measured) << c.name;
            EXPECT_EQ(column->width, c.column_after) << c.name << ": a stacked row leaves the column alone";
            layout.place(host, ROW, { 0, 0, c.width, c.measured.height });
            EXPECT_EQ(host.placed[2], c.control_at) << c.name;
            if (c.measured.height > 30) {
                EXPECT_EQ(host.placed[1], (zub::core::Rect { 0, 0, 40, 20 })) << c.name;
            }
        }
    }

    TEST(FormRowLayoutTest, BaselinesLineUpAndRowsWithoutTwoChildrenAreEmpty)
    {
        FormRowLayout layout;
        FakeHost host;
        // The label's text sits 16 down, the control's 22 down: the label moves down by 6.
        host.children = { { 1, { { 40, 20 }, 16.0 } }, { 2, { { 100, 30 }, 22.0 } } };
        EXPECT_EQ(layout.measure(host, ROW, {}), (Size { 152, 30 }));
        EXPECT_EQ(layout.baseline(host, ROW, 152, 30), std::optional<double>(22.0));
        layout.place(host, ROW, { 0, 0, 152, 40 });
        EXPECT_EQ(host.placed[1], (zub::core::Rect { 0, 11, 40, 20 }));
        EXPECT_EQ(host.placed[2], (zub::core::Rect { 52, 5, 100, 30 }));

        // A stacked row answers the label's baseline.
        EXPECT_EQ(layout.baseline(host, ROW, 60, 30), std::optional<double>(16.0));
        // Without a control's baseline there is none.
        host.children.at(2).baseline.reset();
        EXPECT_EQ(layout.baseline(host, ROW, 152, 30), std::nullopt);

        FakeHost lone;
        lone.children = { { 1, { { 40, 20 } } } };
        EXPECT_EQ(layout.measure(lone, { id(1) }, { 100.0, std::nullopt }), (Size {}));
        layout.place(lone, { id(1) }, { 0, 0, 100, 20 });
        EXPECT_TRUE(lone.placed.empty());
        EXPECT_EQ(layout.baseline(lone, { id(1) }, 100, 20), std::nullopt);
    }

    TEST(FullWidthLayoutTest, TheFirstChildTakesTheContainersWidth)
    {
        FullWidthLayout layout;
        FakeHost host;
        host.children = { { 1, { { 90, 10 }, {}, true } }, { 2, { { 50, 50 } } } };
        EXPECT_EQ(layout.measure(host, ROW, { 200.0, std::nullopt }), (Size { 200, 10 }));
        EXPECT_EQ(layout.measure(host, ROW, { 45.0, std::nullopt }), (Size { 45, 20 }));
        EXPECT_EQ(layout.measure(host, ROW, {}), (Size { 90, 10 }));
        layout.place(host, ROW, { 0, 0, 200, 80 });
        EXPECT_EQ(host.placed[1], (zub::core::Rect { 0, 0, 200, 10 }));
        EXPECT_FALSE(host.placed.contains(2));
        FakeHost empty;
        EXPECT_EQ(layout.measure(empty, {}, { 70.0, std::nullopt }), (Size { 70, 0 }));
        EXPECT_EQ(layout.measure(empty, {}, {}), (Size { 0, 0 }));
    }

    class FormTest : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            // Labels are ten points wide per byte of their text.
            toolkit->on_create_props = [](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* label = props.get<zub::spec::LabelProps>())
                    widget.natural = Size { 10.0 * double(label->text.size()), 20 };
                if (widget.kind == "zub.toggle")
                    widget.natural = Size { 50, 30 };
            };
        }
        // A row whose control records the label column its scope offers.
        FormRow probe_row(std::string label_text, std::optional<LabelColumnRef>* seen = nullptr)
        {
            return form_row(std::move(label_text), make_piece([this, seen](NodeId parent) {
                if (seen)
                    *seen = Scope::lookup<LabelColumnRef>(zub::reactive::current_scope());
                return leaf(parent, "zub.toggle");
            }));
        }
        zub::core::Rect frame(NodeId node) { return *tree->frame(node); }
        NodeId control_of(NodeId row) { return tree->node(row)->children[1]; }
        NodeId label_of(NodeId row) { return tree->node(row)->children[0]; }
    };

    TEST_F(FormTest, AFormsRowsShareOneColumnAndNestedFormsHaveTheirOwn)
    {
        std::optional<LabelColumnRef> outer_a, outer_b, inner_a, outside;
        NodeId form_node
            = build_piece(boxed(form(probe_row("Name", &outer_a), form(probe_row("Postcode", &inner_a)),
                              probe_row("Address", &outer_b))),
                root());
        build_piece(boxed(probe_row("Alone", &outside)), root());
        EXPECT_EQ(tree->node(form_node)->kind, "zub.container");
        ASSERT_TRUE(outer_a && *outer_a && outer_b && inner_a && *inner_a);
        EXPECT_EQ(*outer_a, *outer_b);
        EXPECT_NE(*outer_a, *inner_a) << "the nearest form's column";
        EXPECT_EQ(outside, std::nullopt);

        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        std::vector<NodeId> rows = tree->node(form_node)->children;
        ASSERT_EQ(rows.size(), 3u);
        // "Address" (70) is the outer column; the inner form's "Postcode" (80) aligns only itself.
        EXPECT_EQ(frame(control_of(rows[0])).x, 82.0);
        EXPECT_EQ(frame(label_of(rows[0])).x, 30.0);
        EXPECT_EQ(frame(control_of(rows[2])).x, 82.0);
        EXPECT_EQ((*outer_a)->width, 70.0);
        EXPECT_EQ((*inner_a)->width, 80.0);
        // 16 between the rows of the column.
        EXPECT_EQ(frame(rows[1]).y - (frame(rows[0]).y + frame(rows[0]).height), 16.0);
    }

    TEST_F(FormTest, WhatTheContentCreatesBelongsToTheFormsScope)
    {
        ScopeKey page = Scope::new_child();
        Signal<int> made;
        zub::reactive::with_scope(page, [&] {
            build_piece(boxed(form(make_piece([&](NodeId parent) {
                made = Signal<int>::create(1);
                EXPECT_NE(zub::reactive::current_scope(), page) << "the form's own scope";
                return leaf(parent, "zub.label");
            }))),
                root());
            EXPECT_EQ(zub::reactive::current_scope(), page);
        });
        EXPECT_EQ(made.try_get(), 1);
        Scope::dispose(page);
        EXPECT_EQ(made.try_get(), std::nullopt);
    }

    TEST_F(FormTest, AFormBuiltWithoutALiveScopeStillGivesItsRowsTheColumn)
    {
        ScopeKey gone = Scope::new_child();
        Scope::dispose(gone);
        std::optional<LabelColumnRef> seen;
        zub::reactive::with_scope(gone, [&] { build_piece(boxed(form(probe_row("Email", &seen))), root()); });
        ASSERT_TRUE(seen && *seen);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        EXPECT_EQ((*seen)->width, 50.0);
    }

    TEST_F(FormTest, APanicInARowRestoresTheScopeAndKeepsTheRowsBuiltBefore)
    {
        ScopeKey before = zub::reactive::current_scope();
        NodeId holder = leaf(root(), "zub.container");
        EXPECT_THROW(build_piece(boxed(form(probe_row("First"),
                                     make_piece([](NodeId) -> NodeId { zub::panic("row failed"); }))),
                         holder),
            zub::Panic);
        EXPECT_EQ(zub::reactive::current_scope(), before);
        ASSERT_EQ(tree->node(holder)->children.size(), 1u);
        EXPECT_EQ(tree->node(tree->node(holder)->children[0])->children.size(), 1u);
    }

    TEST_F(FormTest, TheLabelNamesItsControlUnlessTheControlHasAName)
    {
        Signal<std::string> text = Signal<std::string>::create("Volume");
        NodeId dynamic_row
            = build_piece(boxed(form_row(TextSource::from_signal(text), leaf_piece("zub.slider"))), root());
        NodeId fixed_row = build_piece(boxed(form_row("Mute", leaf_piece("zub.toggle"))), root());
        NodeId named_row = build_piece(boxed(form_row("Shown", make_piece([this](NodeId parent) {
            NodeId node = leaf(parent, "zub.toggle");
            zub::core::AccessibilityProps own;
            own.label = "Own name";
            zub::core::with_tree_call(&zub::core::NativeTree::set_accessibility, node, own);
            return node;
        }))),
            root());
        auto label_of_control = [&](NodeId row) {
            return toolkit->widget(tree->node(control_of(row))->native_view).accessibility.label;
        };
        EXPECT_EQ(label_of_control(dynamic_row), std::optional<std::string>("Volume"));
        EXPECT_EQ(label_of_control(fixed_row), std::optional<std::string>("Mute"));
        EXPECT_EQ(label_of_control(named_row), std::optional<std::string>("Own name"));

        // A new text is applied once; the same text again applies nothing.
        struct Step {
            const char* text;
            size_t applied;
            const char* shown;
        };
        const Step steps[] = {
            { "Loudness", 1, "Loudness" },
            { "Loudness", 0, "Loudness" },
            { "Level", 1, "Level" },
        };
        for (const Step& step : steps) {
            toolkit->clear_calls();
            text.set(step.text);
            zub::reactive::drain_effects();
            EXPECT_EQ(toolkit->count("apply_accessibility"), step.applied) << step.text;
            EXPECT_EQ(label_of_control(dynamic_row), std::optional<std::string>(step.shown)) << step.text;
        }
    }

    TEST_F(FormTest, CaptionsLineUpOnTheWidestAndTheColumnMirrorsRightToLeft)
    {
        struct Case {
            const char* locale;
            double control_x; // of every control
            double short_caption_x;
        };
        // Captions 40, 80 and 60 wide, toggles 50 wide, rows 400 wide: controls at 80 + 12; the
        // 40 caption flush against the column's edge. Right to left the same, measured from the
        // right: 400 − 92 − 50 and 400 − 40 − 40.
        const Case cases[] = { { "en", 92.0, 40.0 }, { "ar", 258.0, 320.0 } };
        bool was_rtl = zub::core::locale_is_right_to_left();
        for (const Case& c : cases) {
            zub::core::set_right_to_left(zub::localization::language_is_right_to_left(c.locale));
            NodeId form_node = build_piece(
                boxed(form(probe_row("aaaa"), probe_row("bbbbbbbb"), probe_row("cccccc"))), root());
            zub::core::with_tree([](zub::core::NativeTree& t) {
                t.invalidate_all_layout();
                t.request_layout();
                t.flush_layout();
            });
            std::vector<NodeId> rows = tree->node(form_node)->children;
            ASSERT_EQ(rows.size(), 3u);
            for (NodeId row : rows) {
                EXPECT_TRUE(tree->node(row)->traits.expand_width) << c.locale;
                EXPECT_EQ(frame(row).width, 400.0) << c.locale;
                EXPECT_EQ(frame(control_of(row)).x, c.control_x) << c.locale;
            }
            EXPECT_EQ(frame(label_of(rows[0])).x, c.short_caption_x) << c.locale;
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, form_node);
        }
        zub::core::set_right_to_left(was_rtl);
    }

    TEST_F(FormTest, SectionsFrameTheirRowsWithAnOptionalHeaderAndFooter)
    {
        // By text, and the surfaces in creation order.
        std::map<std::string, zub::spec::LabelProps> labels;
        std::vector<zub::spec::DecorationProps> surfaces;
        toolkit->on_create_props = [&](HeadlessWidget& widget, const PropsValue& props) {
            if (const auto* label = props.get<zub::spec::LabelProps>()) {
                labels[label->text] = *label;
                widget.natural = Size { 10.0 * double(label->text.size()), 20 };
            }
            if (const auto* surface = props.get<zub::spec::DecorationProps>())
                surfaces.push_back(*surface);
            if (widget.kind == "zub.toggle")
                widget.natural = Size { 50, 30 };
        };
        struct Case {
            const char* name;
            std::optional<std::string> header;
            std::optional<std::string> footer;
            std::vector<std::string> top_children; // kinds, in order; empty: the card is the top
        };
        const Case cases[] = {
            { "neither", std::nullopt, std::nullopt, {} },
            { "header", "Account", std::nullopt, { "zub.label", "zub.container" } },
            { "footer", std::nullopt, "Shown to others", { "zub.container", "zub.layout" } },
            { "both", "Account", "Shown to others", { "zub.label", "zub.container", "zub.layout" } },
            { "an empty header is still one", "", std::nullopt, { "zub.label", "zub.container" } },
        };
        auto kind = [&](NodeId n) { return std::string(tree->node(n)->kind); };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FormSection section = form_section(probe_row("Name"), probe_row("Email"));
            if (c.header)
                section = FormSection(std::move(section).header(*c.header));
            if (c.footer)
                section = FormSection(std::move(section).footer(*c.footer));
            NodeId top = build_piece(boxed(std::move(section)), root());
            zub::core::with_tree([](zub::core::NativeTree& t) {
                t.invalidate_all_layout();
                t.request_layout();
                t.flush_layout();
            });
            NodeId card_node = top;
            if (!c.top_children.empty()) {
                std::vector<NodeId> kids = tree->node(top)->children;
                ASSERT_EQ(kids.size(), c.top_children.size()) << c.name;
                for (size_t i = 0; i < kids.size(); ++i)
                    EXPECT_EQ(kind(kids[i]), c.top_children[i]) << c.name << " child " << i;
                auto* stack = dynamic_cast<zub::core::StackLayout*>(tree->node(top)->layout.get());
                ASSERT_NE(stack, nullptr) << c.name;
                EXPECT_EQ(stack->config().spacing, 6.0) << c.name;
                card_node = kids[c.header ? 1 : 0];
                if (c.header) {
                    ASSERT_EQ(labels.count(*c.header), 1u) << labels.size();
                    const zub::spec::LabelProps& header = labels.at(*c.header);
                    EXPECT_EQ(header.text, *c.header) << c.name;
                    EXPECT_EQ(header.font.font.tag, zub::spec::Font::Footnote) << c.name;
                    EXPECT_FALSE(header.dimmed) << c.name;
                }
                if (c.footer) {
                    // Inset 12 from both sides, not above or below.
                    NodeId inset = kids.back();
                    NodeId footer_label = tree->node(inset)->children.at(0);
                    // The padding node has no view of its own: both frames are in the column's space.
                    EXPECT_EQ(frame(footer_label).x, frame(inset).x + 12.0) << c.name;
                    EXPECT_EQ(frame(footer_label).y, frame(inset).y) << c.name;
                    EXPECT_EQ(frame(inset).width, frame(footer_label).width + 24.0) << c.name;
                    EXPECT_EQ(frame(inset).y, frame(card_node).y + frame(card_node).height + 6.0) << c.name;
                    ASSERT_EQ(labels.count(*c.footer), 1u) << labels.size();
                    const zub::spec::LabelProps& footer = labels.at(*c.footer);
                    EXPECT_EQ(footer.text, *c.footer) << c.name;
                    EXPECT_EQ(footer.font.font.tag, zub::spec::Font::Footnote) << c.name;
                    EXPECT_TRUE(footer.dimmed) << c.name;
                }
            }
            EXPECT_EQ(kind(card_node), "zub.container") << c.name;
            ASSERT_EQ(surfaces.size(), 1u) << c.name << ": the card's";
            const zub::spec::DecorationProps surface = surfaces.back();
            surfaces.clear();
            EXPECT_EQ(surface.native_style, 0) << c.name;
            EXPECT_EQ(surface.corner_radius, 10.0) << c.name;
            EXPECT_EQ(surface.corner_mask, 15) << c.name;
            EXPECT_TRUE(surface.clip) << c.name;
            EXPECT_TRUE(tree->node(card_node)->traits.expand_width) << c.name;
            // Card > padding (14) > column (10 apart) > the two rows.
            ASSERT_EQ(tree->node(card_node)->children.size(), 1u) << c.name;
            NodeId padding_node = tree->node(card_node)->children.at(0);
            NodeId inner = tree->node(padding_node)->children.at(0);
            EXPECT_EQ(frame(inner).x, 14.0) << c.name;
            EXPECT_EQ(frame(inner).y, 14.0) << c.name;
            EXPECT_EQ(frame(card_node).height, frame(inner).height + 28.0) << c.name;
            auto* inner_stack = dynamic_cast<zub::core::StackLayout*>(tree->node(inner)->layout.get());
            ASSERT_NE(inner_stack, nullptr) << c.name;
            EXPECT_EQ(inner_stack->config().spacing, 10.0) << c.name;
            std::vector<NodeId> rows = tree->node(inner)->children;
            ASSERT_EQ(rows.size(), 2u) << c.name;
            EXPECT_EQ(frame(rows[1]).y, frame(rows[0]).height + 10.0) << c.name;
            if (c.header) {
                EXPECT_EQ(frame(card_node).y, 26.0) << c.name << ": 6 below the 20-high header";
            }
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, top);
        }
    }

    TEST_F(FormTest, APagesRowsShareOneColumnWhereverTheyStand)
    {
        std::optional<LabelColumnRef> a, b, other;
        ScopeKey outer = zub::reactive::current_scope();
        Signal<int> made;
        NodeId page = mount_page(boxed(column(probe_row("Short", &a), probe_row("A longer one", &b),
                                     make_piece([&](NodeId parent) {
                                         made = Signal<int>::create(1);
                                         return leaf(parent, "zub.label");
                                     }))),
            root());
        mount_page(boxed(probe_row("Elsewhere", &other)), root());
        EXPECT_EQ(zub::reactive::current_scope(), outer);
        ASSERT_TRUE(a && *a && b && other && *other);
        EXPECT_EQ(*a, *b);
        EXPECT_NE(*a, *other) << "each page has its own column";
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        std::vector<NodeId> rows = tree->node(page)->children;
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(frame(control_of(rows[0])).x, 120.0 + FORM_LABEL_GAP);
        EXPECT_EQ(frame(control_of(rows[1])).x, 120.0 + FORM_LABEL_GAP);
        EXPECT_EQ((*a)->width, 120.0);
        // What the page made belongs to its own scope, a child of the mount's.
        EXPECT_EQ(made.try_get(), 1);
        Scope::dispose(outer);
        EXPECT_EQ(made.try_get(), std::nullopt);
    }

}
}
