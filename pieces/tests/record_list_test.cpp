#include <zub/core/lists/list_guards.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/model/store.hpp>
#include <zub/pieces/record_list.hpp>
#include <zub/reactive/drain.hpp>

#include <zub/testing/piece_fixture.hpp>

#include "model/task.hpp"
#include "model/track.hpp"

namespace zub::pieces::testing {
namespace {
    struct Note {
        uint64_t id { 0 };
        std::string title;
    };
}
}

template <> struct zub::model::RecordTraits<zub::pieces::testing::Note> {
    using Id = uint64_t;
    static Id id(const zub::pieces::testing::Note& note) { return note.id; }
};

namespace zub::pieces::testing {
namespace {

    using zub::core::EventKind;
    using zub::core::NativeEvent;
    using zub::model::Key;
    using Notes = std::vector<Note>;
    using NoteList = RecordList<Note>;
    using NoteRef = model::RecordRef<Note>;

    std::vector<uint64_t> words(const std::vector<Key>& keys)
    {
        std::vector<uint64_t> out;
        for (Key key : keys)
            out.push_back(key.word());
        return out;
    }

    class RecordListTest : public PieceTest {
    protected:
        model::Store<Note> store = model::Store<Note>::create();
        // The key each row piece showed, one entry per run of its effect.
        std::vector<uint64_t> shown;
        int built { 0 };
        NodeId list;

        void SetUp() override
        {
            PieceTest::SetUp();
            Jobs::install();
            Jobs::main().clear();
        }
        void fill(Notes notes)
        {
            store.replace_all("fill", [&] { return notes; });
            reactive::drain_effects();
        }
        NoteList make(std::function<std::vector<Key>()> keys = {})
        {
            return NoteList(NoteList::Source { store, std::move(keys) }, [this](RecordRow<Note> row) {
                ++built;
                return make_piece([this, row](NodeId parent) {
                    NodeId id = leaf(parent, "zub.label");
                    reactive::Effect::create_plain([this, row] { shown.push_back(row.key.get().word()); });
                    return id;
                });
            });
        }
        void build(NoteList piece) { list = build_piece(boxed(std::move(piece)), root()); }
        HeadlessWidget& widget() { return zub::core::HeadlessToolkit::widget(tree->node(list)->native_view); }
        zub::core::ListCallbacks& binding() { return *widget().list_binding; }
        std::shared_ptr<const zub::core::ListSpec> spec() { return tree->list_info(list); }
        std::vector<uint64_t> native_keys()
        {
            std::vector<uint64_t> out;
            for (uint64_t row = 0; row < spec()->row_count(); ++row)
                out.push_back(spec()->row_key(row));
            return out;
        }
    };

    TEST_F(RecordListTest, AnEmptyStoreShowsNoRowsUntilTheStoreChanges)
    {
        build(make());
        EXPECT_EQ(spec()->row_count(), 0u);
        EXPECT_EQ(spec()->row_key(0), 0u) << "past the end";
        fill({ { 7, "seven" }, { 3, "three" }, { 12, "twelve" } });
        EXPECT_EQ(native_keys(), (std::vector<uint64_t> { 7, 3, 12 }))
            << "the records' keys, in store order, as the row keys unchanged";
        fill({ { 3, "three" } });
        EXPECT_EQ(native_keys(), std::vector<uint64_t> { 3 });
    }

    TEST_F(RecordListTest, TheKeysFunctionChoosesTheRowsAndTheirOrder)
    {
        fill({ { 1, "a" }, { 2, "b" }, { 3, "c" }, { 4, "d" } });
        reactive::Signal<std::vector<Key>> chosen
            = reactive::Signal<std::vector<Key>>::create(std::vector<Key> { Key(4), Key(2) });
        build(make([chosen] { return chosen.get(); }));
        EXPECT_EQ(native_keys(), (std::vector<uint64_t> { 4, 2 }));
        chosen.set({ Key(3), Key(1), Key(4) });
        reactive::drain_effects();
        EXPECT_EQ(native_keys(), (std::vector<uint64_t> { 3, 1, 4 }));
        fill({ { 9, "z" } });
        EXPECT_EQ(native_keys(), (std::vector<uint64_t> { 3, 1, 4 }))
            << "the store is not read when the keys function decides";
    }

    TEST_F(RecordListTest, ACellFollowsARebindThroughItsKeyWithoutANewPiece)
    {
        fill({ { 5, "e" }, { 6, "f" }, { 8, "h" } });
        build(make());
        zub::core::NativeView cell = zub::core::HeadlessToolkit::make_cell_widget();
        binding().bind_cell(0, cell);
        reactive::drain_effects();
        binding().bind_cell(2, cell);
        reactive::drain_effects();
        EXPECT_EQ(built, 1) << "the row piece stays";
        EXPECT_EQ(shown, (std::vector<uint64_t> { 5, 8 }));
        zub::core::NativeView past = zub::core::HeadlessToolkit::make_cell_widget();
        binding().bind_cell(3, past);
        reactive::drain_effects();
        EXPECT_EQ(built, 1) << "no record there, no piece";
    }

    TEST_F(RecordListTest, ARecordInsertedBeforeTheBoundCellsLeavesThemShowingTheirRecords)
    {
        fill({ { 5, "e" }, { 6, "f" }, { 8, "h" }, { 9, "i" } });
        reactive::Signal<std::vector<Key>> chosen
            = reactive::Signal<std::vector<Key>>::create(std::vector<Key> { Key(5), Key(6), Key(8) });
        build(make([chosen] { return chosen.get(); }));
        std::vector<zub::core::NativeView> cells;
        for (uint64_t row = 0; row < 3; ++row) {
            cells.push_back(zub::core::HeadlessToolkit::make_cell_widget());
            binding().bind_cell(row, cells.back());
        }
        reactive::drain_effects();
        ASSERT_EQ(shown, (std::vector<uint64_t> { 5, 6, 8 }));
        auto index_of = [&](size_t cell) {
            return tree->list_state(list)->cells.at(zub::core::cell_handle(cells[cell].get())).index;
        };

        chosen.set({ Key(9), Key(5), Key(6), Key(8) });
        reactive::drain_effects();
        EXPECT_EQ(shown, (std::vector<uint64_t> { 5, 6, 8 })) << "no row piece ran again";
        for (size_t cell = 0; cell < 3; ++cell)
            EXPECT_EQ(index_of(cell), std::optional<uint64_t>(cell + 1));
        EXPECT_EQ(built, 3);

        // A cell the native list points at another record shows that one.
        binding().bind_cell(0, cells[0]);
        reactive::drain_effects();
        EXPECT_EQ(shown, (std::vector<uint64_t> { 5, 6, 8, 9 }));
    }

    TEST_F(RecordListTest, ActivationAndSelectionHandTheApplicationTheRecords)
    {
        fill({ { 10, "j" }, { 11, "k" }, { 12, "l" }, { 13, "m" } });
        std::vector<NoteRef> activated;
        std::vector<NoteRef> selected;
        std::vector<std::vector<uint64_t>> changes;
        build(make()
                  .multi_select()
                  .on_activate([&](const NoteRef& row) { activated.push_back(row); })
                  .on_select([&](const NoteRef& row) { selected.push_back(row); })
                  .on_selection_change([&](const std::vector<NoteRef>& rows) {
                      std::vector<Key> keys;
                      for (const NoteRef& row : rows)
                          keys.push_back(row.key);
                      changes.push_back(words(keys));
                  }));
        post(list, NativeEvent { EventKind::Activated, zub::core::payload::Unsigned { 2 } });
        post(list, NativeEvent { EventKind::Activated, zub::core::payload::Unsigned { 4 } });
        ASSERT_EQ(activated.size(), 1u) << "an index past the end activates nothing";
        EXPECT_EQ(activated[0].key, Key(12));
        EXPECT_TRUE(activated[0].store == store) << "the list's own store";
        EXPECT_EQ(activated[0].node, model::path_node(model::PathAddress { store.node(), 12 }))
            << "the record's node in the store";

        post(list, NativeEvent { EventKind::SelectedRows, zub::core::payload::Positions { { 3, 1, 9 } } });
        post(list, NativeEvent::selected(0));
        post(list, NativeEvent::selected(-1));
        EXPECT_EQ(changes, (std::vector<std::vector<uint64_t>> { { 13, 11 }, { 10 }, {} }))
            << "in the order given, past the end left out";
        ASSERT_EQ(selected.size(), 1u) << "a deselection is no selection";
        EXPECT_EQ(selected[0].key, Key(10));
    }

    TEST_F(RecordListTest, TheListsOwnMovesAndDeletesEditOnlyTheKeysItShows)
    {
        fill({ { 1, "a" }, { 2, "b" }, { 3, "c" } });
        std::vector<std::pair<uint64_t, uint64_t>> moves;
        std::vector<uint64_t> deletes;
        build(make()
                  .on_move([&](uint64_t from, uint64_t to) { moves.emplace_back(from, to); })
                  .on_delete([&](uint64_t row) { deletes.push_back(row); }));
        ASSERT_TRUE(spec()->move_commit && spec()->delete_row);
        spec()->move_commit(2, 0);
        EXPECT_EQ(native_keys(), (std::vector<uint64_t> { 3, 1, 2 }));
        spec()->delete_row(1);
        EXPECT_EQ(native_keys(), (std::vector<uint64_t> { 3, 2 }));
        reactive::drain_effects();
        EXPECT_EQ(moves, (std::vector<std::pair<uint64_t, uint64_t>> { { 2, 0 } }));
        EXPECT_EQ(deletes, std::vector<uint64_t> { 1 });
        EXPECT_EQ(store.len(), 3u) << "the records stay: the application decides";
    }

    // The model page's tasks and the query page's tracks as store-backed lists: the user's moves
    // stay through field edits and give way to the store's order when records come or go.
    class StoreBackedListTest : public PieceTest {
    protected:
        template <class R> NodeId build_list(model::Store<R> records)
        {
            RecordList<R> piece(
                typename KeyedRowStore<R>::Source { std::move(records) }, [this](RecordRow<R>) {
                    return make_piece([this](NodeId parent) { return leaf(parent, "zub.label"); });
                });
            return build_piece(boxed(std::move(piece).on_move([](uint64_t, uint64_t) {})), root());
        }
        std::vector<uint64_t> keys_of(NodeId list)
        {
            std::shared_ptr<const zub::core::ListSpec> spec = tree->list_info(list);
            std::vector<uint64_t> out;
            for (uint64_t row = 0; row < spec->row_count(); ++row)
                out.push_back(spec->row_key(row));
            return out;
        }
        void move(NodeId list, uint64_t from, uint64_t to) { tree->list_info(list)->move_commit(from, to); }
    };

    TEST_F(StoreBackedListTest, TasksKeepTheMovedOrderUntilATaskIsAdded)
    {
        auto tasks = model::Store<vitrello::Task>::create(model::StoreData<vitrello::Task>::from_records(
            { { 1, "Task 1", false }, { 2, "Task 2", false }, { 3, "Task 3", false } }));
        NodeId list = build_list(tasks);
        EXPECT_EQ(keys_of(list), (std::vector<uint64_t> { 1, 2, 3 }));
        move(list, 0, 2);
        EXPECT_EQ(keys_of(list), (std::vector<uint64_t> { 2, 3, 1 })) << "[a, b, c] 0 -> 2";
        move(list, 0, 3);
        move(list, 3, 0);
        EXPECT_EQ(keys_of(list), (std::vector<uint64_t> { 2, 3, 1 })) << "an index equal to the count";
        tasks.set_field(vitrello::task_done(tasks, model::Key(3)), true);
        reactive::drain_effects();
        EXPECT_EQ(keys_of(list), (std::vector<uint64_t> { 2, 3, 1 })) << "a field edit keeps the moved order";
        vitrello::add_task(tasks);
        reactive::drain_effects();
        EXPECT_EQ(keys_of(list), (std::vector<uint64_t> { 1, 2, 3, 4 }))
            << "the store's order replaces the moved one";
    }

    TEST_F(StoreBackedListTest, TracksKeepTheMovedOrderUntilATrackIsRemoved)
    {
        auto tracks = model::Store<vitrello::Track>::create(model::StoreData<vitrello::Track>::from_records(
            { { 1, "a", 0, false, 0, 0 }, { 2, "b", 0, false, 0, 0 }, { 3, "c", 0, false, 0, 0 } }));
        NodeId list = build_list(tracks);
        move(list, 2, 0);
        EXPECT_EQ(keys_of(list), (std::vector<uint64_t> { 3, 1, 2 })) << "[a, b, c] 2 -> 0";
        vitrello::toggle_starred(tracks, model::Key(1));
        reactive::drain_effects();
        EXPECT_EQ(keys_of(list), (std::vector<uint64_t> { 3, 1, 2 }));
        tracks.transact("remove", model::ChangeKind::Removed, model::Key(2),
            [](model::StoreData<vitrello::Track>& data) { data.remove(model::Key(2)); });
        reactive::drain_effects();
        EXPECT_EQ(keys_of(list), (std::vector<uint64_t> { 1, 3 }));
    }

}
}
