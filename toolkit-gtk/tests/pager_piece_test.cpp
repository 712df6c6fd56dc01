#include <zub/pieces/leaves.hpp>
#include <zub/pieces/pager.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/signal.hpp>

#include <adwaita.h>

#include <zub/core/tree/node_handler.hpp>
#include <zub/spec/pager.hpp>

#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

namespace zub::gtk::pager_piece {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using pieces::PagerState;
    using zub::core::EventKind;
    using zub::core::NativeEvent;
    using zub::reactive::Scope;
    using zub::reactive::Signal;

    // Keeps every event the backend emits and hands it on to the core.
    struct ForwardingLog final : CoreEventSink {
        std::shared_ptr<CoreEventSink> core = core_event_sink();
        EventLog seen;
        void deliver(uint64_t key, NativeEvent event) override
        {
            seen.deliver(key, event);
            core->deliver(key, std::move(event));
        }
    };

    class PagerPiece : public GtkTreeFixture {
    protected:
        void TearDown() override
        {
            Scope::dispose(page);
            GtkTreeFixture::TearDown();
        }
        void settle()
        {
            zub::reactive::drain_effects();
            run_pending();
        }
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            install_event_sink(log);
        }
        NodeId build(std::vector<std::string> titles)
        {
            std::vector<pieces::BoxedPiece> list;
            labels.assign(titles.size(), NodeId {});
            for (size_t i = 0; i < titles.size(); ++i)
                list.push_back(pieces::make_piece([this, i, title = titles[i]](NodeId parent) {
                    labels[i] = pieces::build_piece(pieces::boxed(pieces::label(title)), parent);
                    return labels[i];
                }));
            auto select = std::make_shared<const std::function<void(uint64_t)>>(
                [this](uint64_t key) { selected.push_back(key); });
            NodeId node = zub::reactive::with_scope(page, [&] {
                return pieces::build_piece(
                    pieces::boxed(pieces::Pager(std::move(list), state, swiping, select)), root());
            });
            settle();
            return node;
        }
        std::vector<bool> mapped()
        {
            std::vector<bool> out;
            for (NodeId label : labels)
                out.push_back(gtk_widget_get_mapped(widget_for(label)));
            return out;
        }

        // The reports the node with `key` received, in order.
        std::vector<std::string> reports_of(uint64_t key)
        {
            std::vector<std::string> out;
            for (const auto& [to, event] : log->seen.of_kind(EventKind::Named))
                if (to == key)
                    out.push_back(event.as<zub::core::payload::Named>()->name);
            return out;
        }

        std::shared_ptr<ForwardingLog> log = std::make_shared<ForwardingLog>();
        zub::reactive::ScopeKey page = Scope::new_root();
        Signal<PagerState> state = Signal<PagerState>::create_in(PagerState { { 0, 1, 2 }, 0, 1 }, page);
        Signal<bool> swiping = Signal<bool>::create_in(false, page);
        std::vector<NodeId> labels;
        std::vector<uint64_t> selected;
    };

    TEST_F(PagerPiece, OnGtkThePagesAreStackedAndOnlyTheSelectedOneIsShown)
    {
        NodeId pager = build({ "One", "Two", "Three" });
        EXPECT_EQ(
            zub::core::with_tree([&](zub::core::NativeTree& tree) { return std::string(*tree.kind(pager)); }),
            "zub.container");
        ASSERT_TRUE(run_until([&] { return mapped() == std::vector<bool> { true, false, false }; }));
        struct Step {
            const char* name;
            PagerState state;
            std::vector<bool> mapped;
        };
        const Step steps[] = {
            { "the second page", { { 0, 1, 2 }, 1, 1 }, { false, true, false } },
            { "a key the pages do not hold", { { 0, 2 }, 1, 1 }, { false, false, false } },
            { "the third page", { { 0, 1, 2 }, 2, 2 }, { false, false, true } },
        };
        for (const Step& step : steps) {
            state.set(step.state);
            settle();
            EXPECT_TRUE(run_until([&] { return mapped() == step.mapped; })) << step.name;
        }
        // All pages share the pager's area.
        graphene_rect_t first, third;
        ASSERT_TRUE(gtk_widget_compute_bounds(widget_for(labels[0]), content, &first));
        ASSERT_TRUE(gtk_widget_compute_bounds(widget_for(labels[2]), content, &third));
        EXPECT_EQ(first.origin.x, third.origin.x);
        EXPECT_EQ(first.origin.y, third.origin.y);
        EXPECT_TRUE(selected.empty());
    }

    // The carousel of a native pager node turned by GTK's own animation, as a swipe that the user
    // lets go of turns it: the node hears "begin", the progress and one "settle" with the epoch
    // of the last update, and the same reports given to the pager on GTK (the stacked form) reach
    // the application as the same selections.
    TEST_F(PagerPiece, TheNativePagerReportsASwipeAndBothFormsAnswerItAlike)
    {
        NodeId native = zub::reactive::with_scope(page, [&] {
            NodeId node = append(root(), zub::spec::PAGER_KIND, zub::spec::PagerProps { 3, false },
                std::make_shared<zub::core::PlainContainerLayout>());
            for (const char* title : { "One", "Two", "Three" })
                pieces::build_piece(pieces::boxed(pieces::label(title)), node);
            auto handler = std::make_shared<const pieces::PagerHandlerState>(pieces::PagerHandlerState {
                state, swiping, std::make_shared<const std::function<void(uint64_t)>>([this](uint64_t key) {
                    selected.push_back(key);
                }),
                std::nullopt });
            zub::core::on_node_event(
                node, [handler](const NativeEvent& event) { pieces::handle_pager_event(*handler, event); });
            return node;
        });
        zub::core::with_tree_invalidate_and_relayout(native);
        GtkWidget* widget = widget_for(native);
        ASSERT_TRUE(ADW_IS_CAROUSEL(widget));
        AdwCarousel* carousel = ADW_CAROUSEL(widget);
        ASSERT_EQ(adw_carousel_get_n_pages(carousel), 3u);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(widget) > 0; }));

        // The core's state moves the carousel without a report.
        zub::core::with_tree_update_node(native, zub::spec::PagerUpdate { { 0, 1, 2 }, 1, 7 });
        EXPECT_TRUE(run_until([&] { return adw_carousel_get_position(carousel) == 1.0; }));
        run_pending();
        EXPECT_TRUE(reports_of(native.key()).empty());

        state.set(PagerState { { 0, 1, 2 }, 1, 7 });
        settle();
        adw_carousel_scroll_to(carousel, adw_carousel_get_nth_page(carousel, 2), TRUE);
        ASSERT_TRUE(run_until([&] {
            std::vector<std::string> seen = reports_of(native.key());
            return !seen.empty() && seen.back().rfind("settle", 0) == 0;
        }));
        std::vector<std::string> reports = reports_of(native.key());
        ASSERT_GE(reports.size(), 3u);
        EXPECT_EQ(reports.front(), "begin 7");
        EXPECT_EQ(reports.back(), "settle 7 2");
        double last = 1.0;
        for (size_t i = 1; i + 1 < reports.size(); ++i) {
            std::optional<zub::spec::PagerReport> progress = zub::spec::parse_pager_report(reports[i]);
            ASSERT_TRUE(progress && progress->kind == zub::spec::PagerReport::Kind::Progress) << reports[i];
            EXPECT_EQ(progress->epoch, 7u);
            double at = *zub::spec::parse_report_position(*progress->argument);
            EXPECT_GE(at, last) << "the position moves towards the new page";
            last = at;
        }
        EXPECT_EQ(last, 2.0);
        settle();
        EXPECT_EQ(selected, (std::vector<uint64_t> { 2 }));
        EXPECT_FALSE(swiping.get_untracked());

        // The same swipe given to the stacked pager on GTK.
        std::vector<uint64_t> native_selections = std::exchange(selected, {});
        NodeId stacked = build({ "One", "Two", "Three" });
        EXPECT_EQ(zub::core::with_tree(
                      [&](zub::core::NativeTree& tree) { return std::string(*tree.kind(stacked)); }),
            "zub.container");
        std::vector<bool> swiping_seen;
        for (const std::string& text : reports) {
            zub::core::post_event(stacked.key(), NativeEvent::named(text, ""));
            settle();
            swiping_seen.push_back(swiping.get_untracked());
        }
        EXPECT_EQ(selected, native_selections);
        EXPECT_TRUE(swiping_seen.front()) << "begin";
        EXPECT_FALSE(swiping_seen.back()) << "settle";

        // A report of an older epoch is ignored by the stacked form as by the native one's handler.
        selected.clear();
        zub::core::post_event(stacked.key(), NativeEvent::named("settle 6 0", ""));
        zub::core::post_event(native.key(), NativeEvent::named("settle 6 0", ""));
        settle();
        EXPECT_TRUE(selected.empty());
    }

}
}
