#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/lists/list_guards.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/pieces/list.hpp>
#include <zub/reactive/drain.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::EventKind;
    using zub::core::ListUpdate;
    using zub::core::NativeEvent;
    using Tag = zub::core::ListUpdate::Tag;
    using Names = std::vector<std::string>;
    using NameList = List<std::string, std::string>;

    class ListPieceTest : public PieceTest {
    protected:
        std::optional<reactive::Signal<Names>> items;
        int items_calls { 0 };
        // What the row pieces showed, one entry per run of their effect.
        Names shown;
        std::optional<zub::spec::ListProps> created;
        NodeId list;

        void SetUp() override
        {
            PieceTest::SetUp();
            Jobs::install();
            Jobs::main().clear();
            items = reactive::Signal<Names>::create(Names { "a", "b", "c", "d" });
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (widget.kind == "zub.list")
                    if (const auto* p = props.get<zub::spec::ListProps>())
                        created = *p;
            };
        }

        NameList make_list()
        {
            return NameList(
                [this] {
                    ++items_calls;
                    return items->get();
                },
                [](const std::string& row) { return row; },
                [this](NameList::RowSignals signals) {
                    return make_piece([this, signals](NodeId parent) {
                        NodeId id = leaf(parent, "zub.label");
                        reactive::Effect::create_plain(
                            [this, signals] { shown.push_back(signals.first.get()); });
                        return id;
                    });
                });
        }
        void build(NameList piece) { list = build_piece(boxed(std::move(piece)), root()); }

        HeadlessWidget& widget() { return zub::core::HeadlessToolkit::widget(tree->node(list)->native_view); }
        zub::core::ListCallbacks& binding() { return *widget().list_binding; }
        std::vector<ListUpdate> take_list_updates() { return std::exchange(widget().list_updates, {}); }
        std::shared_ptr<const zub::core::ListSpec> spec() { return tree->list_info(list); }
        void set_rows(Names rows)
        {
            items->set(std::move(rows));
            reactive::drain_effects();
        }
        static std::vector<Tag> tags(const std::vector<ListUpdate>& updates)
        {
            std::vector<Tag> out;
            for (const ListUpdate& u : updates)
                out.push_back(u.tag);
            return out;
        }
        void report(uint64_t first, uint64_t end, std::optional<double> distance)
        {
            post(list,
                NativeEvent {
                    EventKind::VisibleRows, zub::core::payload::VisibleRows { distance, first, end } });
        }
    };

    TEST_F(ListPieceTest, ABareListOffersNothingAndReadsItsRowsOnceUntrackedAndOnceTracked)
    {
        build(make_list());
        ASSERT_TRUE(created);
        EXPECT_FALSE(created->selectable);
        EXPECT_FALSE(created->activatable);
        EXPECT_FALSE(created->reorderable);
        EXPECT_FALSE(created->deletable);
        EXPECT_FALSE(created->swipeable);
        EXPECT_FALSE(created->row_height) << "automatic rows measure themselves";
        EXPECT_EQ(items_calls, 2);
        EXPECT_EQ(spec()->row_count(), 4u);
        EXPECT_EQ(spec()->row_key(2), row_key("c"));
        EXPECT_EQ(spec()->row_key(4), 0u) << "past the end";
        EXPECT_FALSE(spec()->move_guard);
        EXPECT_FALSE(spec()->delete_guard);
        EXPECT_FALSE(spec()->swipe_actions);
        EXPECT_FALSE(spec()->report_visible);
        EXPECT_EQ(spec()->row_height_mode, 1);
        EXPECT_EQ(spec()->row_height, 44.0);
        EXPECT_EQ(tags(take_list_updates()), std::vector<Tag> { Tag::Reload });
    }

    TEST_F(ListPieceTest, TheNodePropertiesSayWhatTheListOffers)
    {
        int label_reads = 0;
        DeleteOptions remove;
        remove.label = TextSource::dynamic([&] {
            ++label_reads;
            return std::string("Remove");
        });
        build(make_list()
                  .row_height(RowHeight::uniform(0.25))
                  .on_activate([](const std::string&) {})
                  .on_delete([](uint64_t) {}, remove)
                  .sections([](uint64_t row) { return row / 2; },
                      [this](NameList::RowSignals) { return leaf_piece("zub.label"); })
                  .trailing_actions([](uint64_t) { return std::vector<SwipeAction> {}; })
                  .editing(BoolSource::dynamic([] { return true; })));
        ASSERT_TRUE(created);
        EXPECT_TRUE(created->activatable);
        EXPECT_TRUE(created->selectable) << "an activatable list is selectable";
        EXPECT_FALSE(created->deletable) << "no deletes in a sectioned list";
        EXPECT_TRUE(created->sectioned);
        EXPECT_TRUE(created->swipeable);
        EXPECT_TRUE(created->editing);
        EXPECT_EQ(created->delete_label, "Remove");
        EXPECT_EQ(created->row_height, std::optional<double>(1.0)) << "raised to one point";
        EXPECT_EQ(label_reads, 1) << "the label is read once";
        EXPECT_TRUE(spec()->delete_guard) << "the delete pair is there all the same";
        EXPECT_EQ(spec()->section_key(3), 1u);
        EXPECT_EQ(spec()->row_height_mode, 0);
    }

    TEST_F(ListPieceTest, ASecondBuildStopsAfterTheNodeExists)
    {
        NameList piece = make_list();
        build_piece(make_piece([&](NodeId parent) { return piece.build(parent); }), root());
        size_t nodes = tree->live_node_count();
        EXPECT_THROW(piece.build(root()), zub::Panic);
        EXPECT_EQ(tree->live_node_count(), nodes + 1) << "the node of the failed build was made first";
    }

    TEST_F(ListPieceTest, CellsBuildTheRowPieceOnceAndFollowRebinds)
    {
        build(make_list());
        zub::core::NativeView cell = zub::core::HeadlessToolkit::make_cell_widget();
        binding().bind_cell(1, cell);
        reactive::drain_effects();
        EXPECT_EQ(shown, Names { "b" });
        binding().bind_cell(3, cell);
        reactive::drain_effects();
        EXPECT_EQ(shown, (Names { "b", "d" })) << "the same piece shows the other row";
        shown.clear();
        zub::core::NativeView past = zub::core::HeadlessToolkit::make_cell_widget();
        binding().bind_cell(9, past);
        reactive::drain_effects();
        EXPECT_TRUE(shown.empty()) << "no row there, no piece";
    }

    TEST_F(ListPieceTest, RowChangesReachTheNativeListAsChangesAndTheListsOwnEditsAsNothing)
    {
        std::vector<std::pair<uint64_t, uint64_t>> moves;
        std::vector<uint64_t> deletes;
        build(make_list()
                  .on_move([&](uint64_t from, uint64_t to) { moves.emplace_back(from, to); })
                  .on_delete([&](uint64_t row) { deletes.push_back(row); }));
        take_list_updates();

        // The tree's reorder: the store changes at once and the application hears of it.
        ASSERT_TRUE(zub::core::reorder_list_row(spec().get(), nullptr, 2, 0).is_ok());
        EXPECT_EQ(moves, (std::vector<std::pair<uint64_t, uint64_t>> { { 2, 0 } }));
        EXPECT_EQ(spec()->row_key(0), row_key("c"));
        set_rows({ "c", "a", "b", "d" });
        EXPECT_TRUE(take_list_updates().empty()) << "the move the native list made is not sent back";

        // A swipe delete followed by the application's matching removal sends nothing more.
        EXPECT_FALSE(zub::core::delete_list_row(spec().get(), 1));
        EXPECT_EQ(deletes, std::vector<uint64_t> { 1 });
        set_rows({ "c", "b", "d" });
        EXPECT_TRUE(take_list_updates().empty());

        // A delete the application answers with another change reloads.
        EXPECT_FALSE(zub::core::delete_list_row(spec().get(), 0));
        set_rows({ "b", "x" });
        EXPECT_EQ(tags(take_list_updates()), std::vector<Tag> { Tag::Reload });

        // Without an edit of its own the list hands the native list the changes.
        set_rows({ "b", "x", "y" });
        std::vector<ListUpdate> sent = take_list_updates();
        ASSERT_EQ(tags(sent), std::vector<Tag> { Tag::Changes });
        EXPECT_EQ(sent[0].changes, std::vector<zub::core::ListOp> { zub::core::ListOp::insert(2) });
    }

    TEST_F(ListPieceTest, TheRowsChangedCallbackFollowsWhatTheNativeListWasTold)
    {
        int changed = 0;
        build(make_list().on_rows_changed([&] { ++changed; }).on_move([](uint64_t, uint64_t) {}));
        reactive::drain_effects();
        EXPECT_EQ(changed, 0) << "the first run only records";
        take_list_updates();

        ASSERT_TRUE(zub::core::reorder_list_row(spec().get(), nullptr, 3, 0).is_ok());
        set_rows({ "d", "a", "b", "c" });
        EXPECT_TRUE(take_list_updates().empty()) << "a reorder the data confirms sends nothing";
        EXPECT_EQ(changed, 0) << "and calls nothing";

        ASSERT_TRUE(zub::core::reorder_list_row(spec().get(), nullptr, 0, 3).is_ok());
        set_rows({ "d", "a", "b", "c" }); // the application refuses the move
        EXPECT_EQ(tags(take_list_updates()), std::vector<Tag> { Tag::Reload });
        EXPECT_EQ(changed, 1);

        set_rows({ "d", "a", "b", "c" });
        EXPECT_TRUE(take_list_updates().empty()) << "equal keys change nothing natively";
        EXPECT_EQ(changed, 2) << "a plain list still calls back";

        // More than 512 changes at once reload instead of splicing.
        Names many;
        for (int i = 0; i < 600; ++i)
            many.push_back("row " + std::to_string(i));
        set_rows(many);
        EXPECT_EQ(tags(take_list_updates()), std::vector<Tag> { Tag::Reload }) << "600 insertions";
        set_rows({ "x", "y", "z" });
        EXPECT_EQ(tags(take_list_updates()), std::vector<Tag> { Tag::Reload }) << "600 removals";
        EXPECT_EQ(changed, 4);
    }

    TEST_F(ListPieceTest, DeletingTheLastRowUnderAnEmptyViewReloadsToShowIt)
    {
        *items = reactive::Signal<Names>::create(Names { "only" });
        build(make_list().on_delete([](uint64_t) {}).empty([this] { return leaf_piece("zub.label"); }));
        reactive::drain_effects();
        take_list_updates();
        EXPECT_FALSE(zub::core::delete_list_row(spec().get(), 0));
        set_rows({});
        std::vector<Tag> sent = tags(take_list_updates());
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), Tag::Reload)
            << "the empty order the native list shows is not enough: the empty view must come";
        EXPECT_EQ(std::count(sent.begin(), sent.end(), Tag::Changes), 0);
    }

    TEST_F(ListPieceTest, AnUnchangedSectionedListSendsAndCallsNothing)
    {
        int changed = 0;
        build(make_list()
                  .sections([](uint64_t row) { return row / 2; },
                      [this](NameList::RowSignals) { return leaf_piece("zub.label"); })
                  .on_rows_changed([&] { ++changed; }));
        reactive::drain_effects();
        take_list_updates();
        set_rows({ "a", "b", "c", "d" });
        EXPECT_TRUE(take_list_updates().empty());
        EXPECT_EQ(changed, 0);
        set_rows({ "a", "b", "c", "d", "e" });
        EXPECT_FALSE(take_list_updates().empty());
        EXPECT_EQ(changed, 1);
        set_rows({ "a", "b", "a", "d", "e" });
        EXPECT_EQ(tags(take_list_updates()), std::vector<Tag> { Tag::Reload }) << "a key met twice";
        EXPECT_EQ(changed, 2);
    }

    TEST_F(ListPieceTest, FollowingTheEndScrollsAfterGrowthUntilTheUserLeavesIt)
    {
        build(make_list().follow_end(40.0));
        EXPECT_TRUE(spec()->report_resets);
        auto scrolls_to_end = [&] {
            std::vector<Tag> t = tags(take_list_updates());
            return std::count(t.begin(), t.end(), Tag::ScrollToEnd);
        };
        take_list_updates();
        set_rows({ "a", "b", "c", "d", "e" });
        EXPECT_EQ(scrolls_to_end(), 1) << "no report yet: the list follows";
        report(2, 5, 0.0); // the scroll arrived
        set_rows({ "a", "b", "c", "d", "e", "f" });
        EXPECT_EQ(scrolls_to_end(), 1) << "at the end: it follows";
        report(1, 4, 300.0);
        set_rows({ "a", "b", "c", "d", "e", "f", "g" });
        EXPECT_EQ(scrolls_to_end(), 1) << "a report on the way to the end does not stop the following";
        report(4, 7, 0.0);
        report(0, 3, 300.0);
        set_rows({ "a", "b", "c", "d", "e", "f", "g", "h" });
        EXPECT_EQ(scrolls_to_end(), 0) << "the user scrolled away";
        report(4, 7, 10.0);
        post(list, NativeEvent { EventKind::ListReset, zub::core::payload::None {} });
        set_rows({ "a", "b", "c", "d", "e", "f", "g", "h", "i" });
        EXPECT_EQ(scrolls_to_end(), 0) << "a reset stops following until a report within the distance";
        report(5, 8, 20.0);
        set_rows({ "a", "b", "c", "d", "e", "f", "g", "h", "i", "j" });
        EXPECT_EQ(scrolls_to_end(), 1);
    }

    TEST_F(ListPieceTest, EndReachedFiresOncePerApproachAndAgainAfterNewRows)
    {
        int reached = 0;
        std::optional<VisibleRange> range;
        build(make_list()
                  .on_end_reached(-5.0, [&] { ++reached; })
                  .visible_range(Binding<VisibleRange> { [&] {
                                                            return range.value_or(VisibleRange { 99, 99 });
                                                        },
                      [&](VisibleRange r) { range = r; } }));
        struct Step {
            const char* name;
            double distance;
            int reached;
        };
        for (const Step& step : {
                 Step { "far from the end", 500.0, 0 },
                 Step { "at the end", 0.0, 1 },
                 Step { "still there", 0.0, 1 },
                 Step { "scrolled away re-arms", 80.0, 1 },
                 Step { "back at the end", 0.0, 2 },
             }) {
            report(1, 4, step.distance);
            EXPECT_EQ(reached, step.reached) << step.name;
        }
        EXPECT_EQ(range, std::optional(VisibleRange { 1, 3 })) << "the last visible row, not one past it";
        set_rows({ "a", "b", "x", "d" });
        report(1, 4, 0.0);
        EXPECT_EQ(reached, 2) << "other rows but as many do not re-arm the notice";
        set_rows({ "a", "b", "c", "d", "e" });
        report(2, 5, 0.0);
        EXPECT_EQ(reached, 3) << "new rows re-arm the notice";
        set_rows({});
        report(0, 0, 0.0);
        EXPECT_EQ(reached, 3) << "an empty list has no end to reach";
    }

    TEST_F(ListPieceTest, SelectionAndActivationReachTheApplicationAsKeys)
    {
        std::vector<std::string> selected;
        std::vector<Names> changes;
        std::vector<std::string> activated;
        build(make_list()
                  .on_select([&](const std::string& key) { selected.push_back(key); })
                  .on_selection_change([&](const Names& keys) { changes.push_back(keys); })
                  .on_activate([&](const std::string& key) { activated.push_back(key); }));
        post(list, NativeEvent::selected(1));
        post(list, NativeEvent::selected(-1));
        post(list, NativeEvent::selected(7));
        post(list, NativeEvent { EventKind::SelectedRows, zub::core::payload::Positions { { 3, 9, 1 } } });
        post(list, NativeEvent { EventKind::Activated, zub::core::payload::Unsigned { 2 } });
        post(list, NativeEvent { EventKind::Activated, zub::core::payload::Unsigned { 4 } });
        EXPECT_EQ(selected, Names { "b" });
        EXPECT_EQ(changes, (std::vector<Names> { { "b" }, {}, {}, { "d", "b" } }))
            << "−1 and rows past the end select nothing";
        EXPECT_EQ(activated, Names { "c" });
    }

    TEST_F(ListPieceTest, TheSelectionBindingShowsItsRowAndTheListsOwnSelectionIsNotRevealed)
    {
        std::optional<reactive::Signal<std::optional<uint64_t>>> current
            = reactive::Signal<std::optional<uint64_t>>::create(row_key("c"));
        build(make_list().selection(SelectionBinding<std::string> { [&] { return current->get(); },
            [&](std::optional<uint64_t> value) { current->set(value); },
            [](const std::string& key) { return row_key(key); } }));
        take_list_updates();
        Jobs::run(Jobs::main());
        std::vector<ListUpdate> sent = take_list_updates();
        ASSERT_EQ(tags(sent), std::vector<Tag> { Tag::Select });
        EXPECT_EQ(sent[0].positions, std::vector<uint64_t> { 2 }) << "the first run shows without scrolling";

        current->set(row_key("d"));
        reactive::drain_effects();
        Jobs::run(Jobs::main());
        EXPECT_EQ(tags(take_list_updates()), (std::vector<Tag> { Tag::Select, Tag::ScrollToIndex }))
            << "the application's change is scrolled to";

        post(list, NativeEvent::selected(0));
        EXPECT_EQ(current->get_untracked(), std::optional(row_key("a")));
        reactive::drain_effects();
        Jobs::run(Jobs::main());
        EXPECT_EQ(tags(take_list_updates()), std::vector<Tag> { Tag::Select })
            << "the user's own selection is not scrolled to";
    }

    TEST_F(ListPieceTest, SwipeActionsRunTheHandlerOfTheActionOnItsEdge)
    {
        std::vector<std::string> ran;
        auto provider = [&](const char* edge) {
            return [&ran, edge](uint64_t row) {
                SwipeAction action;
                action.id = std::string(edge) + std::to_string(row);
                action.handler
                    = std::make_shared<std::function<void()>>([&ran, id = action.id] { ran.push_back(id); });
                return std::vector<SwipeAction> { action };
            };
        };
        build(make_list().leading_actions(provider("lead")).trailing_actions(provider("trail")));
        ASSERT_TRUE(
            zub::core::swipe_list_row(spec().get(), 1, zub::core::SwipeEdge::Trailing, 0, "trail1").is_ok());
        ASSERT_TRUE(
            zub::core::swipe_list_row(spec().get(), 2, zub::core::SwipeEdge::Leading, 0, "lead2").is_ok());
        post(list, NativeEvent { EventKind::RowAction, zub::core::payload::RowAction { 0, 5, 0 } });
        EXPECT_EQ(ran, (Names { "trail1", "lead2" })) << "an action past the row's offer runs nothing";
    }

    TEST_F(ListPieceTest, RequestsScrollSelectAndSwitchModeOnlyAfterTheFirstRun)
    {
        std::optional<reactive::Signal<std::optional<RowScroll>>> request
            = reactive::Signal<std::optional<RowScroll>>::create(RowScroll { 1 });
        std::optional<reactive::Signal<bool>> editing = reactive::Signal<bool>::create(false);
        std::optional<reactive::Signal<std::vector<uint64_t>>> wanted
            = reactive::Signal<std::vector<uint64_t>>::create(std::vector<uint64_t> { 3 });
        reactive::Trigger to_end = reactive::Trigger::create();
        build(make_list()
                  .scroll_request(
                      ScrollRequest { [&] { return request->get(); }, [&] { request->set(std::nullopt); } })
                  .editing(BoolSource::from_signal(*editing))
                  .selected_rows([&] { return wanted->get(); })
                  .scroll_to_end(to_end));
        take_list_updates();
        Jobs::run(Jobs::main());
        std::vector<ListUpdate> sent = take_list_updates();
        ASSERT_EQ(tags(sent), std::vector<Tag> { Tag::Select }) << "only the selected rows go at once";
        EXPECT_EQ(sent[0].positions, std::vector<uint64_t> { 3 });
        EXPECT_TRUE(request->get_untracked()) << "a request found at build time stays";

        request->set(RowScroll { 2, zub::core::ScrollAnchor::Start, false });
        editing->set(true);
        wanted->set({ 3 });
        reactive::drain_effects();
        EXPECT_FALSE(request->get_untracked()) << "cleared at once";
        to_end.notify();
        reactive::drain_effects();
        std::vector<Tag> now = tags(take_list_updates());
        Jobs::run(Jobs::main());
        std::vector<ListUpdate> later = take_list_updates();
        EXPECT_EQ(now, (std::vector<Tag> { Tag::SetMode, Tag::ScrollToEnd }));
        ASSERT_EQ(tags(later), std::vector<Tag> { Tag::ScrollToIndex }) << "equal positions post nothing";
        EXPECT_EQ(later[0].position, 2u);
    }

    TEST_F(ListPieceTest, ASetterCalledTwiceKeepsTheSecondClosureAndReleasesTheFirstOnce)
    {
        auto first = std::make_shared<int>(0);
        auto second = std::make_shared<int>(0);
        NameList piece = make_list().on_select([first](const std::string&) { ++*first; });
        EXPECT_EQ(first.use_count(), 2) << "the list holds the first closure";
        std::move(piece).on_select([second](const std::string&) { ++*second; });
        EXPECT_EQ(first.use_count(), 1) << "released at the second call";
        build(std::move(piece));
        post(list, NativeEvent::selected(0));
        EXPECT_EQ(*first, 0);
        EXPECT_EQ(*second, 1);
    }

    TEST_F(ListPieceTest, OnlyATapSelectOrSelectionCallbackOrBindingMakesAListSelectable)
    {
        struct Case {
            const char* name;
            std::function<NameList(NameList)> configure;
            bool selectable;
        };
        std::vector<Case> cases {
            { "nothing", [](NameList l) { return l; }, false },
            { "the rows to show selected alone",
                [](NameList l) {
                    return std::move(l).selected_rows([] { return std::vector<uint64_t> { 1 }; });
                },
                false },
            { "the keys to show selected alone",
                [](NameList l) { return std::move(l).selection([] { return Names { "b" }; }); }, false },
            { "a tap", [](NameList l) { return std::move(l).on_activate([](const std::string&) {}); }, true },
            { "a selection", [](NameList l) { return std::move(l).on_select([](const std::string&) {}); },
                true },
            { "a selection change",
                [](NameList l) { return std::move(l).on_selection_change([](const Names&) {}); }, true },
            { "a selection binding",
                [](NameList l) {
                    return std::move(l).selection(
                        SelectionBinding<std::string> { [] { return std::optional<uint64_t>(); },
                            [](std::optional<uint64_t>) {}, [](const std::string&) { return uint64_t(0); } });
                },
                true },
        };
        for (Case& c : cases) {
            created.reset();
            build(c.configure(make_list()));
            ASSERT_TRUE(created) << c.name;
            EXPECT_EQ(created->selectable, c.selectable) << c.name;
        }
    }

    TEST_F(ListPieceTest, TheEndCallbackHearsTheDistanceLeftAndABadDistanceCountsAsTheEnd)
    {
        struct Case {
            const char* name;
            double distance;
            std::vector<double> reported;
            std::vector<double> heard;
        };
        double nan = std::numeric_limits<double>::quiet_NaN();
        for (const Case& c : {
                 Case { "within the distance", 100.0, { 300.0, 60.0, 20.0, 150.0, 40.0 }, { 60.0, 40.0 } },
                 Case { "a negative distance", -5.0, { 60.0, 0.0, 0.0, 10.0, 0.0 }, { 0.0, 0.0 } },
                 Case { "NaN", nan, { 60.0, 0.0, 10.0, 0.0 }, { 0.0, 0.0 } },
             }) {
            std::vector<double> heard;
            build(make_list().on_end_reached(c.distance, [&](double left) { heard.push_back(left); }));
            for (double distance : c.reported)
                report(0, 4, distance);
            EXPECT_EQ(heard, c.heard) << c.name;
        }
    }

    TEST_F(ListPieceTest, AScrollRequestSignalIsReadTrackedAndSetBackToNoneOnlyAfterTheBuild)
    {
        using Request = reactive::Signal<std::optional<RowScroll>>;
        Request replaced = Request::create(std::nullopt);
        Request request = Request::create(RowScroll { 1 });
        build(make_list().scroll_request(replaced).scroll_request(request));
        Jobs::run(Jobs::main());
        take_list_updates();
        EXPECT_EQ(request.get_untracked(), std::optional(RowScroll { 1 })) << "a request at build stays";

        replaced.set(RowScroll { 3 });
        reactive::drain_effects();
        Jobs::run(Jobs::main());
        EXPECT_TRUE(take_list_updates().empty()) << "the first signal was replaced";
        EXPECT_TRUE(replaced.get_untracked());

        request.set(RowScroll { 2, zub::core::ScrollAnchor::Start, false });
        reactive::drain_effects();
        EXPECT_FALSE(request.get_untracked()) << "set back to none";
        Jobs::run(Jobs::main());
        std::vector<ListUpdate> sent = take_list_updates();
        ASSERT_EQ(tags(sent), std::vector<Tag> { Tag::ScrollToIndex });
        EXPECT_EQ(sent[0].position, 2u);
    }

    TEST_F(ListPieceTest, ADecoratedListTakesItsDeleteSettingsAndKeepsItsModifiers)
    {
        std::vector<std::string> hooks;
        auto dropped = std::make_shared<int>(0);
        std::vector<uint64_t> deleted;
        DeleteOptions earlier;
        earlier.on_delete = [dropped](uint64_t) { ++*dropped; };
        DeleteOptions settings;
        settings.label = TextSource(std::string("Delete"));
        settings.guard = [](uint64_t row) { return row != 0; };
        settings.on_delete = [&](uint64_t row) { deleted.push_back(row); };
        Decorated decorated = Decorated(make_list().delete_action(std::move(earlier)))
                                  .hook([&](NodeId) { hooks.push_back("first"); })
                                  .padding(4.0)
                                  .hook([&](NodeId) { hooks.push_back("second"); });
        EXPECT_EQ(dropped.use_count(), 2);
        std::move(decorated).configure<NameList>(
            [&](NameList&& inner) { std::move(inner).delete_action(std::move(settings)); });
        EXPECT_EQ(dropped.use_count(), 1) << "the earlier settings are released at once";
        NodeId outer = build_piece(boxed(std::move(decorated)), root());
        EXPECT_EQ(hooks, (std::vector<std::string> { "first", "second" }));
        EXPECT_EQ(tree->node(outer)->kind, "zub.layout") << "the padding is still around the list";
        ASSERT_TRUE(created);
        EXPECT_TRUE(created->deletable);
        EXPECT_EQ(created->delete_label, "Delete");
        ASSERT_EQ(tree->node(outer)->children.size(), 1u);
        list = tree->node(outer)->children.front();
        EXPECT_FALSE(spec()->delete_guard(0)) << "the new guard decides";
        EXPECT_TRUE(spec()->delete_guard(1));
        spec()->delete_row(2);
        reactive::drain_effects();
        EXPECT_EQ(deleted, std::vector<uint64_t> { 2 });
        EXPECT_EQ(*dropped, 0);
    }

    TEST(DecoratedConfigure, AnInnerPieceOfAnotherTypeIsAProgrammingError)
    {
        Decorated decorated(make_piece([](NodeId parent) { return parent; }));
        EXPECT_THROW(std::move(decorated).configure<NameList>([](NameList&&) {}), zub::Panic);
    }

    TEST_F(ListPieceTest, TheSidebarLookGoesToListsWhenEnabledAndEveryTweakedNodeIsMarked)
    {
        struct Case {
            const char* name;
            bool list;
            bool enabled;
            bool styled;
        };
        for (const Case& c : {
                 Case { "a list", true, true, true },
                 Case { "a list, not enabled", true, false, false },
                 Case { "a label", false, true, false },
             }) {
            toolkit->sidebar_lists.clear();
            BoxedPiece piece = c.list ? boxed(make_list()) : leaf_piece("zub.label");
            NodeId node
                = build_piece(boxed(Decorated(std::move(piece)).sidebar_list_style(c.enabled, 3)), root());
            EXPECT_EQ(toolkit->sidebar_lists,
                c.styled ? std::vector<uint64_t> { node.key() } : std::vector<uint64_t> {})
                << c.name;
            EXPECT_TRUE(tree->node(node)->tweaked) << c.name;
        }
    }

    TEST_F(ListPieceTest, ARowMenuIsBuiltForTheRowWhenOpenedAndTheLastOnesStateEndsWithTheNext)
    {
        std::vector<uint64_t> ran;
        std::vector<reactive::ScopeKey> scopes;
        reactive::ScopeKey owner = reactive::Scope::new_child();
        reactive::with_scope(owner, [&] {
            build(make_list().header([this] { return leaf_piece("zub.label"); }).row_menu([&](uint64_t row) {
                scopes.push_back(reactive::current_scope());
                std::vector<SwipeAction> actions;
                SwipeAction open;
                open.title = TextSource("Open " + std::to_string(row));
                open.handler = std::make_shared<std::function<void()>>([&ran, row] { ran.push_back(row); });
                actions.push_back(std::move(open));
                return actions;
            }));
        });
        zub::core::ListCallbacks& calls = binding();
        ASSERT_TRUE(calls.row_menu);
        EXPECT_TRUE(calls.row_menu(0).empty()) << "the header has no menu";
        EXPECT_TRUE(calls.row_menu(9).empty()) << "nor a place past the rows";
        EXPECT_TRUE(scopes.empty()) << "and the application is not asked";

        std::vector<zub::core::MenuItem> first = calls.row_menu(2);
        ASSERT_EQ(first.size(), 1u);
        ASSERT_TRUE(first[0].entry());
        EXPECT_EQ(first[0].entry()->title, "Open 1")
            << "flat place 2 is the second row, after the list header";
        uint64_t open_first = first[0].entry()->action;
        std::vector<zub::core::MenuItem> second = calls.row_menu(4);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].entry()->title, "Open 3");
        ASSERT_EQ(scopes.size(), 2u);
        EXPECT_FALSE(reactive::Scope::is_alive(scopes[0])) << "the first menu's state ended";
        EXPECT_FALSE(zub::core::menu_action(open_first)) << "and its action with it";
        zub::core::dispatch_menu_action(second[0].entry()->action);
        EXPECT_EQ(ran, std::vector<uint64_t> { 3 });

        reactive::Scope::dispose(owner);
        EXPECT_FALSE(reactive::Scope::is_alive(scopes[1])) << "the list's end ends its last menu";
        EXPECT_TRUE(calls.row_menu(2).empty()) << "and no menu is built after it";
        EXPECT_EQ(scopes.size(), 2u);
    }

    TEST_F(ListPieceTest, TheKeysToShowSelectedReachTheNativeListAsTheirRowsPositions)
    {
        auto wanted = reactive::Signal<Names>::create(Names { "c", "zz", "a" });
        build(make_list().selection([wanted] { return wanted.get(); }));
        take_list_updates();
        Jobs::run(Jobs::main());
        std::vector<ListUpdate> sent = take_list_updates();
        ASSERT_EQ(tags(sent), std::vector<Tag> { Tag::Select });
        EXPECT_EQ(sent[0].positions, (std::vector<uint64_t> { 2, 0 })) << "a key of no row selects nothing";

        wanted.set(Names { "c", "a" });
        reactive::drain_effects();
        Jobs::run(Jobs::main());
        EXPECT_TRUE(take_list_updates().empty()) << "the same rows are not selected again";
        wanted.set(Names { "d" });
        reactive::drain_effects();
        Jobs::run(Jobs::main());
        sent = take_list_updates();
        ASSERT_EQ(tags(sent), std::vector<Tag> { Tag::Select });
        EXPECT_EQ(sent[0].positions, std::vector<uint64_t> { 3 });
    }

}
}
