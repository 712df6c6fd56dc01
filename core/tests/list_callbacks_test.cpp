#include <gtest/gtest.h>

#include <zub/core/lists/list_callbacks.hpp>

#include "test_support.hpp"

namespace zub::core {
namespace {

    class ListCallbacksTest : public testing::TreeTest {
    protected:
        std::vector<std::string> log;
        std::vector<NativeEvent> events;
        NodeId list;
        uint64_t count { 10 };
        std::shared_ptr<ListSpec> spec = std::make_shared<ListSpec>();

        void SetUp() override
        {
            TreeTest::SetUp();
            list = make("zub.list", false);
            tree->append_child(tree->root(), list);
            tree->add_event_handler(
                list, testing::recorder(log, "list", [this](const NativeEvent& e) { events.push_back(e); }));
            spec->row_count = [this] { return count; };
            spec->row_key = [](uint64_t row) { return 500 + row; };
        }
        static NativeEvent rows(std::optional<double> distance, uint64_t first, uint64_t end)
        {
            return NativeEvent { EventKind::VisibleRows, payload::VisibleRows { distance, first, end } };
        }
    };

    TEST_F(ListCallbacksTest, VisibleRowReportsPostOnlyChanges)
    {
        spec->report_visible = true;
        spec->report_resets = true;
        ListCallbacks callbacks = build_list_callbacks(list, spec, nullptr);
        ASSERT_TRUE(callbacks.visible_range && callbacks.visible_anchor && callbacks.content_reset);
        callbacks.visible_range(2, 5, 1.5);
        callbacks.visible_range(2, 5, 1.5);
        callbacks.visible_range(2, 5, 2.5);
        callbacks.visible_anchor(3);
        callbacks.visible_anchor(3);
        callbacks.content_reset();
        callbacks.visible_anchor(3);
        callbacks.visible_range(8, 20, -4.0);
        const std::vector<NativeEvent> expected = {
            rows(1.5, 2, 6),
            rows(2.5, 2, 6),
            rows(std::nullopt, 3, 4),
            NativeEvent { EventKind::ListReset, payload::None {} },
            rows(std::nullopt, 3, 4),
            rows(0.0, 8, 10),
        };
        EXPECT_EQ(events, expected);
    }

    TEST_F(ListCallbacksTest, AnAnchorOnAnEmptyListReportsNothingVisible)
    {
        spec->report_visible = true;
        count = 0;
        build_list_callbacks(list, spec, nullptr).visible_anchor(0);
        EXPECT_EQ(events, (std::vector<NativeEvent> { rows(std::nullopt, 0, 0) }));
    }

    TEST_F(ListCallbacksTest, WithoutTheFlagsNothingIsReported)
    {
        ListCallbacks callbacks = build_list_callbacks(list, spec, nullptr);
        EXPECT_FALSE(callbacks.visible_anchor || callbacks.visible_range || callbacks.content_reset);
        EXPECT_FALSE(callbacks.move_target || callbacks.can_delete || callbacks.swipe_actions);
        EXPECT_FALSE(callbacks.is_decoration || callbacks.is_section_header);
        EXPECT_EQ(callbacks.entry_count(), 10u);
        EXPECT_EQ(callbacks.entry_key(4), 504u);
    }

    TEST_F(ListCallbacksTest, PositionsOfASectionedListWithDecorations)
    {
        count = 3;
        spec->section_key = [](uint64_t row) { return row < 2 ? 1 : 2; };
        spec->build_list_header = [](NodeId) { return RowContent {}; };
        spec->report_visible = true;
        spec->delete_guard = [](uint64_t) { return true; };
        spec->delete_row = [](uint64_t) {};
        auto layout = std::make_shared<ListLayout>(spec);
        ListCallbacks callbacks = build_list_callbacks(list, spec, layout);
        // Header deco(0) H(1) R0(2) R1(3) H(4) R2(5).
        EXPECT_EQ(callbacks.entry_count(), 6u);
        EXPECT_EQ(callbacks.entry_key(0), entry_key_base + 1);
        EXPECT_EQ(callbacks.entry_key(1), section_header_key(1, 0));
        EXPECT_EQ(callbacks.entry_key(3), 501u);
        EXPECT_TRUE(callbacks.is_decoration(0));
        EXPECT_TRUE(callbacks.is_section_header(4));
        EXPECT_FALSE(callbacks.is_section_header(5));
        // No swipe to delete in a list with sections.
        EXPECT_FALSE(callbacks.can_delete);
        callbacks.visible_range(1, 4, 0.0);
        EXPECT_EQ(events, (std::vector<NativeEvent> { rows(0.0, 0, 2) }));
    }

    TEST_F(ListCallbacksTest, SelectionEventsBecomeRowIndices)
    {
        count = 3;
        spec->section_key = [](uint64_t row) { return row < 2 ? 1 : 2; };
        spec->build_list_header = [](NodeId) { return RowContent {}; };
        auto layout = std::make_shared<ListLayout>(spec);
        register_list_layout(list, layout);
        // Header deco(0) H(1) R0(2) R1(3) H(4) R2(5).
        struct Case {
            const char* name;
            NativeEvent in;
            std::optional<NativeEvent> out;
        };
        const Case cases[] = {
            { "selected row", NativeEvent::selected(3), NativeEvent::selected(1) },
            { "deselection passes", NativeEvent::selected(-1), NativeEvent::selected(-1) },
            { "selected header dropped", NativeEvent::selected(1), std::nullopt },
            { "selected list header dropped", NativeEvent::selected(0), std::nullopt },
            { "selected past the end dropped", NativeEvent::selected(6), std::nullopt },
            { "activated row", NativeEvent { EventKind::Activated, payload::Unsigned { 5 } },
                NativeEvent { EventKind::Activated, payload::Unsigned { 2 } } },
            { "activated header dropped", NativeEvent { EventKind::Activated, payload::Unsigned { 4 } },
                std::nullopt },
            { "multi-selection keeps rows",
                NativeEvent { EventKind::SelectedRows, payload::Positions { { 5, -1, 1, 2, 9 } } },
                NativeEvent { EventKind::SelectedRows, payload::Positions { { 2, 0 } } } },
            { "headers only give an empty selection",
                NativeEvent { EventKind::SelectedRows, payload::Positions { { 0, 1, 4 } } },
                NativeEvent { EventKind::SelectedRows, payload::Positions {} } },
            { "other events pass", NativeEvent::tap(), NativeEvent::tap() },
        };
        for (const Case& c : cases)
            EXPECT_EQ(precheck_list_event(list, c.in), c.out) << c.name;
        // A node without a table passes everything unchanged.
        EXPECT_EQ(precheck_list_event(tree->root(), NativeEvent::selected(1)), NativeEvent::selected(1));
        // The registry holds tables weakly.
        layout.reset();
        EXPECT_FALSE(list_layout_for(list));
    }

}
}
