#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/lists/tree_driver.hpp>
#include <zub/core/lists/tree_moves.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/pieces/tree_piece.hpp>
#include <zub/reactive/drain.hpp>

#include <zub/testing/piece_fixture.hpp>

// The outline tree on a backend without an outline: a list of its visible rows.
namespace zub::pieces::testing::tree_list {
namespace {

    using zub::core::EventKind;
    using zub::core::ListUpdate;
    using zub::core::NativeEvent;
    using Tag = zub::core::ListUpdate::Tag;

    struct File {
        int32_t id;
        std::optional<int32_t> parent;
        std::string name;
    };
    using Files = std::vector<File>;
    using Outline = TreePiece<File, int32_t>;
    using Ids = std::vector<int32_t>;
    using IdSet = std::unordered_set<int32_t>;
    using Names = std::vector<std::string>;

    // src(1) { main(2), lib(3) { util(4) } }, docs(5) { readme(6) }, notes(7)
    Files sample()
    {
        return {
            { 1, std::nullopt, "src" },
            { 2, 1, "main" },
            { 3, 1, "lib" },
            { 4, 3, "util" },
            { 5, std::nullopt, "docs" },
            { 6, 5, "readme" },
            { 7, std::nullopt, "notes" },
        };
    }

    uint64_t key(int32_t id) { return row_key(id); }

    class TreeListTest : public PieceTest {
    protected:
        std::optional<reactive::Signal<Files>> files;
        NodeId list;
        std::vector<std::pair<int32_t, bool>> expansions;
        std::vector<Ids> selections;

        void SetUp() override
        {
            PieceTest::SetUp();
            Jobs::install();
            Jobs::main().clear();
            files = reactive::Signal<Files>::create(sample());
        }
        // Each row shows its name; the expansion is reported to `expansions`.
        Outline make()
        {
            return Outline([this] { return files->get(); }, [](const File& f) { return f.id; },
                [](const File& f) { return f.parent; },
                [](Outline::RowSignals row) -> BoxedPiece {
                    return boxed(label([row] { return row.first.get().name; }));
                })
                .on_expand([this](const int32_t& id, bool open) { expansions.emplace_back(id, open); });
        }
        void build(Outline piece) { list = build_piece(boxed(std::move(piece)), root()); }
        HeadlessWidget& widget() { return zub::core::HeadlessToolkit::widget(tree->node(list)->native_view); }
        std::shared_ptr<const zub::core::ListSpec> spec() { return tree->list_info(list); }
        std::vector<ListUpdate> take_list_updates() { return std::exchange(widget().list_updates, {}); }

        static std::string name_of(uint64_t k)
        {
            for (const File& f : sample())
                if (key(f.id) == k)
                    return f.name;
            return "?";
        }
        // The visible rows as the list has them, by name.
        Names rows()
        {
            Names out;
            for (uint64_t at = 0; at < spec()->row_count(); ++at)
                out.push_back(name_of(spec()->row_key(at)));
            return out;
        }
        // A cell bound to the row at `at`; answers the cell's node.
        NodeId bind(const zub::core::NativeView& cell, uint64_t at)
        {
            widget().list_binding->bind_cell(at, cell);
            reactive::drain_effects();
            tree->flush_layout();
            return cell_node(cell);
        }
        NodeId cell_node(const zub::core::NativeView& cell)
        {
            const zub::core::ListState* state = tree->list_state(list);
            auto found = state->cells.find(zub::core::cell_handle(cell.get()));
            return found == state->cells.end() ? NodeId {} : found->second.node;
        }
        // The texts of the labels under `node`, in tree order.
        std::vector<std::string> texts(NodeId node)
        {
            std::vector<std::string> out;
            collect_texts(node, out);
            return out;
        }
        void collect_texts(NodeId node, std::vector<std::string>& out)
        {
            const auto* n = tree->node(node);
            if (!n)
                return;
            if (n->kind == "zub.label")
                out.push_back(n->piece.text);
            for (NodeId child : n->children)
                collect_texts(child, out);
        }
        // The first label under `node` showing `text`.
        std::optional<NodeId> label_showing(NodeId node, std::string_view text)
        {
            const auto* n = tree->node(node);
            if (!n)
                return std::nullopt;
            if (n->kind == "zub.label" && n->piece.text == text)
                return node;
            for (NodeId child : n->children)
                if (std::optional<NodeId> found = label_showing(child, text))
                    return found;
            return std::nullopt;
        }
        // The row piece: the cell's only child (the indented row).
        NodeId row_of(NodeId cell) { return tree->node(cell)->children.at(0); }
        // How far the row's content is pushed in from the cell's leading edge.
        double indent_of(NodeId cell)
        {
            NodeId indented = row_of(cell);
            return tree->frame(tree->node(indented)->children.at(0))->x;
        }
        void tap(NodeId node)
        {
            post(node, NativeEvent::tap_at(4, 4));
            zub::core::pump_events();
            reactive::drain_effects();
        }
    };

    TEST_F(TreeListTest, WithoutAnOutlineTheTreeIsAListOfItsVisibleRowsThatAlsoAnswersAsAnOutline)
    {
        build(make().row_height(RowHeight::uniform(30.0)));
        EXPECT_EQ(tree->node(list)->kind, "zub.list");
        EXPECT_TRUE(toolkit->count("native_support") >= 1) << "the presentation is chosen by asking";
        EXPECT_EQ(rows(), (Names { "src", "docs", "notes" }));
        EXPECT_EQ(spec()->row_height, 30.0);
        ASSERT_TRUE(tree->tree_info(list)) << "mounted as an outline too";
        std::shared_ptr<const zub::core::TreeSource> outline = tree->tree_info(list);
        EXPECT_EQ(outline->child_count(std::nullopt), 3u);
        EXPECT_EQ(outline->child_at(key(1), 1), key(3));
        EXPECT_TRUE(outline->has_children(key(3)));
        EXPECT_FALSE(outline->is_expanded(key(1)));
        EXPECT_EQ(outline->row_text(key(1)), "") << "the list shows the rows itself";
        EXPECT_FALSE(outline->context_menu) << "the rows carry their own";
        EXPECT_FALSE(outline->move_denied) << "not movable";
        EXPECT_FALSE(spec()->move_guard) << "the list itself never reorders";
        EXPECT_FALSE(spec()->delete_guard);

        zub::core::NativeView cell = zub::core::HeadlessToolkit::make_cell_widget();
        NodeId shown = bind(cell, 0);
        EXPECT_EQ(texts(shown), (Names { "▶", "src" })) << "a closed parent";
        NodeId notes = bind(zub::core::HeadlessToolkit::make_cell_widget(), 2);
        EXPECT_EQ(texts(notes), (Names { "", "notes" })) << "no mark without children";

        // A tap on the mark opens the row; the rows under it follow in the list.
        take_list_updates();
        tap(*label_showing(shown, "▶"));
        EXPECT_EQ(rows(), (Names { "src", "main", "lib", "docs", "notes" }));
        EXPECT_EQ(expansions, (std::vector<std::pair<int32_t, bool>> { { 1, true } }));
        EXPECT_EQ(texts(shown), (Names { "▼", "src" }));
        EXPECT_TRUE(outline->is_expanded(key(1)));
        std::vector<ListUpdate> sent = take_list_updates();
        ASSERT_FALSE(sent.empty());
        for (const ListUpdate& update : sent)
            EXPECT_EQ(update.tag, Tag::Changes) << "a splice, not a reload";
        tap(*label_showing(shown, "▼"));
        EXPECT_EQ(rows(), (Names { "src", "docs", "notes" }));
        tap(*label_showing(notes, ""));
        EXPECT_EQ(expansions.size(), 2u) << "a row without children does not open";

        // Automation opens rows by key through the outline's events on the list node.
        post(list,
            NativeEvent { EventKind::TreeRowExpanded, zub::core::payload::RowExpanded { key(5), true } });
        reactive::drain_effects();
        EXPECT_EQ(rows(), (Names { "src", "docs", "readme", "notes" }));
        post(list,
            NativeEvent { EventKind::TreeRowExpanded, zub::core::payload::RowExpanded { key(5), true } });
        post(list, NativeEvent { EventKind::TreeRowExpanded, zub::core::payload::RowExpanded { 99, true } });
        reactive::drain_effects();
        EXPECT_EQ(expansions.size(), 3u) << "an open row and an unknown key change nothing";
    }

    TEST_F(TreeListTest, RowsAreIndentedByTheirDepthAndARecycledCellFollowsItsNewRow)
    {
        struct Case {
            const char* name;
            std::optional<double> indent;
            double step;
        };
        for (const Case& c :
            { Case { "default", std::nullopt, 14.0 }, Case { "the tree's own", 16.0, 16.0 } }) {
            SCOPED_TRACE(c.name);
            std::optional<reactive::Signal<IdSet>> open = reactive::Signal<IdSet>::create(IdSet { 1, 3 });
            Outline piece
                = make().expanded(Binding<IdSet>::from_signal(*open)).row_element_id([](const int32_t& id) {
                      return "file:" + std::to_string(id);
                  });
            if (c.indent)
                piece = std::move(piece).indent(*c.indent);
            build(std::move(piece));
            ASSERT_EQ(rows(), (Names { "src", "main", "lib", "util", "docs", "notes" }));
            zub::core::NativeView cell = zub::core::HeadlessToolkit::make_cell_widget();
            NodeId shown = bind(cell, 3);
            EXPECT_EQ(texts(shown), (Names { "", "util" }));
            EXPECT_DOUBLE_EQ(indent_of(shown), 2 * c.step);
            EXPECT_EQ(tree->node(row_of(shown))->element_id, "file:4");

            // Pointed at another row, the same piece shows it.
            NodeId row_node = row_of(shown);
            EXPECT_EQ(bind(cell, 2), shown);
            EXPECT_EQ(row_of(shown), row_node) << "the piece is kept";
            EXPECT_EQ(texts(shown), (Names { "▼", "lib" }));
            EXPECT_DOUBLE_EQ(indent_of(shown), c.step);
            EXPECT_EQ(tree->node(row_node)->element_id, "file:3");
            bind(cell, 0);
            EXPECT_DOUBLE_EQ(indent_of(shown), 0.0);
            EXPECT_EQ(texts(shown), (Names { "▼", "src" }));
            EXPECT_EQ(tree->tree_info(list)->find_key("file:5"), std::optional<uint64_t>(key(5)));
            EXPECT_EQ(tree->tree_info(list)->find_key("file:9"), std::nullopt);
            TearDown();
            SetUp();
        }
    }

    TEST_F(TreeListTest, TheApplicationsExpansionIsTheRecordBothWays)
    {
        std::optional<reactive::Signal<IdSet>> open = reactive::Signal<IdSet>::create(IdSet { 5 });
        build(make().expanded(Binding<IdSet>::from_signal(*open)));
        EXPECT_EQ(rows(), (Names { "src", "docs", "readme", "notes" }));
        NodeId shown = bind(zub::core::HeadlessToolkit::make_cell_widget(), 0);
        tap(*label_showing(shown, "▶"));
        EXPECT_EQ(open->get_untracked(), (IdSet { 1, 5 })) << "the user's toggle is written into the binding";
        EXPECT_EQ(rows(), (Names { "src", "main", "lib", "docs", "readme", "notes" }));
        open->set(IdSet { 3 });
        reactive::drain_effects();
        EXPECT_EQ(rows(), (Names { "src", "docs", "notes" })) << "a closed parent hides its open child";
        EXPECT_EQ(texts(shown), (Names { "▶", "src" }));
        open->set(IdSet { 1, 3 });
        reactive::drain_effects();
        EXPECT_EQ(rows(), (Names { "src", "main", "lib", "util", "docs", "notes" }));
        EXPECT_EQ(expansions, (std::vector<std::pair<int32_t, bool>> { { 1, true } }))
            << "the application's own changes are not reported back";

        // New rows of the application show where the expansion puts them.
        files->update([](Files& f) { f.push_back({ 8, 3, "extra" }); });
        reactive::drain_effects();
        EXPECT_EQ(rows(), (Names { "src", "main", "lib", "util", "?", "docs", "notes" }));
    }

    TEST_F(TreeListTest, ASelectionThatTakesInASectionHeaderIsRefusedAndTheStoredOneGoesBack)
    {
        build(make().sections().multi_select().on_select(
            [this](const Ids& ids) { selections.push_back(ids); }));
        // Sections ask about sectioned outlines only for single selection.
        ASSERT_TRUE(spec());
        post(list,
            NativeEvent { EventKind::TreeRowExpanded, zub::core::payload::RowExpanded { key(1), true } });
        reactive::drain_effects();
        ASSERT_EQ(rows(), (Names { "src", "main", "lib", "docs", "notes" }));
        Jobs::run(Jobs::main());
        take_list_updates();

        post(list, NativeEvent { EventKind::SelectedRows, zub::core::payload::Positions { { 1, 2, 4 } } });
        reactive::drain_effects();
        EXPECT_EQ(selections, (std::vector<Ids> { { 2, 3, 7 } })) << "notes has no children: no header";
        Jobs::run(Jobs::main());
        take_list_updates();

        post(list, NativeEvent { EventKind::SelectedRows, zub::core::payload::Positions { { 0, 1 } } });
        reactive::drain_effects();
        EXPECT_EQ(selections.size(), 1u) << "a selection with the header src is dropped whole";
        Jobs::run(Jobs::main());
        std::vector<ListUpdate> sent = take_list_updates();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].tag, Tag::Select);
        EXPECT_EQ(sent[0].positions, (std::vector<uint64_t> { 1, 2, 4 }))
            << "the stored selection is put back";

        // Closing src hides two selected rows; the selection shown follows the positions.
        post(list,
            NativeEvent { EventKind::TreeRowExpanded, zub::core::payload::RowExpanded { key(1), false } });
        reactive::drain_effects();
        Jobs::run(Jobs::main());
        sent = take_list_updates();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().tag, Tag::Select);
        EXPECT_EQ(sent.back().positions, (std::vector<uint64_t> { 2 }));
    }

    TEST_F(TreeListTest, TheApplicationsSelectionIsShownWithoutHeadersOrHiddenRows)
    {
        std::optional<reactive::Signal<Ids>> chosen = reactive::Signal<Ids>::create(Ids { 1, 7, 2 });
        build(make().sections().selected([&] { return chosen->get(); }));
        Jobs::run(Jobs::main());
        std::vector<ListUpdate> sent = take_list_updates();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().tag, Tag::Select);
        EXPECT_EQ(sent.back().positions, (std::vector<uint64_t> { 2 })) << "src is a header, main is hidden";
        chosen->set(Ids { 5 });
        reactive::drain_effects();
        Jobs::run(Jobs::main());
        sent = take_list_updates();
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(sent.back().positions.empty()) << "docs is a header";
    }

    TEST_F(TreeListTest, WithoutSelectionCallbacksTheListHasNoSelection)
    {
        std::optional<zub::spec::ListProps> created;
        toolkit->on_create_props = [&](HeadlessWidget& widget, const PropsValue& props) {
            if (widget.kind == "zub.list")
                if (const auto* p = props.get<zub::spec::ListProps>())
                    created = *p;
        };
        build(make().sections());
        ASSERT_TRUE(created);
        EXPECT_FALSE(created->selectable);
        take_list_updates();
        post(list, NativeEvent { EventKind::SelectedRows, zub::core::payload::Positions { { 1 } } });
        reactive::drain_effects();
        Jobs::run(Jobs::main());
        EXPECT_TRUE(take_list_updates().empty());
    }

    TEST_F(TreeListTest, ARevealOpensTheAncestorsAndScrollsToTheRow)
    {
        std::optional<reactive::Signal<std::optional<int32_t>>> reveal
            = reactive::Signal<std::optional<int32_t>>::create(std::optional<int32_t>());
        build(make().reveal(Binding<std::optional<int32_t>>::from_signal(*reveal)));
        Jobs::run(Jobs::main());
        take_list_updates();
        reveal->set(4);
        reactive::drain_effects();
        EXPECT_EQ(expansions, (std::vector<std::pair<int32_t, bool>> { { 3, true }, { 1, true } }))
            << "nearest first";
        EXPECT_EQ(rows(), (Names { "src", "main", "lib", "util", "docs", "notes" }));
        Jobs::run(Jobs::main());
        std::vector<ListUpdate> sent = take_list_updates();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().tag, Tag::ScrollToIndex);
        EXPECT_EQ(sent.back().position, 3u);

        reveal->set(42);
        reactive::drain_effects();
        Jobs::run(Jobs::main());
        for (const ListUpdate& update : take_list_updates())
            EXPECT_NE(update.tag, Tag::ScrollToIndex) << "no row, no scroll";
        reveal->set(6);
        reactive::drain_effects();
        Jobs::run(Jobs::main());
        sent = take_list_updates();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().tag, Tag::ScrollToIndex);
        EXPECT_EQ(sent.back().position, 5u) << "docs opened: readme is the sixth row";
    }

    TEST_F(TreeListTest, MovesAreJudgedAsInTheOutlineAndReachTheApplicationByIds)
    {
        struct Move {
            int32_t id;
            std::optional<int32_t> parent;
            std::optional<uint64_t> position;
        };
        std::vector<Move> moved;
        build(make().on_move(
            [&](const int32_t& id, const std::optional<int32_t>& parent, std::optional<uint64_t> position) {
                moved.push_back({ id, parent, position });
            },
            true,
            [](const int32_t&, const std::optional<int32_t>& parent, std::optional<uint64_t>) {
                return parent == 5; // docs is locked
            }));
        auto request = [](int32_t id, std::optional<int32_t> parent, std::optional<uint64_t> position) {
            return zub::core::tree_move_request(
                { key(id), parent ? std::optional<uint64_t>(key(*parent)) : std::nullopt, position });
        };
        struct Refused {
            const char* name;
            int32_t id;
            std::optional<int32_t> parent;
            std::string_view answer;
        };
        for (const Refused& r : {
                 Refused { "onto itself", 3, 3, "move denied by the guard" },
                 Refused { "into its own subtree", 1, 3, "move denied by the guard" },
                 Refused { "onto a row without children", 2, 7, "move denied by the guard" },
                 Refused { "into the locked folder", 7, 5, "move denied by the guard" },
             }) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(zub::core::tree_move(list, request(r.id, r.parent, std::nullopt)),
                std::optional<std::string_view>(r.answer));
        }
        reactive::drain_effects();
        EXPECT_TRUE(moved.empty());
        EXPECT_EQ(zub::core::tree_move(list, request(4, std::nullopt, 1)), std::nullopt);
        EXPECT_EQ(zub::core::tree_move(list, request(7, 1, std::nullopt)), std::nullopt);
        reactive::drain_effects();
        ASSERT_EQ(moved.size(), 2u);
        EXPECT_EQ(moved[0].id, 4);
        EXPECT_EQ(moved[0].parent, std::nullopt);
        EXPECT_EQ(moved[0].position, std::optional<uint64_t>(1));
        EXPECT_EQ(moved[1].id, 7);
        EXPECT_EQ(moved[1].parent, std::optional<int32_t>(1));
    }

    TEST_F(TreeListTest, ARowsMenuIsComputedWhenOpenedForTheRowTheCellShowsThen)
    {
        std::vector<int32_t> asked;
        build(make().context_menu([&](const int32_t& id) {
            asked.push_back(id);
            return std::vector<MenuItem> { MenuItem("Rename " + std::to_string(id)) };
        }));
        zub::core::NativeView cell = zub::core::HeadlessToolkit::make_cell_widget();
        NodeId shown = bind(cell, 0);
        EXPECT_TRUE(asked.empty()) << "nothing is built before the menu opens";
        // The menu belongs to the indented row, inside the host the decorator builds around it.
        std::optional<zub::core::MenuBuilder> menu = tree->context_menu_of(row_of(row_of(shown)));
        ASSERT_TRUE(menu && *menu);
        EXPECT_EQ((**menu)(1, 1).size(), 1u);
        bind(cell, 2);
        (**menu)(1, 1);
        EXPECT_EQ(asked, (Ids { 1, 7 }));
    }

    // The scroll requests the list was handed once its posted jobs ran.
    std::vector<uint64_t> scrolled_to(std::vector<ListUpdate> sent)
    {
        std::vector<uint64_t> rows;
        for (const ListUpdate& update : sent)
            if (update.tag == Tag::ScrollToIndex)
                rows.push_back(update.position);
        return rows;
    }

    TEST_F(TreeListTest, ARevealPresentAtTheBuildIsLeftAndEveryLaterOneScrollsTheSameOneAgain)
    {
        std::optional<reactive::Signal<std::optional<int32_t>>> reveal
            = reactive::Signal<std::optional<int32_t>>::create(std::optional<int32_t>(4));
        build(make().reveal(Binding<std::optional<int32_t>>::from_signal(*reveal)));
        Jobs::run(Jobs::main());
        EXPECT_TRUE(expansions.empty()) << "the request at the build is not acted on";
        EXPECT_EQ(scrolled_to(take_list_updates()), std::vector<uint64_t> {});

        struct Case {
            const char* name;
            int32_t id;
            std::vector<std::pair<int32_t, bool>> opened;
            std::vector<uint64_t> scrolled;
        };
        const Case cases[] = {
            { "a deep row: its ancestors open nearest first", 4, { { 3, true }, { 1, true } }, { 3 } },
            { "the same id again: scrolls again, nothing left to open", 4, {}, { 3 } },
            { "a top-level row: nothing opens, the row is scrolled to", 7, {}, { 5 } },
            { "an unknown id: nothing opens, no row, no scroll", 42, {}, {} },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            expansions.clear();
            reveal->set(c.id);
            reactive::drain_effects();
            EXPECT_EQ(expansions, c.opened);
            Jobs::run(Jobs::main());
            EXPECT_EQ(scrolled_to(take_list_updates()), c.scrolled);
            EXPECT_EQ(reveal->get_untracked(), std::optional<int32_t>(c.id)) << "the request stays set";
        }
    }

    TEST_F(TreeListTest, ARevealWritesEachAncestorIntoTheApplicationsExpansionNearestFirst)
    {
        std::optional<reactive::Signal<std::optional<int32_t>>> reveal
            = reactive::Signal<std::optional<int32_t>>::create(std::optional<int32_t>());
        std::optional<reactive::Signal<IdSet>> open = reactive::Signal<IdSet>::create(IdSet { 5 });
        std::vector<IdSet> written;
        Binding<IdSet> expanded = Binding<IdSet>::from_signal(*open);
        build(make()
                  .expanded(Binding<IdSet> { expanded.get,
                      [&, set = expanded.set](IdSet ids) {
                          written.push_back(ids);
                          set(std::move(ids));
                      } })
                  .reveal(Binding<std::optional<int32_t>>::from_signal(*reveal)));
        reveal->set(4);
        reactive::drain_effects();
        EXPECT_EQ(written, (std::vector<IdSet> { { 3, 5 }, { 1, 3, 5 } })) << "one write per ancestor";
        EXPECT_EQ(rows(), (Names { "src", "main", "lib", "util", "docs", "readme", "notes" }));
        Jobs::run(Jobs::main());
        EXPECT_EQ(scrolled_to(take_list_updates()), std::vector<uint64_t> { 3 });
    }

    TEST_F(TreeListTest, ARefusedSelectionIsPutBackOnALaterTurnAndNothingIsPostedBeforeOne)
    {
        build(make().sections().on_select([this](const Ids& ids) { selections.push_back(ids); }));
        post(list,
            NativeEvent { EventKind::TreeRowExpanded, zub::core::payload::RowExpanded { key(1), true } });
        reactive::drain_effects();
        Jobs::run(Jobs::main());
        take_list_updates();
        EXPECT_TRUE(Jobs::main().empty()) << "no request yet";

        post(list, NativeEvent { EventKind::SelectedRows, zub::core::payload::Positions { { 2 } } });
        reactive::drain_effects();
        EXPECT_EQ(selections, (std::vector<Ids> { { 3 } }));
        Jobs::run(Jobs::main());
        take_list_updates();

        post(list, NativeEvent { EventKind::SelectedRows, zub::core::payload::Positions { { 0 } } });
        reactive::drain_effects();
        EXPECT_EQ(selections.size(), 1u) << "a header alone is refused";
        EXPECT_TRUE(take_list_updates().empty()) << "nothing reaches the list inside the drain";
        ASSERT_FALSE(Jobs::main().empty()) << "the stored selection waits for a later turn";
        Jobs::run(Jobs::main());
        std::vector<ListUpdate> sent = take_list_updates();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].tag, Tag::Select);
        EXPECT_EQ(sent[0].positions, (std::vector<uint64_t> { 2 }));
    }

    TEST_F(TreeListTest, ACellBoundToARowThatWentAwayKeepsWhatItShowed)
    {
        std::optional<reactive::Signal<IdSet>> open = reactive::Signal<IdSet>::create(IdSet { 1, 3 });
        build(make().expanded(Binding<IdSet>::from_signal(*open)).row_element_id([](const int32_t& id) {
            return "file:" + std::to_string(id);
        }));
        ASSERT_EQ(rows(), (Names { "src", "main", "lib", "util", "docs", "notes" }));
        zub::core::NativeView cell = zub::core::HeadlessToolkit::make_cell_widget();
        NodeId shown = bind(cell, 3);
        ASSERT_EQ(texts(shown), (Names { "", "util" }));

        // The row goes: the cell keeps what it showed.
        files->update([](Files& f) { f.erase(f.begin() + 3); });
        reactive::drain_effects();
        tree->flush_layout();
        EXPECT_EQ(rows(), (Names { "src", "main", "lib", "docs", "notes" }));
        EXPECT_EQ(texts(shown), (Names { "", "util" }));
        EXPECT_EQ(tree->node(row_of(shown))->element_id, "file:4");
    }
}
}
