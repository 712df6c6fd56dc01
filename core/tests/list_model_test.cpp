#include <gtest/gtest.h>

#include <zub/core/lists/list_guards.hpp>
#include <zub/core/lists/list_model.hpp>

namespace zub::core {
namespace {

    using Kinds = std::vector<std::pair<EntryKind, uint64_t>>;

    std::shared_ptr<ListSpec> rows_spec(uint64_t* count)
    {
        auto spec = std::make_shared<ListSpec>();
        spec->row_count = [count] { return *count; };
        spec->row_key = [](uint64_t row) { return 1000 + row; };
        return spec;
    }

    Kinds kinds_of(ListLayout& layout)
    {
        Kinds out;
        for (uint64_t i = 0; i < layout.entry_count(); ++i) {
            ListEntry e = layout.entry_at(i);
            out.emplace_back(e.kind, e.kind == EntryKind::Decoration ? uint64_t(e.slot) : e.index);
        }
        return out;
    }

    constexpr auto Header = EntryKind::SectionHeader;
    constexpr auto Row = EntryKind::Row;
    constexpr auto Deco = EntryKind::Decoration;

    TEST(ListLayout, DecorationsSurroundTheRows)
    {
        uint64_t count = 0;
        auto spec = rows_spec(&count);
        auto empty = [](NodeId) { return RowContent {}; };
        spec->build_empty_view = empty;
        spec->build_list_header = empty;
        spec->top_spacer_height = 8;
        spec->bottom_spacer_height = 4;
        ListLayout layout(spec);
        EXPECT_EQ(kinds_of(layout), (Kinds { { Deco, 0 }, { Deco, 1 }, { Deco, 2 }, { Deco, 4 } }));
        count = 1;
        EXPECT_EQ(kinds_of(layout), (Kinds { { Deco, 0 }, { Deco, 1 }, { Row, 0 }, { Deco, 4 } }));
        EXPECT_EQ(layout.row_position(0), 2u);
        EXPECT_FALSE(layout.row_position(1));
        EXPECT_EQ(layout.entry_at(99).kind, EntryKind::None);
    }

    TEST(ListLayout, SpacersOfZeroOrNegativeHeightAddNothing)
    {
        for (double height : { 0.0, -3.0 }) {
            uint64_t count = 2;
            auto spec = rows_spec(&count);
            spec->top_spacer_height = height;
            spec->bottom_spacer_height = height;
            spec->build_list_footer = [](NodeId) { return RowContent {}; };
            ListLayout layout(spec);
            EXPECT_EQ(kinds_of(layout), (Kinds { { Row, 0 }, { Row, 1 }, { Deco, 3 } })) << height;
        }
    }

    TEST(ListLayout, SectionsAreRunsOfEqualKeys)
    {
        uint64_t count = 4;
        auto spec = rows_spec(&count);
        std::vector<uint64_t> keys = { 7, 7, 8, 7 };
        int calls = 0;
        spec->section_key = [&](uint64_t row) {
            ++calls;
            return keys[row];
        };
        ListLayout layout(spec);
        EXPECT_EQ(kinds_of(layout),
            (Kinds { { Header, 0 }, { Row, 0 }, { Row, 1 }, { Header, 2 }, { Row, 2 }, { Header, 3 },
                { Row, 3 } }));
        EXPECT_EQ(calls, 4);
        std::optional<uint64_t> first_a = layout.header_key_at(0);
        std::optional<uint64_t> second_a = layout.header_key_at(5);
        ASSERT_TRUE(first_a && second_a && layout.header_key_at(3));
        EXPECT_NE(*first_a, *second_a);
        EXPECT_EQ(*first_a, section_header_key(7, 0));
        EXPECT_EQ(*second_a, section_header_key(7, 1));
        EXPECT_FALSE(layout.header_key_at(1));
        // Rebuilding gives the same keys again.
        layout.mark_dirty();
        EXPECT_EQ(layout.header_key_at(5), second_a);

        struct Case {
            uint64_t position;
            std::optional<SectionRange> range;
        };
        const Case cases[] = {
            { 1, SectionRange { 1, 2, 1 } },
            { 2, SectionRange { 1, 2, 1 } },
            { 4, SectionRange { 4, 4, 2 } },
            { 6, SectionRange { 6, 6, 3 } },
            { 0, std::nullopt },
            { 7, std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(layout.section_range(c.position), c.range) << c.position;
    }

    TEST(ListLayout, FirstRowPositionOfAnEmptyList)
    {
        uint64_t count = 0;
        auto spec = rows_spec(&count);
        spec->build_list_header = [](NodeId) { return RowContent {}; };
        ListLayout without_footer(spec);
        EXPECT_EQ(without_footer.first_row_position(), 1u);
        auto with_footer_spec = rows_spec(&count);
        with_footer_spec->build_list_header = spec->build_list_header;
        with_footer_spec->build_list_footer = spec->build_list_header;
        ListLayout with_footer(with_footer_spec);
        EXPECT_EQ(with_footer.first_row_position(), 1u);
        EXPECT_EQ(with_footer.decoration_position(DecorationSlot::ListFooter), 1u);
    }

    TEST(ListLayout, EntryKeysOfRowsHeadersAndDecorations)
    {
        ListEntries table = build_list_entries(
            2, [](uint64_t) { return 5; }, DecorationFlags { .list_header = true });
        EXPECT_EQ(entry_keys_of(table, [](uint64_t row) { return 1000 + row; }),
            (std::vector<uint64_t> { entry_key_base + 1, section_header_key(5, 0), 1000, 1001 }));
    }

    // Guards.
    struct Edits {
        std::vector<std::string> log;
    };

    std::shared_ptr<ListSpec> editable(uint64_t* count, Edits& edits)
    {
        auto spec = rows_spec(count);
        spec->move_guard = [](uint64_t, uint64_t to) { return int64_t(to); };
        spec->move_commit = [&edits](uint64_t from, uint64_t to) {
            edits.log.push_back("move " + std::to_string(from) + "->" + std::to_string(to));
        };
        spec->delete_guard = [](uint64_t row) { return row != 0; };
        spec->delete_row = [&edits](uint64_t row) { edits.log.push_back("delete " + std::to_string(row)); };
        spec->swipe_actions = [](uint64_t, SwipeEdge edge) {
            return edge == SwipeEdge::Trailing ? std::vector<SwipeAction> { { "archive" }, { "delete" } }
                                               : std::vector<SwipeAction> {};
        };
        spec->swipe_invoke = [&edits](uint64_t row, SwipeEdge, uint64_t index) {
            edits.log.push_back("swipe " + std::to_string(row) + " " + std::to_string(index));
        };
        return spec;
    }

    TEST(ListGuards, AutomationMessages)
    {
        uint64_t count = 3;
        Edits edits;
        auto spec = editable(&count, edits);
        ListSpec bare;
        bare.row_count = [] { return uint64_t(3); };

        EXPECT_EQ(reorder_list_row(nullptr, nullptr, 0, 1).error(), "no list at this node");
        EXPECT_EQ(reorder_list_row(&bare, nullptr, 7, 9).error(), "list is not reorderable");
        EXPECT_EQ(reorder_list_row(spec.get(), nullptr, 0, 3).error(), "row index out of bounds");
        EXPECT_EQ(delete_list_row(nullptr, 0), "no list at this node");
        EXPECT_EQ(delete_list_row(&bare, 0), "list is not deletable");
        EXPECT_EQ(delete_list_row(spec.get(), 3), "row index out of bounds");
        EXPECT_EQ(delete_list_row(spec.get(), 0), "delete denied by the guard");
        EXPECT_EQ(swipe_list_row(nullptr, 0, SwipeEdge::Trailing, 0, {}).error(), "no list at this node");
        EXPECT_EQ(swipe_list_row(&bare, 0, SwipeEdge::Trailing, 0, {}).error(), "list has no swipe actions");
        EXPECT_EQ(
            swipe_list_row(spec.get(), 3, SwipeEdge::Trailing, 0, {}).error(), "row index out of bounds");
        EXPECT_EQ(swipe_list_row(spec.get(), 0, SwipeEdge::Trailing, 2, {}).error(),
            "no such action in this row's offer");
        EXPECT_EQ(swipe_list_row(spec.get(), 0, SwipeEdge::Leading, 0, {}).error(),
            "no such action in this row's offer");
        EXPECT_EQ(swipe_list_row(spec.get(), 1, SwipeEdge::Trailing, 0, "delete").error(),
            "the offer holds archive, expected delete — not pressed");
        // No refusal edited anything.
        EXPECT_TRUE(edits.log.empty());

        EXPECT_EQ(swipe_list_row(spec.get(), 1, SwipeEdge::Trailing, 1, "delete").value(), "delete");
        EXPECT_EQ(swipe_list_row(spec.get(), 2, SwipeEdge::Trailing, 0, {}).value(), "archive");
        EXPECT_FALSE(delete_list_row(spec.get(), 2));
        EXPECT_EQ(edits.log, (std::vector<std::string> { "swipe 1 1", "swipe 2 0", "delete 2" }));
    }

    TEST(ListGuards, ReorderLandsWhereTheGuardSays)
    {
        uint64_t count = 4;
        Edits edits;
        auto spec = editable(&count, edits);
        int64_t answer = 0;
        spec->move_guard = [&](uint64_t, uint64_t) { return answer; };
        answer = -1;
        EXPECT_EQ(reorder_list_row(spec.get(), nullptr, 1, 2).error(), "reorder denied by the guard");
        answer = 1;
        EXPECT_EQ(reorder_list_row(spec.get(), nullptr, 1, 3).value(), 1u);
        EXPECT_TRUE(edits.log.empty());
        answer = 99;
        EXPECT_EQ(reorder_list_row(spec.get(), nullptr, 1, 3).value(), 3u);
        EXPECT_EQ(edits.log, (std::vector<std::string> { "move 1->3" }));
    }

    TEST(ListGuards, SectionedReorderStaysInItsSection)
    {
        uint64_t count = 5;
        Edits edits;
        auto spec = editable(&count, edits);
        std::vector<uint64_t> keys = { 1, 1, 1, 2, 2 };
        spec->section_key = [&](uint64_t row) { return keys[row]; };
        std::vector<uint64_t> asked;
        int64_t extra = 0;
        spec->move_guard = [&](uint64_t, uint64_t to) {
            asked.push_back(to);
            return int64_t(to) + extra;
        };
        ListLayout layout(spec);
        // From the first section to the last row of the last: the guard is offered the first
        // section's last row and the row moves to the end of its own section.
        EXPECT_EQ(reorder_list_row(spec.get(), &layout, 0, 4).value(), 2u);
        EXPECT_EQ(asked, (std::vector<uint64_t> { 2 }));
        EXPECT_EQ(edits.log, (std::vector<std::string> { "move 0->2" }));
        extra = 1;
        EXPECT_EQ(
            reorder_list_row(spec.get(), &layout, 0, 4).error(), "reorder would leave the row's section");
        // An answer past the last row is capped before the section test.
        extra = 10;
        EXPECT_EQ(reorder_list_row(spec.get(), &layout, 3, 4).value(), 4u);
    }

    TEST(ListGuards, NativeAdaptersWorkOnPositions)
    {
        uint64_t count = 4;
        Edits edits;
        auto spec = editable(&count, edits);
        std::vector<uint64_t> keys = { 1, 1, 2, 2 };
        spec->section_key = [&](uint64_t row) { return keys[row]; };
        ListLayout layout(spec);
        // Positions: H0 R0(1) R1(2) H2(3) R2(4) R3(5).
        EXPECT_EQ(list_move_target(*spec, &layout, 0, 4), -1);
        EXPECT_EQ(list_move_target(*spec, &layout, 1, 5), 2);
        EXPECT_EQ(list_move_target(*spec, &layout, 4, 0), 4);
        list_commit_move(*spec, &layout, 3, 5);
        EXPECT_TRUE(edits.log.empty());
        list_commit_move(*spec, &layout, 4, 5);
        EXPECT_EQ(edits.log, (std::vector<std::string> { "move 2->3" }));
        EXPECT_TRUE(layout.is_dirty());
        EXPECT_FALSE(list_can_delete(*spec, &layout, 3));
        EXPECT_TRUE(list_can_delete(*spec, &layout, 2));
        EXPECT_TRUE(list_swipe_actions(*spec, &layout, 0, SwipeEdge::Trailing).empty());
        EXPECT_EQ(list_swipe_actions(*spec, &layout, 1, SwipeEdge::Trailing).size(), 2u);
        // Without a layout positions are rows and the guard's answer passes unchanged.
        spec->section_key = nullptr;
        spec->move_guard = [](uint64_t, uint64_t) { return int64_t(77); };
        EXPECT_EQ(list_move_target(*spec, nullptr, 0, 1), 77);
    }

    TEST(ListGuards, AReorderHandlerTakesOverItsNode)
    {
        NodeId node { 4, 1 };
        int calls = 0;
        register_reorder_handler(node, [&](uint64_t, uint64_t) -> Result<uint64_t, std::string_view> {
            ++calls;
            return Err { std::string_view("reorder denied: the row is fixed or the target is out of range") };
        });
        register_reorder_handler(node, [&](uint64_t, uint64_t to) -> Result<uint64_t, std::string_view> {
            calls += 10;
            return to;
        });
        auto handler = reorder_handler_for(node);
        ASSERT_TRUE(handler);
        EXPECT_EQ((*handler)(0, 2).value(), 2u);
        EXPECT_EQ(calls, 10);
        EXPECT_FALSE(reorder_handler_for(NodeId { 5, 1 }));
        unregister_reorder_handler(node);
        EXPECT_FALSE(reorder_handler_for(node));
    }

}
}
