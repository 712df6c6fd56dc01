#include <cmath>
#include <limits>

#include <zub/pieces/pager.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/pager.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::Cap;
    using zub::core::NativeEvent;
    using zub::core::Support;
    using zub::reactive::Signal;

    enum class Form { Native, Emulated };

    class Pagers : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* pager = props.get<zub::spec::PagerProps>())
                    created[widget.node_key] = *pager;
            };
            toolkit->on_update = [this](HeadlessWidget&, const PropsValue& props) {
                if (const auto* update = props.get<zub::spec::PagerUpdate>())
                    pager_updates.push_back(*update);
            };
        }
        void settle() { zub::reactive::drain_effects(); }
        void use(Form form)
        {
            toolkit->support.clear();
            toolkit->support.push_back(
                { Cap::Pager, form == Form::Native ? Support::Native : Support::Emulated });
        }
        // A pager of `count` leaf pages whose callback logs its calls; the pages' nodes are kept.
        NodeId build_pager(size_t count, bool with_position = false)
        {
            std::vector<BoxedPiece> list;
            pages.assign(count, NodeId {});
            for (size_t i = 0; i < count; ++i)
                list.push_back(leaf_piece("zub.label", &pages[i]));
            auto select = std::make_shared<const std::function<void(uint64_t)>>(
                [this](uint64_t key) { log.push_back("select " + std::to_string(key)); });
            Pager pager(std::move(list), state, swiping, select);
            if (with_position)
                pager = std::move(pager).position(Binding<double> {
                    [this] { return position.get(); },
                    [this](double at) {
                        log.push_back("position " + number_text(at));
                        position.set(at);
                    },
                });
            return build_piece(boxed(std::move(pager)), root());
        }
        bool shown(size_t page)
        {
            return zub::core::HeadlessToolkit::widget(tree->node(pages[page])->native_view).visible;
        }
        std::vector<bool> visibility()
        {
            std::vector<bool> out;
            for (size_t i = 0; i < pages.size(); ++i)
                out.push_back(shown(i));
            return out;
        }
        void report(NodeId pager, const std::string& text)
        {
            post(pager, NativeEvent::named(text, ""));
            settle();
        }
        size_t visibility_calls()
        {
            size_t n = 0;
            for (const auto& call : toolkit->calls)
                n += call.hook == "set_widget_visible";
            return n;
        }

        Signal<PagerState> state = Signal<PagerState>::create(PagerState { { 0, 1, 2 }, 0, 0 });
        Signal<bool> swiping = Signal<bool>::create(false);
        Signal<double> position = Signal<double>::create(std::numeric_limits<double>::quiet_NaN());
        std::vector<NodeId> pages;
        std::vector<std::string> log;
        std::vector<zub::spec::PagerUpdate> pager_updates;
        std::map<uint64_t, zub::spec::PagerProps> created;
    };

    TEST_F(Pagers, TheFormFollowsTheBackendsAnswer)
    {
        struct Case {
            Support support;
            const char* kind;
        };
        for (Case c :
            { Case { Support::Native, "zub.piece.pager" }, Case { Support::Emulated, "zub.container" },
                Case { Support::Unsupported, "zub.container" } }) {
            toolkit->support = { { Cap::Pager, c.support } };
            NodeId pager = build_pager(2);
            EXPECT_EQ(tree->node(pager)->kind, c.kind);
            EXPECT_EQ(tree->node(pager)->children.size(), 2u) << c.kind;
            if (c.support == Support::Native) {
                ASSERT_EQ(created.count(pager.key()), 1u);
                const zub::spec::PagerProps* props = &created[pager.key()];
                EXPECT_EQ(props->page_count, 2u);
                EXPECT_FALSE(props->follows_position);
            }
        }
    }

    TEST_F(Pagers, TheEmulatedFormShowsOnlyTheSelectedPage)
    {
        use(Form::Emulated);
        NodeId pager = build_pager(3);
        (void)pager;
        EXPECT_EQ(visibility(), (std::vector<bool> { true, false, false })) << "as built";
        struct Step {
            const char* name;
            PagerState state;
            std::vector<bool> visible;
        };
        const Step steps[] = {
            { "page 1 of three", { { 0, 1, 2 }, 1, 0 }, { false, true, false } },
            { "a selected key missing from the pages shows none", { { 0, 2 }, 1, 0 },
                { false, false, false } },
            { "a key back in the pages", { { 2, 0 }, 2, 0 }, { false, false, true } },
            { "a key beyond the pages built", { { 0, 1, 2, 7 }, 7, 0 }, { false, false, false } },
        };
        for (const Step& step : steps) {
            state.set(step.state);
            settle();
            EXPECT_EQ(visibility(), step.visible) << step.name;
        }
    }

    TEST_F(Pagers, AnEpochChangeSetsEveryPagesVisibilityAgainOrSendsANewUpdate)
    {
        use(Form::Emulated);
        build_pager(3);
        size_t before = visibility_calls();
        state.set(PagerState { { 0, 1, 2 }, 0, 1 });
        settle();
        EXPECT_EQ(visibility_calls() - before, 3u) << "each page's visibility is sent again";
        EXPECT_EQ(visibility(), (std::vector<bool> { true, false, false }));
        EXPECT_TRUE(pager_updates.empty()) << "the emulated form has no native pager";
    }

    TEST_F(Pagers, TheNativeFormIsSentTheStateOnEveryChange)
    {
        use(Form::Native);
        NodeId pager = build_pager(3);
        using U = zub::spec::PagerUpdate;
        EXPECT_EQ(pager_updates, (std::vector<U> { U { { 0, 1, 2 }, 0, 0 } })) << "the first run sends too";
        state.set(PagerState { { 0, 1, 2 }, 0, 4 });
        settle();
        state.set(PagerState { { 2, 1 }, 1, 4 });
        settle();
        EXPECT_EQ(pager_updates,
            (std::vector<U> { U { { 0, 1, 2 }, 0, 0 }, U { { 0, 1, 2 }, 0, 4 }, U { { 2, 1 }, 1, 4 } }));
        EXPECT_TRUE(shown(0) && shown(1) && shown(2)) << "the native pager shows its pages itself";
        EXPECT_EQ(tree->node(pager)->children.size(), 3u);
    }

    TEST_F(Pagers, APositionModelFollowsTheSelectedKeysPlace)
    {
        use(Form::Emulated);
        state.set(PagerState { { 5, 7, 9 }, 9, 3 });
        build_pager(3, true);
        EXPECT_EQ(log, (std::vector<std::string> { "position 2" }));
        struct Step {
            const char* name;
            PagerState state;
            std::vector<std::string> log;
        };
        const Step steps[] = {
            { "same place, new epoch", { { 5, 7, 9 }, 9, 4 }, {} },
            { "another place", { { 5, 7, 9 }, 5, 4 }, { "position 0" } },
            { "a key not in the pages moves nothing", { { 5, 7, 9 }, 6, 4 }, {} },
            { "still not found", { { 5, 7 }, 9, 4 }, {} },
            { "found again at the place held", { { 5, 7, 9 }, 5, 4 }, {} },
            { "a new list puts the key elsewhere", { { 7, 5 }, 5, 4 }, { "position 1" } },
        };
        for (const Step& step : steps) {
            log.clear();
            state.set(step.state);
            settle();
            EXPECT_EQ(log, step.log) << step.name;
        }
    }

    // The swipe reports and select-index events reach the application the same way whichever form
    // the pager took: every case runs over both.
    TEST_F(Pagers, SwipeReportsReachTheApplicationTheSameWayInBothForms)
    {
        struct Input {
            std::string report; // empty: a select-index event
            int64_t index { 0 };
        };
        struct Case {
            const char* name;
            std::vector<Input> inputs;
            std::vector<std::string> log;
            bool swiping_after;
        };
        auto select = [](int64_t index) { return Input { "", index }; };
        auto text = [](std::string report) { return Input { std::move(report), 0 }; };
        const Case cases[] = {
            { "settle 3 42 selects 42 once and ends the swipe", { text("begin 3"), text("settle 3 42") },
                { "swiping on", "select 42", "swiping off" }, false },
            { "an older epoch is ignored whole", { text("begin 3"), text("settle 2 42") }, { "swiping on" },
                true },
            { "a stale begin changes nothing", { text("begin 2") }, {}, false },
            { "a settle without a key only ends the swipe", { text("begin 3"), text("settle 3") },
                { "swiping on", "swiping off" }, false },
            { "a key not among the pages only ends the swipe", { text("settle 3 8") }, { "swiping off" },
                false },
            { "progress moves the position", { text("progress 3 1.5") }, { "position 1.5" }, false },
            { "the same progress twice moves it once", { text("progress 3 1.5"), text("progress 3 1.5") },
                { "position 1.5" }, false },
            { "non-finite progress is ignored", { text("progress 3 inf"), text("progress 3 nan") }, {},
                false },
            { "an epoch with a plus is the epoch", { text("settle +3 7") }, { "select 7", "swiping off" },
                false },
            { "a negative epoch or a trailing letter rejects the report",
                { text("settle -3 7"), text("settle 3x 7") }, {}, false },
            { "an unknown word is ignored", { text("jump 3 7") }, {}, false },
            { "a select-index picks the key at that place", { select(1) }, { "select 7" }, false },
            { "a select-index during a swipe is ignored, after it counts",
                { text("begin 3"), select(1), text("settle 3 5"), select(1) },
                { "swiping on", "select 5", "swiping off", "select 7" }, false },
            { "select-index beyond the pages or negative", { select(3), select(-1) }, {}, false },
        };
        for (Form form : { Form::Native, Form::Emulated }) {
            for (const Case& c : cases) {
                const char* form_name = form == Form::Native ? "native" : "emulated";
                zub::reactive::Scope::dispose(scope);
                scope = zub::reactive::Scope::new_child();
                zub::reactive::restore_owner(scope);
                state = Signal<PagerState>::create(PagerState { { 5, 7, 42 }, 5, 3 });
                swiping = Signal<bool>::create(false);
                position = Signal<double>::create(0.0);
                use(form);
                NodeId pager = build_pager(3, true);
                zub::reactive::Effect::create_in_phase(
                    [this, first = true]() mutable {
                        bool on = swiping.get();
                        if (!std::exchange(first, false))
                            log.push_back(on ? "swiping on" : "swiping off");
                    },
                    0);
                settle();
                log.clear();
                for (const Input& input : c.inputs) {
                    if (input.report.empty()) {
                        post(pager, NativeEvent::selected(input.index));
                        settle();
                    } else {
                        report(pager, input.report);
                    }
                }
                EXPECT_EQ(log, c.log) << form_name << ": " << c.name;
                EXPECT_EQ(swiping.get_untracked(), c.swiping_after) << form_name << ": " << c.name;
            }
        }
    }

    TEST_F(Pagers, ATextEventCarriesAReportTooAndOtherEventsAreIgnored)
    {
        use(Form::Native);
        state.set(PagerState { { 0, 1, 2 }, 0, 3 });
        NodeId pager = build_pager(3);
        post(pager, NativeEvent::text_changed("settle 3 2"));
        post(pager, NativeEvent::tap());
        post(pager, NativeEvent::value_changed(1.0));
        settle();
        EXPECT_EQ(log, (std::vector<std::string> { "select 2" }));
    }

    TEST_F(Pagers, AfterTheBuildScopeIsGoneReportsDoNothing)
    {
        use(Form::Native);
        state = Signal<PagerState>::create_in(PagerState { { 0, 1 }, 0, 3 }, zub::reactive::root_scope());
        zub::reactive::ScopeKey inner = zub::reactive::Scope::new_child();
        NodeId pager = zub::reactive::with_scope(inner, [&] { return build_pager(2); });
        zub::reactive::Scope::dispose(inner);
        report(pager, "settle 3 1");
        EXPECT_TRUE(log.empty());
    }

}
}
