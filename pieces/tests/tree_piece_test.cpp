#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/lists/tree_driver.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/pieces/element_id_binding.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/tree_piece.hpp>
#include <zub/pieces/tree_row_tap.hpp>
#include <zub/reactive/drain.hpp>

#include <set>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::TreeUpdate;
    using Tag = zub::core::TreeUpdate::Tag;

    struct File {
        int32_t id;
        std::optional<int32_t> parent;
        std::string name;
        bool operator==(const File&) const = default;
    };
    using Files = std::vector<File>;
    using Outline = TreePiece<File, int32_t>;
    using Ids = std::vector<int32_t>;
    using IdSet = std::unordered_set<int32_t>;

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

    zub::core::TreeMoveRequest request_move(
        uint64_t moved, std::optional<uint64_t> parent, std::optional<uint64_t> position)
    {
        return zub::core::tree_move_request({ moved, parent, position });
    }

    class TreePieceTest : public PieceTest {
    protected:
        std::optional<reactive::Signal<Files>> files;
        std::optional<reactive::Signal<IdSet>> expanded;
        std::optional<zub::spec::TreeProps> created;
        NodeId outline;

        void SetUp() override
        {
            PieceTest::SetUp();
            files = reactive::Signal<Files>::create(sample());
            expanded = reactive::Signal<IdSet>::create(IdSet {});
            // A backend with an outline of its own, with or without section headers.
            toolkit->support = { { zub::core::Cap::Tree, zub::core::Support::Native },
                { zub::core::Cap::TreeSections, zub::core::Support::Native } };
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (widget.kind == "zub.tree")
                    if (const auto* p = props.get<zub::spec::TreeProps>())
                        created = *p;
            };
        }
        Outline make()
        {
            return Outline([this] { return files->get(); }, [](const File& f) { return f.id; },
                [](const File& f) { return f.parent; },
                [this](Outline::RowSignals) { return leaf_piece("zub.label"); });
        }
        Binding<IdSet> expanded_binding() { return Binding<IdSet>::from_signal(*expanded); }
        void build(Outline piece) { outline = build_piece(boxed(std::move(piece)), root()); }
        HeadlessWidget& widget()
        {
            return zub::core::HeadlessToolkit::widget(tree->node(outline)->native_view);
        }
        std::vector<TreeUpdate> take() { return std::exchange(widget().tree_updates, {}); }
        // The updates as (tag, key, expanded) lines.
        static std::vector<std::string> lines(const std::vector<TreeUpdate>& updates)
        {
            std::vector<std::string> out;
            for (const TreeUpdate& u : updates) {
                switch (u.tag) {
                case Tag::Reload:
                    out.push_back("reload");
                    break;
                case Tag::SetExpanded:
                    out.push_back((u.expanded ? "open " : "close ") + name_of(u.key));
                    break;
                case Tag::Select: {
                    std::string line = "select";
                    for (uint64_t k : u.keys)
                        line += " " + name_of(k);
                    out.push_back(line);
                    break;
                }
                case Tag::ScrollTo:
                    out.push_back("show " + name_of(u.key));
                    break;
                }
            }
            return out;
        }
        static std::string name_of(uint64_t k)
        {
            for (int32_t id = 0; id < 100; ++id)
                if (key(id) == k)
                    return std::to_string(id);
            return "?";
        }
        void post_event(zub::core::NativeEvent event) { post(outline, std::move(event)); }
        static zub::core::NativeEvent toggled(int32_t id, bool open)
        {
            return { zub::core::EventKind::TreeRowExpanded,
                zub::core::payload::RowExpanded { key(id), open } };
        }
    };

    TEST_F(TreePieceTest, TheBuildLoadsOpensParentsFirstAndSelectsWhatTheApplicationSays)
    {
        *expanded = reactive::Signal<IdSet>::create(IdSet { 3, 99, 1 });
        build(make().expanded(expanded_binding()).selected([] { return Ids { 4, 98 }; }));
        ASSERT_TRUE(created);
        EXPECT_TRUE(created->selectable);
        EXPECT_FALSE(created->movable);
        EXPECT_EQ(lines(take()), (std::vector<std::string> { "reload", "open 1", "open 3", "select 4 98" }))
            << "a wanted row that does not exist is not opened; selected ids go as they are";
        zub::core::TreeCallbacks& outline_calls = *widget().tree_binding;
        EXPECT_EQ(outline_calls.child_count(std::nullopt), 3u);
        EXPECT_EQ(outline_calls.child_at(key(1), 1), key(3));
        EXPECT_TRUE(outline_calls.is_expanded(key(99))) << "kept for when the row turns up";
        EXPECT_FALSE(outline_calls.is_expanded(key(5)));

        files->update([](Files& f) { f.push_back({ 99, 7, "late" }); });
        reactive::drain_effects();
        std::vector<std::string> again = lines(take());
        ASSERT_EQ(again.size(), 5u);
        EXPECT_EQ(again[0], "reload");
        EXPECT_EQ(again[1], "open 1") << "the shallowest first";
        EXPECT_EQ(
            (std::set<std::string> { again[2], again[3] }), (std::set<std::string> { "open 3", "open 99" }))
            << "the row that turned up is opened";
        EXPECT_EQ(again[4], "select 4 98");
    }

    TEST_F(TreePieceTest, ABareTreeHasNoMovesAndNoSelection)
    {
        build(make());
        ASSERT_TRUE(created);
        EXPECT_FALSE(created->selectable);
        EXPECT_FALSE(created->movable);
        EXPECT_FALSE(tree->tree_info(outline)->move_denied);
        EXPECT_EQ(zub::core::tree_move(outline, request_move(key(2), key(3), std::nullopt)),
            std::optional<std::string_view>("tree is not movable"));
        EXPECT_EQ(lines(take()), std::vector<std::string> { "reload" });
        Outline again = make();
        build_piece(make_piece([&](NodeId parent) { return again.build(parent); }), root());
        EXPECT_THROW(again.build(root()), zub::Panic);
    }

    TEST_F(TreePieceTest, UserTogglesReachTheBindingOnceAndComeBackAsTheDifference)
    {
        std::vector<std::pair<int32_t, bool>> told;
        build(make().expanded(expanded_binding()).on_expand([&](const int32_t& id, bool open) {
            told.emplace_back(id, open);
        }));
        take();
        post_event(toggled(5, true));
        reactive::drain_effects();
        EXPECT_EQ(expanded->get_untracked(), IdSet { 5 });
        EXPECT_EQ(lines(take()), std::vector<std::string> { "open 5" })
            << "the handler tells the outline nothing; the expansion effect sends the difference";
        post_event(toggled(5, true));
        reactive::drain_effects();
        EXPECT_TRUE(take().empty()) << "a toggle the binding already holds does nothing";
        post_event(toggled(5, false));
        reactive::drain_effects();
        EXPECT_EQ(lines(take()), std::vector<std::string> { "close 5" });
        EXPECT_EQ(told, (std::vector<std::pair<int32_t, bool>> { { 5, true }, { 5, false } }));
        post_event(toggled(42, true));
        EXPECT_EQ(told.size(), 2u) << "a key without a row is ignored";
    }

    TEST_F(TreePieceTest, WithoutABindingTheOutlineIsToldEachToggleOnce)
    {
        int told = 0;
        build(make().on_expand([&](const int32_t&, bool) { ++told; }));
        take();
        post_event(toggled(1, true));
        post_event(toggled(1, true));
        EXPECT_EQ(lines(take()), std::vector<std::string> { "open 1" });
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(widget().tree_binding->is_expanded(key(1)));
    }

    TEST_F(TreePieceTest, MovesAreJudgedByTheStructureThenByTheGuard)
    {
        std::vector<std::string> moved;
        bool locked = true;
        build(make().on_move(
            [&](const int32_t& id, const std::optional<int32_t>& parent, std::optional<uint64_t> at) {
                moved.push_back(std::to_string(id) + " under " + (parent ? std::to_string(*parent) : "root")
                    + " at " + (at ? std::to_string(*at) : "end"));
            },
            true,
            [&](const int32_t&, const std::optional<int32_t>& parent, std::optional<uint64_t>) {
                return locked && parent == 5;
            }));
        EXPECT_TRUE(created->movable);
        struct Case {
            const char* name;
            int32_t row;
            std::optional<int32_t> target;
            std::optional<std::string_view> answer;
        };
        for (const Case& c : {
                 Case { "onto itself", 3, 3, "move denied by the guard" },
                 Case { "into its own subtree", 1, 3, "move denied by the guard" },
                 Case { "onto a row without children", 2, 7, "move denied by the guard" },
                 Case { "into the locked folder", 2, 5, "move denied by the guard" },
                 Case { "a row without an id", 50, 3, "move denied by the guard" },
                 Case { "into a folder", 2, 3, std::nullopt },
                 Case { "to the root level", 4, std::nullopt, std::nullopt },
             }) {
            std::optional<uint64_t> target
                = c.target ? std::optional<uint64_t>(key(*c.target)) : std::nullopt;
            EXPECT_EQ(zub::core::tree_move(outline, request_move(key(c.row), target, 1)), c.answer) << c.name;
        }
        EXPECT_EQ(moved, (std::vector<std::string> { "2 under 3 at 1", "4 under root at 1" }));
        locked = false;
        EXPECT_EQ(zub::core::tree_move(outline, request_move(key(2), key(5), std::nullopt)), std::nullopt);
        EXPECT_EQ(moved.back(), "2 under 5 at end");
    }

    TEST_F(TreePieceTest, TheSelectionLeavesSectionHeadersOut)
    {
        std::vector<Ids> selections;
        build(make().sections().on_select([&](const Ids& ids) { selections.push_back(ids); }));
        EXPECT_TRUE(widget().tree_binding->is_unselectable(key(1)));
        EXPECT_FALSE(widget().tree_binding->is_unselectable(key(7))) << "a root without children is a row";
        post_event({ zub::core::EventKind::SelectionChanged,
            zub::core::payload::Rows { { key(6), key(1), key(4), key(77) } } });
        EXPECT_EQ(selections, (std::vector<Ids> { { 6, 4 } }));
    }

    TEST_F(TreePieceTest, ARevealOpensTheAncestorsOutermostFirstAndRecordsThem)
    {
        std::optional<reactive::Signal<std::optional<int32_t>>> reveal
            = reactive::Signal<std::optional<int32_t>>::create(std::nullopt);
        build(make()
                  .expanded(expanded_binding())
                  .reveal(Binding<std::optional<int32_t>>::from_signal(*reveal)));
        take();
        reveal->set(4);
        reactive::drain_effects();
        EXPECT_EQ(lines(take()), (std::vector<std::string> { "open 1", "open 3", "show 4" }))
            << "the expansion effect has nothing left to send";
        EXPECT_EQ(expanded->get_untracked(), (IdSet { 1, 3 }));
        reveal->set(42);
        reactive::drain_effects();
        EXPECT_EQ(lines(take()), std::vector<std::string> { "show 42" }) << "an unknown row opens nothing";
    }

    TEST_F(TreePieceTest, ARevealWritesEachAncestorIntoTheBindingTopFirst)
    {
        std::vector<IdSet> writes;
        auto reveal = reactive::Signal<std::optional<int32_t>>::create(std::nullopt);
        build(make()
                  .expanded(Binding<IdSet> { [this] { return expanded->get(); },
                      [this, &writes](IdSet ids) {
                          writes.push_back(ids);
                          expanded->set(std::move(ids));
                      } })
                  .reveal(Binding<std::optional<int32_t>>::from_signal(reveal)));
        take();
        reveal.set(4);
        reactive::drain_effects();
        EXPECT_EQ(writes, (std::vector<IdSet> { { 1 }, { 1, 3 } })) << "the top-level ancestor first";
    }

    TEST_F(TreePieceTest, AnExpandedRowThatGoesAwayOpensAgainWhenItReturnsParentsFirst)
    {
        build(make());
        post_event(toggled(4, true)); // the child before its parent
        post_event(toggled(3, true));
        post_event(toggled(1, true));
        take();
        Files without_lib;
        for (const File& f : sample())
            if (f.id != 3 && f.id != 4)
                without_lib.push_back(f);
        files->set(without_lib);
        reactive::drain_effects();
        EXPECT_EQ(lines(take()), (std::vector<std::string> { "reload", "open 1" }))
            << "only the rows still there are opened";
        files->set(sample());
        reactive::drain_effects();
        EXPECT_EQ(lines(take()), (std::vector<std::string> { "reload", "open 1", "open 3", "open 4" }))
            << "the rows that came back open again, each after its parent";
    }

    TEST_F(TreePieceTest, DuplicatedAndCyclicIdsEndEveryWalk)
    {
        *files = reactive::Signal<Files>::create(Files {
            { 1, 2, "a" }, { 2, 1, "b" }, { 3, std::nullopt, "c" }, { 3, 3, "c again" }, { 4, 3, "d" } });
        std::optional<reactive::Signal<std::optional<int32_t>>> reveal
            = reactive::Signal<std::optional<int32_t>>::create(std::nullopt);
        build(make().reveal(Binding<std::optional<int32_t>>::from_signal(*reveal)));
        take();
        reveal->set(1);
        reactive::drain_effects();
        EXPECT_EQ(lines(take()), (std::vector<std::string> { "open 2", "show 1" }))
            << "the climb stops where the cycle closes";
        zub::core::TreeCallbacks& outline_calls = *widget().tree_binding;
        EXPECT_EQ(outline_calls.child_count(std::nullopt), 1u);
        EXPECT_EQ(outline_calls.child_at(key(3), 0), key(3))
            << "the last row carrying an id decides its parent";
    }

    TEST_F(TreePieceTest, AutomationFindsARowByItsTextFirstInTheDataOrder)
    {
        files->set(Files { { 1, std::nullopt, "src" }, { 2, 1, "main" }, { 5, std::nullopt, "docs" },
            { 6, 5, "main" }, { 7, std::nullopt, "notes" } });
        build(make().row_text([this](const int32_t& id) {
            for (const File& f : files->get_untracked())
                if (f.id == id)
                    return f.name;
            return std::string();
        }));
        std::shared_ptr<const zub::core::TreeSource> source = zub::core::with_tree_tree_info(outline);
        ASSERT_TRUE(source && source->find_row);
        struct Case {
            std::string text;
            std::optional<uint64_t> row;
        };
        for (const Case& c : std::vector<Case> { { "notes", key(7) }, { "main", key(2) }, { "docs", key(5) },
                 { "Main", std::nullopt }, { "", std::nullopt }, { "mai", std::nullopt } })
            EXPECT_EQ(source->find_row(c.text), c.row) << "\"" << c.text << "\"";

        files->set(Files { { 6, std::nullopt, "main" }, { 2, std::nullopt, "main" } });
        reactive::drain_effects();
        EXPECT_EQ(source->find_row("main"), key(6)) << "the rows of now, in their new order";
        EXPECT_EQ(source->find_row("notes"), std::nullopt) << "a row gone is not found";
    }

    TEST_F(TreePieceTest, WithoutRowTextsNoRowIsFoundByText)
    {
        build(make());
        std::shared_ptr<const zub::core::TreeSource> source = zub::core::with_tree_tree_info(outline);
        ASSERT_TRUE(source && source->find_row);
        EXPECT_EQ(source->find_row("src"), std::nullopt);
        EXPECT_EQ(source->find_row(""), std::nullopt);
    }

    TEST_F(TreePieceTest, RowNodesCarryTheirElementIdsAndAutomationFindsRowsByThem)
    {
        files->set(Files { { 1, std::nullopt, "src" }, { 2, 1, "main" }, { 5, std::nullopt, "docs" },
            { 6, 5, "main" }, { 7, std::nullopt, "notes" } });
        build(make().row_element_id([this](const int32_t& id) {
            for (const File& f : files->get_untracked())
                if (f.id == id)
                    return keyed_element_id("file", f.name);
            return std::string();
        }));
        zub::core::TreeCallbacks& outline_calls = *widget().tree_binding;
        zub::core::NativeView cell = zub::core::HeadlessToolkit::make_cell_widget();
        outline_calls.bind_cell(key(5), cell);
        reactive::drain_effects();
        std::optional<NodeId> docs = tree->find_by_id("file:docs");
        ASSERT_TRUE(docs) << "the row built for docs carries its element id";

        outline_calls.bind_cell(key(7), cell);
        reactive::drain_effects();
        EXPECT_EQ(tree->find_by_id("file:notes"), docs) << "a rebound cell's row node takes the new id";
        EXPECT_FALSE(tree->find_by_id("file:docs"));
        outline_calls.bind_cell(key(50), cell);
        reactive::drain_effects();
        EXPECT_EQ(tree->element_id(*docs), "file:notes") << "a key without a row leaves the id as it was";

        std::shared_ptr<const zub::core::TreeSource> source = zub::core::with_tree_tree_info(outline);
        ASSERT_TRUE(source && source->find_key);
        struct Case {
            std::string id;
            std::optional<uint64_t> row;
        };
        for (const Case& c : std::vector<Case> { { "file:main", key(2) }, { "file:notes", key(7) },
                 { "file:src", key(1) }, { "main", std::nullopt }, { "", std::nullopt } })
            EXPECT_EQ(source->find_key(c.id), c.row) << "\"" << c.id << "\"";
    }

    TEST_F(TreePieceTest, RowNodesAreLabelledWithTheirRowTextForAssistiveTechnologies)
    {
        build(make().row_text([this](const int32_t& id) {
            for (const File& f : files->get_untracked())
                if (f.id == id)
                    return f.name + " folder";
            return std::string("?");
        }));
        zub::core::TreeCallbacks& outline_calls = *widget().tree_binding;
        zub::core::NativeView cell = zub::core::HeadlessToolkit::make_cell_widget();
        outline_calls.bind_cell(key(5), cell);
        reactive::drain_effects();
        const zub::core::TreeState* state = tree->tree_state(outline);
        ASSERT_EQ(state->cells.size(), 1u);
        NodeId cell_node = state->cells.begin()->second.node;
        NodeId row = tree->node(cell_node)->children.at(0);
        auto label = [&] { return tree->node(row)->accessibility.label; };
        EXPECT_EQ(label(), std::optional<std::string>("docs folder"));
        outline_calls.bind_cell(key(3), cell);
        reactive::drain_effects();
        EXPECT_EQ(label(), std::optional<std::string>("lib folder")) << "a rebound row takes the new text";
        outline_calls.bind_cell(key(50), cell);
        reactive::drain_effects();
        EXPECT_EQ(label(), std::optional<std::string>("lib folder")) << "a key without a row leaves it";

        // Without row texts the row is not labelled.
        build(make());
        zub::core::NativeView other = zub::core::HeadlessToolkit::make_cell_widget();
        widget().tree_binding->bind_cell(key(1), other);
        reactive::drain_effects();
        const zub::core::TreeState* plain = tree->tree_state(outline);
        ASSERT_EQ(plain->cells.size(), 1u);
        NodeId plain_row = tree->node(plain->cells.begin()->second.node)->children.at(0);
        EXPECT_FALSE(tree->node(plain_row)->accessibility.label);
    }

    TEST_F(TreePieceTest, ATapOnARowTogglesItsSelectionUnlessTheRowCannotBeSelected)
    {
        std::optional<reactive::Signal<Ids>> chosen = reactive::Signal<Ids>::create(Ids { 7 });
        auto can_select = [](const int32_t& id) { return id != 5; };
        auto is_selected = [&](const int32_t& id) {
            Ids now = chosen->get();
            return std::find(now.begin(), now.end(), id) != now.end();
        };
        auto set_selected = [&](const int32_t& id, bool on) {
            Ids now = chosen->get_untracked();
            std::erase(now, id);
            if (on)
                now.push_back(id);
            chosen->set(now);
        };
        build(Outline([this] { return files->get(); }, [](const File& f) { return f.id; },
            [](const File& f) { return f.parent; },
            [&](Outline::RowSignals row) -> BoxedPiece {
                return boxed(Decorated(label([row] {
                    return row.first.get().name;
                })).on_tap(selection_toggle_tap<int32_t>(row.second, can_select, is_selected, set_selected)));
            }).selected([&] { return chosen->get(); }));
        take();
        zub::core::NativeView cell = zub::core::HeadlessToolkit::make_cell_widget();
        widget().tree_binding->bind_cell(key(1), cell);
        reactive::drain_effects();
        const zub::core::TreeState* state = tree->tree_state(outline);
        ASSERT_EQ(state->cells.size(), 1u);
        NodeId row = tree->node(state->cells.begin()->second.node)->children.at(0);
        auto tap = [&] {
            post(row, zub::core::NativeEvent::tap_at(2, 2));
            zub::core::pump_events();
            reactive::drain_effects();
        };
        tap();
        EXPECT_EQ(chosen->get_untracked(), (Ids { 7, 1 }));
        EXPECT_EQ(lines(take()), std::vector<std::string> { "select 7 1" }) << "the outline shows it";
        tap();
        EXPECT_EQ(chosen->get_untracked(), (Ids { 7 })) << "a second tap deselects";

        // The recycled cell toggles the row it shows now; a row that cannot be selected ignores taps.
        widget().tree_binding->bind_cell(key(7), cell);
        reactive::drain_effects();
        tap();
        EXPECT_TRUE(chosen->get_untracked().empty());
        widget().tree_binding->bind_cell(key(5), cell);
        reactive::drain_effects();
        take();
        tap();
        EXPECT_TRUE(chosen->get_untracked().empty());
        EXPECT_TRUE(take().empty());
    }

    TEST_F(TreePieceTest, WithoutElementIdsRowsHaveNoneAndNoRowIsFoundByOne)
    {
        build(make());
        zub::core::NativeView cell = zub::core::HeadlessToolkit::make_cell_widget();
        widget().tree_binding->bind_cell(key(1), cell);
        reactive::drain_effects();
        EXPECT_TRUE(tree->element_snapshots().empty());
        std::shared_ptr<const zub::core::TreeSource> source = zub::core::with_tree_tree_info(outline);
        ASSERT_TRUE(source && source->find_key);
        EXPECT_EQ(source->find_key(""), std::nullopt);
        EXPECT_FALSE(source->context_menu) << "no row menus asked for";
        EXPECT_FALSE(widget().tree_binding->context_menu);
    }

    TEST_F(TreePieceTest, ARowMenuIsBuiltWhenOpenedAndTheLastOnesStateEndsWithTheNext)
    {
        std::vector<int32_t> ran;
        std::vector<reactive::ScopeKey> scopes;
        reactive::ScopeKey owner = reactive::Scope::new_child();
        reactive::with_scope(owner, [&] {
            build(make().context_menu([&](const int32_t& id) {
                scopes.push_back(reactive::current_scope());
                std::vector<MenuItem> items;
                items.push_back(
                    MenuItem("Rename " + std::to_string(id)).with_action([&ran, id] { ran.push_back(id); }));
                if (id == 5)
                    items.push_back(MenuItem("Delete"));
                return items;
            }));
        });
        zub::core::TreeCallbacks& outline_calls = *widget().tree_binding;
        ASSERT_TRUE(outline_calls.context_menu);
        EXPECT_TRUE(outline_calls.context_menu(key(42)).empty()) << "a key without a row has no menu";
        EXPECT_TRUE(scopes.empty()) << "and asks the application for none";

        std::vector<zub::core::MenuItem> first = outline_calls.context_menu(key(3));
        ASSERT_EQ(first.size(), 1u);
        ASSERT_TRUE(first[0].entry());
        EXPECT_EQ(first[0].entry()->title, "Rename 3");
        uint64_t rename_3 = first[0].entry()->action;
        std::vector<zub::core::MenuItem> second = outline_calls.context_menu(key(5));
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(second[1].entry()->title, "Delete");
        ASSERT_EQ(scopes.size(), 2u);
        EXPECT_FALSE(reactive::Scope::is_alive(scopes[0])) << "the first menu's state ended";
        EXPECT_FALSE(zub::core::menu_action(rename_3)) << "and its actions with it";
        zub::core::dispatch_menu_action(second[0].entry()->action);
        EXPECT_EQ(ran, std::vector<int32_t> { 5 });

        reactive::Scope::dispose(owner);
        EXPECT_FALSE(reactive::Scope::is_alive(scopes[1])) << "the tree's end ends its last menu";
    }

    TEST_F(TreePieceTest, AReactiveSelectionSelectsNothingAtBuildAndFollowsOnlyTheLastFunction)
    {
        auto wanted = reactive::Signal<Ids>::create(Ids { 2 });
        auto replaced = reactive::Signal<Ids>::create(Ids { 6 });
        build(make().reactive_selection([replaced] { return replaced.get(); }).reactive_selection([wanted] {
            return wanted.get();
        }));
        EXPECT_EQ(lines(take()), std::vector<std::string> { "reload" }) << "nothing selected at build";
        replaced.set(Ids { 5 });
        reactive::drain_effects();
        EXPECT_TRUE(take().empty()) << "the first function was replaced";
        wanted.set(Ids { 4, 6 });
        reactive::drain_effects();
        EXPECT_EQ(lines(take()), std::vector<std::string> { "select 4 6" });
    }

}
}
