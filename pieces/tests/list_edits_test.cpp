#include <zub/core/tree/node_handler.hpp>
#include <zub/pieces/list_edits.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::EventKind;
    using zub::core::NativeEvent;
    using zub::core::SwipeEdge;

    using Rows = ListRows<std::string, std::string>;

    class ListEditsTest : public PieceTest {
    protected:
        std::vector<std::string> items { "a", "b", "c", "d" };
        std::shared_ptr<Rows> rows;
        std::vector<NativeEvent> events;
        NodeId list;

        void SetUp() override
        {
            PieceTest::SetUp();
            Jobs::install();
            auto store = std::make_shared<RowStore<std::string, std::string>>(
                std::make_shared<RowStore<std::string, std::string>::Items>([this] { return items; }),
                std::make_shared<RowStore<std::string, std::string>::KeyOf>(
                    [](const std::string& row) { return row; }));
            rows = std::make_shared<Rows>(store);
            store->refresh();
            list = leaf(root(), "zub.list");
            rows->node = list;
            zub::core::ListSpec spec;
            spec.row_count = [store] { return store->row_count(); };
            spec.row_key = [store](uint64_t row) { return store->row_key_at(row); };
            tree->mount_list(list, std::move(spec));
            zub::core::on_node_event(list, [this](const NativeEvent& event) { events.push_back(event); });
        }
        std::vector<std::string> order()
        {
            std::vector<std::string> out;
            for (uint64_t i = 0; i < rows->store->row_count(); ++i)
                out.push_back(*rows->store->row_at(i));
            return out;
        }
        std::vector<uint64_t> keys_of(std::vector<std::string> names)
        {
            std::vector<uint64_t> out;
            for (const std::string& name : names)
                out.push_back(row_key(name));
            return out;
        }
        static NativeEvent moved(uint64_t from, uint64_t to)
        {
            return NativeEvent { EventKind::ListMove, zub::core::payload::Pair { from, to, std::nullopt } };
        }
    };

    TEST_F(ListEditsTest, MovesAndRemovalsEditTheRowsAtOnceAndPostWhatTheyDid)
    {
        struct Case {
            const char* name;
            std::function<void(Rows&)> edit;
            std::vector<std::string> order;
            std::vector<NativeEvent> posted;
        };
        for (const Case& c :
            {
                Case { "2 to 0", [](Rows& r) { r.move_row(2, 0); }, { "c", "a", "b", "d" }, { moved(2, 0) } },
                Case { "0 to 3", [](Rows& r) { r.move_row(0, 3); }, { "b", "c", "d", "a" }, { moved(0, 3) } },
                Case { "onto itself", [](Rows& r) { r.move_row(1, 1); }, { "a", "b", "c", "d" },
                    { moved(1, 1) } },
                Case { "to the row count", [](Rows& r) { r.move_row(1, 4); }, { "a", "b", "c", "d" }, {} },
                Case { "remove 1", [](Rows& r) { r.remove_row(1); }, { "a", "c", "d" },
                    { NativeEvent { EventKind::ListRemove, zub::core::payload::Unsigned { 1 } } } },
                Case {
                    "remove at the row count", [](Rows& r) { r.remove_row(4); }, { "a", "b", "c", "d" }, {} },
            }) {
            SCOPED_TRACE(c.name);
            rows->store->refresh();
            *rows->edit_snapshot.borrow_mut() = std::nullopt;
            events.clear();
            c.edit(*rows);
            EXPECT_EQ(order(), c.order);
            EXPECT_EQ(*rows->store->keys(), keys_of(c.order));
            EXPECT_EQ(events, c.posted);
            if (c.posted.empty())
                EXPECT_FALSE(*rows->edit_snapshot.borrow()) << "nothing changed, nothing kept";
            else {
                std::optional<RowKeys> kept = *rows->edit_snapshot.borrow();
                ASSERT_TRUE(kept);
                EXPECT_EQ(**kept, keys_of(c.order));
                EXPECT_EQ(*kept, rows->store->keys()) << "the edit's keys are the store's own";
            }
            EXPECT_TRUE(rows->section_keys.borrow()->empty()) << "a list without sections keeps none";
        }
    }

    TEST_F(ListEditsTest, SectionKeysFollowTheEdits)
    {
        *rows->section_keys.borrow_mut() = { 10, 10, 20, 20 };
        rows->move_row(0, 3);
        EXPECT_EQ(*rows->section_keys.borrow(), (std::vector<uint64_t> { 10, 20, 20, 10 }));
        rows->remove_row(1);
        EXPECT_EQ(*rows->section_keys.borrow(), (std::vector<uint64_t> { 10, 20, 10 }));
        EXPECT_EQ(rows->key_at(2), 10u);
        EXPECT_EQ(rows->key_at(3), 0u) << "at the length";
    }

    TEST_F(ListEditsTest, GuardsDecideDeletesAndMoves)
    {
        int guard_calls = 0;
        MoveOptions off { false, [&](uint64_t, uint64_t) {
                             ++guard_calls;
                             return MoveDecision::allow();
                         } };
        EXPECT_EQ(can_move(off, 0, 1), move_refused);
        EXPECT_EQ(guard_calls, 0) << "a disabled move asks no guard";
        struct Case {
            const char* name;
            MoveDecision decision;
            uint64_t answer;
        };
        for (const Case& c :
            { Case { "allow", MoveDecision::allow(), 2 }, Case { "deny", MoveDecision::deny(), move_refused },
                Case { "elsewhere, even past the rows", MoveDecision::move_to(7), 7 } }) {
            SCOPED_TRACE(c.name);
            MoveOptions options { BoolSource::dynamic([] { return true; }),
                [&](uint64_t, uint64_t) { return c.decision; } };
            EXPECT_EQ(can_move(options, 0, 2), c.answer);
        }
        EXPECT_EQ(can_move(MoveOptions {}, 3, 1), 1u) << "no guard";

        EXPECT_TRUE(can_delete(DeleteOptions {}, 99));
        EXPECT_FALSE(can_delete(DeleteOptions { false, {} }, 0));
        DeleteOptions guarded { true, [](uint64_t index) { return index % 2 == 0; } };
        EXPECT_TRUE(can_delete(guarded, 2));
        EXPECT_FALSE(can_delete(guarded, 1));
    }

    TEST_F(ListEditsTest, SwipeActionsShowTheirTitlesAsTheyAreNowAndPressesArePosted)
    {
        int generation = 0;
        std::optional<SwipeProvider> trailing = SwipeProvider([&](uint64_t index) {
            return std::vector<SwipeAction> { SwipeAction { "delete", TextSource::dynamic([&, index] {
                                                               return "Delete " + std::to_string(index) + "#"
                                                                   + std::to_string(generation);
                                                           }),
                true, {} } };
        });
        EXPECT_TRUE(swipe_actions(std::nullopt, trailing, 1, SwipeEdge::Leading).empty());
        std::vector<zub::core::SwipeAction> shown
            = swipe_actions(std::nullopt, trailing, 1, SwipeEdge::Trailing);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].id, "delete");
        EXPECT_EQ(shown[0].title, "Delete 1#0");
        EXPECT_TRUE(shown[0].destructive);
        ++generation;
        EXPECT_EQ(swipe_actions(std::nullopt, trailing, 1, SwipeEdge::Trailing)[0].title, "Delete 1#1");

        events.clear();
        rows->row_action(2, SwipeEdge::Trailing, 5);
        rows->row_action(4, SwipeEdge::Leading, 0);
        EXPECT_EQ(events,
            (std::vector<NativeEvent> {
                NativeEvent { EventKind::RowAction, zub::core::payload::RowAction { 2, 5, 1 } } }))
            << "an action index past the offer is posted; a row past the end is not";
    }

    TEST_F(ListEditsTest, SelectionReachesTheNativeListAtALaterTurn)
    {
        std::vector<zub::core::ListUpdate> sent;
        toolkit->on_update = [&](zub::core::HeadlessWidget&, const PropsValue& props) {
            if (const auto* update = props.get<zub::core::ListUpdate>())
                sent.push_back(*update);
        };
        using Tag = zub::core::ListUpdate::Tag;
        std::optional<std::string> selected = "c";
        rows->reveal_pending = true;
        rows->select_row([&] { return selected; });
        EXPECT_FALSE(rows->reveal_pending) << "the reveal travels with the job";
        EXPECT_TRUE(sent.empty()) << "nothing reaches the native list in this turn";
        Jobs::run(Jobs::main());
        ASSERT_GE(sent.size(), 1u);
        EXPECT_EQ(sent[0].tag, Tag::Select);
        EXPECT_EQ(sent[0].positions, std::vector<uint64_t> { 2 });

        for (std::optional<std::string> none :
            { std::optional<std::string>("zz"), std::optional<std::string>() }) {
            sent.clear();
            selected = none;
            rows->reveal_pending = true;
            rows->select_row([&] { return selected; });
            EXPECT_TRUE(rows->reveal_pending) << "kept for a later pass when no row holds the key";
            Jobs::run(Jobs::main());
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].tag, Tag::Select);
            EXPECT_TRUE(sent[0].positions.empty()) << "the native selection is cleared";
        }
    }

}
}
