#include <algorithm>
#include <map>
#include <random>
#include <set>

#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/lists/list_access.hpp>
#include <zub/core/lists/list_callbacks.hpp>
#include <zub/core/lists/list_row_updates.hpp>
#include <zub/reactive/scope.hpp>

#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    using Tag = ListUpdate::Tag;

    // A mounted native list whose rows are the keys in `keys`; its builders record what they built
    // and the rebind callbacks record the index each cell was pointed at.
    class ListRowsTest : public TreeTest {
    protected:
        std::vector<uint64_t> keys { 1, 2, 3 };
        std::vector<std::string> built;
        std::map<std::string, std::vector<uint64_t>> rebinds; // by content name
        NodeId list;

        RowContent content(std::string name)
        {
            built.push_back(name);
            auto rebind = std::make_shared<Rebind>([this, name](uint64_t index) {
                rebinds[name].push_back(index);
                return true;
            });
            return RowContent { reactive::current_scope(), rebind };
        }
        ListSpec spec()
        {
            ListSpec s;
            s.row_count = [this] { return uint64_t(keys.size()); };
            s.row_key = [this](uint64_t row) { return keys[row]; };
            s.build_row = [this](uint64_t row, NodeId) { return content("row" + std::to_string(row)); };
            return s;
        }
        void mount(ListSpec s)
        {
            list = make("zub.list", true);
            tree->append_child(tree->root(), list);
            with_tree_mount_list(list, std::move(s));
        }
        ListCallbacks& binding() { return *widget_of(list).list_binding; }
        std::vector<ListUpdate>& updates() { return widget_of(list).list_updates; }
        // `count` new cells bound to the display positions from `first` on.
        std::vector<NativeView> bind_cells(uint64_t count, uint64_t first = 0)
        {
            std::vector<NativeView> cells;
            for (uint64_t row = 0; row < count; ++row) {
                cells.push_back(HeadlessToolkit::make_cell_widget());
                binding().bind_cell(first + row, cells.back());
            }
            return cells;
        }
        const ListCell& cell_of(const NativeView& cell)
        {
            return tree->list_state(list)->cells.at(cell_handle(cell.get()));
        }
    };

    TEST_F(ListRowsTest, BindingBuildsOnceAndThenRebinds)
    {
        ListSpec s = spec();
        s.row_height = 32;
        mount(std::move(s));
        NativeView cell = HeadlessToolkit::make_cell_widget();
        binding().bind_cell(1, cell);
        binding().bind_cell(2, cell);
        EXPECT_EQ(built, std::vector<std::string> { "row1" });
        EXPECT_EQ(rebinds["row1"], std::vector<uint64_t> { 2 });
        uint64_t handle = cell_handle(cell.get());
        EXPECT_EQ(tree->list_bound_rows(list).at(0).row_key, 3u);
        // The cell was laid out at the window's width (the list has no frame yet).
        EXPECT_EQ(binding().measure_cell(handle, 250).width, 250.0);
        EXPECT_EQ(binding().cell_height(handle), 32.0);
    }

    TEST_F(ListRowsTest, ACellMovesBetweenHeaderAndRowContent)
    {
        ListSpec s = spec();
        s.section_key = [](uint64_t row) { return row < 2 ? 10 : 20; };
        s.build_section_header
            = [this](uint64_t first, NodeId) { return content("header" + std::to_string(first)); };
        s.top_spacer_height = 6;
        mount(std::move(s));
        // Entries: spacer, header(0), row0, row1, header(2), row2.
        NativeView cell = HeadlessToolkit::make_cell_widget();
        binding().bind_cell(4, cell);
        EXPECT_EQ(built, std::vector<std::string> { "header2" });
        reactive::ScopeKey header_scope = tree->list_state(list)->cells.begin()->second.scope;
        binding().bind_cell(3, cell);
        EXPECT_EQ(built, (std::vector<std::string> { "header2", "row1" }));
        EXPECT_FALSE(reactive::Scope::is_alive(header_scope));

        NativeView spacer = HeadlessToolkit::make_cell_widget();
        binding().bind_cell(0, spacer);
        binding().bind_cell(0, spacer);
        EXPECT_EQ(built.size(), 2u); // a spacer builds nothing and is never rebound
        EXPECT_EQ(binding().cell_height(cell_handle(spacer.get())), 6.0);
        EXPECT_TRUE(rebinds.empty());
    }

    TEST_F(ListRowsTest, CellsBoundDuringATreeOperationAreBoundRightAfterIt)
    {
        mount(spec());
        NativeView cell = HeadlessToolkit::make_cell_widget();
        with_tree([&](NativeTree&) {
            binding().bind_cell(0, cell);
            EXPECT_TRUE(built.empty());
            EXPECT_EQ(binding().cell_height(cell_handle(cell.get())), 0.0);
        });
        EXPECT_EQ(built, std::vector<std::string> { "row0" });

        reactive::ScopeKey scope = tree->list_state(list)->cells.begin()->second.scope;
        with_tree([&](NativeTree&) { binding().release_cell(cell_handle(cell.get())); });
        EXPECT_TRUE(tree->list_bound_cells(list).empty());
        EXPECT_FALSE(reactive::Scope::is_alive(scope));
    }

    TEST_F(ListRowsTest, OutcomesOfRowKeyChanges)
    {
        struct Case {
            const char* name;
            std::function<void(ListSpec&)> configure;
            std::vector<uint64_t> before;
            std::vector<uint64_t> after;
            RowKeysOutcome outcome;
            std::vector<ListOp> ops;
        };
        auto empty_view = [](ListSpec& s) { s.build_empty_view = [](NodeId) { return RowContent {}; }; };
        auto header_and_empty = [&](ListSpec& s) {
            empty_view(s);
            s.build_list_header = [](NodeId) { return RowContent {}; };
        };
        const std::vector<Case> cases {
            { "same keys", {}, { 1, 2, 3 }, { 1, 2, 3 }, RowKeysOutcome::Unchanged, {} },
            { "appended", {}, { 1, 2 }, { 1, 2, 3, 4 }, RowKeysOutcome::Applied,
                { ListOp::insert(2), ListOp::insert(2) } },
            { "removed", {}, { 1, 2, 3 }, { 1, 3 }, RowKeysOutcome::Applied, { ListOp::remove(1) } },
            { "moved and inserted", {}, { 1, 2, 3 }, { 3, 1, 2, 4 }, RowKeysOutcome::Applied,
                { ListOp::insert(3), ListOp::move(2, 0) } },
            { "nothing in common", {}, { 1, 2, 3 }, { 4, 5 }, RowKeysOutcome::Reloaded, {} },
            { "a key twice", {}, { 1, 2 }, { 1, 2, 1 }, RowKeysOutcome::Reloaded, {} },
            { "empty view only, filled", empty_view, {}, { 1, 2, 3 }, RowKeysOutcome::Reloaded, {} },
            { "header and empty view, filled", header_and_empty, {}, { 1, 2, 3 }, RowKeysOutcome::Applied,
                { ListOp::remove(1), ListOp::insert(1), ListOp::insert(1), ListOp::insert(1) } },
            { "header and empty view, emptied", header_and_empty, { 1, 2, 3 }, {}, RowKeysOutcome::Applied,
                { ListOp::remove(3), ListOp::remove(2), ListOp::remove(1), ListOp::insert(1) } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ListSpec s = spec();
            if (c.configure)
                c.configure(s);
            keys = c.after;
            mount(std::move(s));
            EXPECT_EQ(apply_row_keys(list, c.before, std::nullopt, c.after, std::nullopt), c.outcome);
            if (c.outcome == RowKeysOutcome::Unchanged) {
                EXPECT_TRUE(updates().empty());
            } else {
                ASSERT_FALSE(updates().empty());
                EXPECT_EQ(
                    updates()[0].tag, c.outcome == RowKeysOutcome::Applied ? Tag::Changes : Tag::Reload);
                EXPECT_EQ(updates()[0].changes, c.ops);
            }
        }
        NodeId plain = make("zub.container", true);
        EXPECT_EQ(apply_row_keys(plain, { 1 }, std::nullopt, { 2 }, std::nullopt), RowKeysOutcome::Unchanged);
    }

    TEST_F(ListRowsTest, SectionKeysChangeTheEntries)
    {
        ListSpec s = spec();
        s.section_key = [](uint64_t) { return 0; };
        s.build_section_header = [](uint64_t, NodeId) { return RowContent {}; };
        mount(std::move(s));
        // One section becomes two: a second header appears before row 3.
        EXPECT_EQ(apply_row_keys(
                      list, keys, std::vector<uint64_t> { 5, 5, 5 }, keys, std::vector<uint64_t> { 5, 5, 6 }),
            RowKeysOutcome::Applied);
        ASSERT_EQ(updates().size(), 1u);
        EXPECT_EQ(updates()[0].changes, std::vector<ListOp> { ListOp::insert(3) });
    }

    TEST_F(ListRowsTest, BoundCellsFollowTheirKeysAndCellsOfRemovedKeysAreLeftAlone)
    {
        mount(spec());
        NativeView a = HeadlessToolkit::make_cell_widget();
        NativeView b = HeadlessToolkit::make_cell_widget();
        NativeView c = HeadlessToolkit::make_cell_widget();
        binding().bind_cell(0, a); // key 1
        binding().bind_cell(1, b); // key 2
        binding().bind_cell(2, c); // key 3
        NodeId cell_b = tree->list_state(list)->cells.at(cell_handle(b.get())).node;
        tree->node_mut(cell_b)->frame.reset();

        std::vector<uint64_t> before = keys;
        keys = { 3, 1 };
        EXPECT_EQ(apply_row_keys(list, before, std::nullopt, keys, std::nullopt), RowKeysOutcome::Applied);
        EXPECT_EQ(rebinds["row0"], std::vector<uint64_t> { 1 });
        EXPECT_EQ(rebinds["row2"], std::vector<uint64_t> { 0 });
        EXPECT_FALSE(rebinds.count("row1"));
        EXPECT_FALSE(tree->frame(cell_b).has_value()); // not laid out again

        // Unchanged keys still rebind: the rows' data may have changed.
        EXPECT_EQ(apply_row_keys(list, keys, std::nullopt, keys, std::nullopt), RowKeysOutcome::Unchanged);
        EXPECT_EQ(rebinds["row0"], (std::vector<uint64_t> { 1, 1 }));
    }

    TEST_F(ListRowsTest, CellsWithoutARebindOnlyLearnTheirNewIndex)
    {
        keys = { 1, 2, 3, 4 };
        ListSpec s = spec();
        s.build_row = [this](uint64_t row, NodeId) {
            built.push_back("fixed" + std::to_string(row));
            return RowContent { reactive::current_scope(), nullptr };
        };
        mount(std::move(s));
        std::vector<NativeView> cells = bind_cells(4);
        auto cell_of = [&](size_t at) { return ListRowsTest::cell_of(cells[at]); };
        for (size_t at = 0; at < 4; ++at)
            tree->node_mut(cell_of(at).node)->frame.reset();

        std::vector<uint64_t> before = keys;
        keys = { 1, 9, 2, 3, 4 };
        EXPECT_EQ(apply_row_keys(list, before, std::nullopt, keys, std::nullopt), RowKeysOutcome::Applied);
        struct Case {
            size_t cell;
            uint64_t index;
        };
        for (const Case& c : { Case { 0, 0 }, Case { 1, 2 }, Case { 2, 3 }, Case { 3, 4 } }) {
            SCOPED_TRACE(c.cell);
            EXPECT_EQ(cell_of(c.cell).index, std::optional<uint64_t>(c.index));
            EXPECT_FALSE(tree->frame(cell_of(c.cell).node).has_value()) << "not laid out again";
        }
        EXPECT_EQ(built.size(), 4u) << "nothing built again";
    }

    // A row inserted before the bound cells, in a plain list (the change at one place) and in a
    // list with sections (every bound cell pointed at its entry again).
    class KeptCellsTest : public ListRowsTest, public ::testing::WithParamInterface<bool> { };

    TEST_P(KeptCellsTest, ACellWhoseRebindKeptWhatItShowsOnlyLearnsItsNewIndex)
    {
        // The rebind of the row that changed under its key answers true, the others false.
        bool sectioned = GetParam();
        keys = { 1, 2, 3, 4 };
        std::vector<uint64_t> asked;
        ListSpec s = spec();
        s.build_row = [&](uint64_t, NodeId) {
            auto rebind = std::make_shared<Rebind>([&](uint64_t at) {
                asked.push_back(at);
                return at == 3;
            });
            return RowContent { reactive::current_scope(), rebind };
        };
        if (sectioned) {
            s.section_key = [](uint64_t) { return 7; };
            s.build_section_header = [](uint64_t, NodeId) { return RowContent {}; };
        }
        mount(std::move(s));
        uint64_t shift = sectioned ? 1 : 0; // the section header comes first
        std::vector<NativeView> cells = bind_cells(4, shift);
        auto cell_of = [&](size_t at) { return ListRowsTest::cell_of(cells[at]); };
        for (size_t at = 0; at < 4; ++at)
            tree->node_mut(cell_of(at).node)->frame.reset();
        asked.clear();

        std::vector<uint64_t> before = keys;
        keys = { 9, 1, 2, 3, 4 };
        std::optional<std::vector<uint64_t>> old_sections;
        std::optional<std::vector<uint64_t>> new_sections;
        if (sectioned) {
            old_sections = std::vector<uint64_t>(4, 7);
            new_sections = std::vector<uint64_t>(5, 7);
        }
        EXPECT_EQ(apply_row_keys(list, before, old_sections, keys, new_sections), RowKeysOutcome::Applied);
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, (std::vector<uint64_t> { 1, 2, 3, 4 })) << "every cell is asked about its new row";
        for (size_t at = 0; at < 4; ++at) {
            SCOPED_TRACE(at);
            EXPECT_EQ(cell_of(at).index, std::optional<uint64_t>(at + 1));
            EXPECT_EQ(tree->frame(cell_of(at).node).has_value(), at == 2)
                << "only the cell whose row changed is laid out again";
        }
    }
    INSTANTIATE_TEST_SUITE_P(ListRows, KeptCellsTest, ::testing::Bool());

    TEST_F(ListRowsTest, OnlyTheCellsOfTheChangedRowsAreAskedToRebind)
    {
        keys = { 1, 2, 3, 4 };
        mount(spec());
        std::vector<NativeView> cells = bind_cells(4);
        auto cell_of = [&](size_t at) { return ListRowsTest::cell_of(cells[at]); };
        struct Case {
            const char* name;
            std::optional<RowSpan> changed;
            std::vector<std::string> asked; // the contents rebound, by the row first built
        };
        // Each case inserts a row at 1 (key 10, 11, ...), before the cells of the rows first built
        // at 1 to 3, and rebinds the cells whose rows' data may have changed.
        uint64_t next = 10;
        for (const Case& c : {
                 Case { "not known", std::nullopt, { "row0", "row1", "row2", "row3" } },
                 Case { "the new row only", RowSpan { 1, 2 }, {} },
                 Case { "one shifted row", RowSpan { 5, 6 }, { "row2" } },
             }) {
            SCOPED_TRACE(c.name);
            rebinds.clear();
            for (size_t at = 0; at < 4; ++at)
                tree->node_mut(cell_of(at).node)->frame.reset();
            std::vector<uint64_t> before = keys;
            keys.insert(keys.begin() + 1, next++);
            EXPECT_EQ(apply_row_keys(list, before, std::nullopt, keys, std::nullopt, c.changed),
                RowKeysOutcome::Applied);
            std::vector<std::string> asked;
            for (const auto& [name, at] : rebinds)
                asked.push_back(name);
            EXPECT_EQ(asked, c.asked);
            for (size_t at = 0; at < 4; ++at) {
                SCOPED_TRACE(at);
                EXPECT_EQ(cell_of(at).index, std::optional<uint64_t>(at == 0 ? 0 : keys.size() - 4 + at))
                    << "every shifted cell learns its new index";
                bool rebound
                    = std::find(c.asked.begin(), c.asked.end(), "row" + std::to_string(at)) != c.asked.end();
                EXPECT_EQ(tree->frame(cell_of(at).node).has_value(), rebound)
                    << "only a rebound cell is laid out again";
            }
        }
    }

    TEST_F(ListRowsTest, RandomBindsReleasesAndRowChangesKeepThePlacedRowsAndMoveEachCellWithItsRow)
    {
        keys.clear();
        for (uint64_t key = 1; key <= 40; ++key)
            keys.push_back(key);
        mount(spec());
        std::mt19937 random(42);
        std::vector<NativeView> pool;
        for (int k = 0; k < 12; ++k)
            pool.push_back(HeadlessToolkit::make_cell_widget());
        uint64_t next_key = 100;
        // What the placed rows must hold: every bound row cell with an index, each entry at the
        // slot its cell names.
        auto check_placed = [&] {
            const ListState* state = tree->list_state(list);
            std::multiset<std::pair<uint64_t, uint64_t>> wanted;
            for (const auto& [handle, cell] : state->cells) {
                if (cell.bound && cell.kind == CellKind::Row && cell.index) {
                    wanted.emplace(*cell.index, handle);
                    ASSERT_TRUE(cell.placed);
                    ASSERT_LT(*cell.placed, state->placed_rows.size());
                    EXPECT_EQ(state->placed_rows[*cell.placed], (PlacedRow { *cell.index, handle }));
                } else {
                    EXPECT_FALSE(cell.placed);
                }
            }
            std::multiset<std::pair<uint64_t, uint64_t>> held;
            for (const PlacedRow& placed : state->placed_rows)
                held.emplace(placed.index, placed.handle);
            EXPECT_EQ(held, wanted);
        };
        for (int step = 0; step < 600; ++step) {
            SCOPED_TRACE(step);
            size_t which = random() % pool.size();
            uint64_t handle = cell_handle(pool[which].get());
            switch (random() % 6) {
            case 0:
            case 1:
                binding().bind_cell(random() % keys.size(), pool[which]);
                break;
            case 2:
                binding().unbind_cell(handle);
                break;
            case 3:
                binding().release_cell(handle);
                pool[which] = HeadlessToolkit::make_cell_widget();
                break;
            default: {
                // One row in, out or moved somewhere; the rows' data known unchanged or not.
                std::vector<uint64_t> before = keys;
                size_t at = random() % keys.size();
                switch (random() % 3) {
                case 0:
                    keys.insert(keys.begin() + ptrdiff_t(at), next_key++);
                    break;
                case 1:
                    if (keys.size() > 2)
                        keys.erase(keys.begin() + ptrdiff_t(at));
                    break;
                default: {
                    uint64_t moved = keys[at];
                    keys.erase(keys.begin() + ptrdiff_t(at));
                    keys.insert(keys.begin() + ptrdiff_t(random() % (keys.size() + 1)), moved);
                }
                }
                std::optional<RowSpan> changed;
                if (random() % 2)
                    changed = RowSpan { 0, 0 };
                // Where each bound cell that shows its row's key is to be afterwards.
                std::map<uint64_t, uint64_t> expected;
                for (const auto& [h, cell] : tree->list_state(list)->cells)
                    if (cell.bound && cell.index && *cell.index < before.size()
                        && before[*cell.index] == cell.row_key)
                        if (auto found = std::find(keys.begin(), keys.end(), cell.row_key);
                            found != keys.end())
                            expected[h] = uint64_t(found - keys.begin());
                apply_row_keys(list, before, std::nullopt, keys, std::nullopt, changed);
                for (const auto& [h, index] : expected)
                    EXPECT_EQ(tree->list_state(list)->cells.at(h).index, std::optional<uint64_t>(index))
                        << "the cell of key " << tree->list_state(list)->cells.at(h).row_key;
            }
            }
            check_placed();
        }
    }

    // Measures as tall as it is told and counts its placements.
    class TallLayout final : public Layout {
    public:
        double height { 40 };
        int places { 0 };
        Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal& proposal) override
        {
            return Size { proposal.width.value_or(0.0), height };
        }
        void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override { ++places; }
    };

    TEST_F(ListRowsTest, ARebindLaysACellOutAgainOnlyWhenItMarkedSomethingInTheCell)
    {
        keys = { 1, 2, 3, 4 };
        std::map<uint64_t, std::shared_ptr<TallLayout>> layouts; // by the row first built
        std::map<uint64_t, NodeId> contents;
        std::optional<uint64_t> changing; // the row whose rebind changes what its cell shows
        ListSpec s = spec();
        s.row_height_mode = 1;
        s.build_row = [&](uint64_t row, NodeId cell) {
            auto layout = std::make_shared<TallLayout>();
            NewNode node;
            node.kind = "zub.layout";
            node.layout = layout;
            NodeId content = tree->create_node(std::move(node));
            tree->append_child(cell, content);
            layouts[row] = layout;
            contents[row] = content;
            auto rebind = std::make_shared<Rebind>([&, row](uint64_t at) {
                if (changing == at) {
                    layouts[row]->height = 55;
                    tree->invalidate_layout(contents[row]);
                }
                return true;
            });
            return RowContent { reactive::current_scope(), rebind };
        };
        mount(std::move(s));
        std::vector<NativeView> cells = bind_cells(4);
        auto places = [&] {
            std::vector<int> out;
            for (uint64_t row = 0; row < 4; ++row)
                out.push_back(layouts.at(row)->places);
            return out;
        };
        std::vector<int> first = places();
        ASSERT_EQ(first, (std::vector<int> { 1, 1, 1, 1 }));
        size_t reported = updates().size();

        // Nothing the rebinds did marked a cell: every cell stands where it was.
        EXPECT_EQ(apply_row_keys(list, keys, std::nullopt, keys, std::nullopt), RowKeysOutcome::Unchanged);
        EXPECT_EQ(places(), first);

        // The third row's data changed under its key: only its cell is laid out again, 15 points
        // taller, which the native list hears.
        uint64_t handle = cell_handle(cells[2].get());
        double height = binding().cell_height(handle);
        changing = 2;
        EXPECT_EQ(apply_row_keys(list, keys, std::nullopt, keys, std::nullopt), RowKeysOutcome::Unchanged);
        EXPECT_EQ(places(), (std::vector<int> { 1, 1, 2, 1 }));
        EXPECT_EQ(binding().cell_height(handle), height + 15.0);
        bool heard = false;
        for (size_t at = reported; at < updates().size(); ++at)
            heard = heard || (updates()[at].tag == Tag::CellHeight && updates()[at].cell == handle);
        EXPECT_TRUE(heard);

        // A row inserted before them shifts the later cells; one that changed nothing still
        // stands, a cell offered another width is laid out again.
        changing.reset();
        std::vector<uint64_t> before = keys;
        keys = { 1, 9, 2, 3, 4 };
        EXPECT_EQ(apply_row_keys(list, before, std::nullopt, keys, std::nullopt), RowKeysOutcome::Applied);
        EXPECT_EQ(places(), (std::vector<int> { 1, 1, 2, 1 }));
        binding().measure_cell(cell_handle(cells[3].get()), 180);
        EXPECT_EQ(places(), (std::vector<int> { 1, 1, 2, 2 }));
    }

    // ---- Outlines ----

    TEST_F(TreeTest, OutlineCellsAreBuiltOnceAndRebound)
    {
        std::vector<std::string> log;
        TreeSource source;
        source.row_height = 24;
        source.build_row = [&](uint64_t key, NodeId) {
            log.push_back("build " + std::to_string(key));
            return RowContent { reactive::current_scope(), std::make_shared<Rebind>([&](uint64_t k) {
                                   log.push_back("rebind " + std::to_string(k));
                                   return true;
                               }) };
        };
        source.move_denied = [](const TreeMoveRequest& r) { return r[0] == 9; };
        source.commit_move = [&](const TreeMoveRequest& r) { log.push_back("move " + std::to_string(r[0])); };
        NodeId outline = make("zub.tree", true);
        tree->append_child(tree->root(), outline);
        with_tree([&](NativeTree& t) { t.mount_tree(outline, std::move(source)); });
        TreeCallbacks& callbacks = *widget_of(outline).tree_binding;
        NativeView cell = HeadlessToolkit::make_cell_widget();
        callbacks.bind_cell(40, cell);
        callbacks.bind_cell(41, cell);
        EXPECT_EQ(log, (std::vector<std::string> { "build 40", "rebind 41" }));
        EXPECT_EQ(callbacks.cell_height(cell_handle(cell.get())), 24.0);
        ASSERT_TRUE(callbacks.move_denied && callbacks.commit_move);

        EXPECT_EQ(tree_move(outline, { 9, 0, 0, 0, 0 }), "move denied by the guard");
        EXPECT_EQ(tree_move(outline, { 3, 0, 0, 0, 0 }), std::nullopt);
        EXPECT_EQ(log.back(), "move 3");
        EXPECT_EQ(tree_move(tree->root(), { 3, 0, 0, 0, 0 }), "no tree at this node");

        with_tree_tree_set_expanded(outline, 40, true);
        with_tree_tree_select(outline, { 40 });
        EXPECT_EQ(widget_of(outline).expanded, std::set<uint64_t> { 40 });
        EXPECT_EQ(widget_of(outline).tree_updates.back().keys, std::vector<uint64_t> { 40 });
    }

}
}
