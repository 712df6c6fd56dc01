#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/pieces/cover.hpp>
#include <zub/pieces/nav_page.hpp>
#include <zub/pieces/nav_state.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;
    using Key = std::optional<std::string>;

    class Navigation : public PieceTest {
    protected:
        void settle() { zub::reactive::drain_effects(); }
    };

    TEST_F(Navigation, EachPresentationOfACoverHasANewGenerationAndItsContentSeesIt)
    {
        Signal<Key> presented = Signal<Key>::create(std::nullopt);
        struct Seen {
            std::string key;
            std::shared_ptr<const uint64_t> generation;
            uint64_t at_build;
            uint64_t level;
        };
        std::vector<Seen> seen;
        Cover cover(presented, [&] {
            return make_piece([&](NodeId parent) {
                std::optional<nav::NavContext> context = nav::current_context();
                EXPECT_TRUE(context.has_value());
                if (context)
                    seen.push_back({ presented.get_untracked().value_or("?"), context->generation,
                        *context->generation, context->level });
                return leaf(parent, "zub.label");
            });
        });
        EXPECT_FALSE(nav::current_context().has_value()) << "nothing presents the test's scope";
        build_piece(boxed(std::move(cover)), root());

        presented.set("a");
        settle();
        presented.set("a");
        settle();
        ASSERT_EQ(seen.size(), 1u) << "the same key again builds nothing";
        EXPECT_EQ(seen[0].level, 1u);
        uint64_t first = seen[0].at_build;
        EXPECT_GT(first, 0u) << "0 means no presentation";

        presented.set("b");
        settle();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_GT(seen[1].at_build, first) << "a new presentation, a larger number";
        EXPECT_EQ(*seen[0].generation, seen[1].at_build) << "the earlier content can tell it was replaced";

        presented.set(std::nullopt);
        settle();
        EXPECT_EQ(*seen[1].generation, 0u) << "dismissed";

        presented.set("c");
        settle();
        ASSERT_EQ(seen.size(), 3u) << "presented again while the dismissal is under way";
        EXPECT_GT(seen[2].at_build, seen[1].at_build);
    }

    TEST_F(Navigation, ACoverInsideAPresentationIsOneLevelDeeper)
    {
        Signal<Key> outer_key = Signal<Key>::create(std::string("outer"));
        Signal<Key> inner_key = Signal<Key>::create(std::string("inner"));
        std::vector<uint64_t> levels;
        Cover outer(outer_key, [&] {
            return make_piece([&](NodeId parent) {
                levels.push_back(nav::current_context()->level);
                Cover inner(inner_key, [&] {
                    return make_piece([&](NodeId at) {
                        levels.push_back(nav::current_context()->level);
                        return leaf(at, "zub.label");
                    });
                });
                return build_piece(boxed(std::move(inner)), parent);
            });
        });
        build_piece(boxed(std::move(outer)), root());
        settle();
        EXPECT_EQ(levels, (std::vector<uint64_t> { 1, 2 }));
    }

    TEST_F(Navigation, APageIdIsRetainedWhileTheScopesThatTookItLive)
    {
        nav::set_current_page(41);
        uint64_t before = nav::page_retain_count(41);
        ScopeKey first = Scope::new_child();
        ScopeKey second = Scope::new_child();
        zub::reactive::with_scope(first, [] { nav::state_signal(); });
        zub::reactive::with_scope(second, [] { nav::state_signal(); });
        nav::set_current_page(42);
        zub::reactive::with_scope(second, [] { nav::state_signal(); });
        EXPECT_EQ(nav::page_retain_count(41), before + 2);
        EXPECT_EQ(nav::page_retain_count(42), 1u);
        EXPECT_EQ(nav::current_page(), 42u);
        Scope::dispose(second);
        EXPECT_EQ(nav::page_retain_count(41), before + 1);
        EXPECT_EQ(nav::page_retain_count(42), 0u);
        Scope::dispose(first);
        EXPECT_EQ(nav::page_retain_count(41), before);
        EXPECT_EQ(nav::page_retain_count(7), 0u) << "an id nobody took";
        nav::set_current_page(0);
    }

    TEST_F(Navigation, APageRelaysItsContentOutOnlyWhenItsReportedSizeChanged)
    {
        std::optional<zub::spec::NavPageProps> created;
        toolkit->on_create_props = [&](HeadlessWidget&, const PropsValue& props) {
            if (const auto* page = props.get<zub::spec::NavPageProps>())
                created = *page;
        };
        auto sizes = std::make_shared<PageSizes>();
        NodeId page = NavPage::build_node(root(), zub::spec::NavPageProps { "Inbox", 2 }, sizes);
        EXPECT_EQ(tree->node(page)->kind, "zub.nav_page");
        EXPECT_TRUE(tree->node(page)->layout_boundary);
        ASSERT_TRUE(created.has_value());
        EXPECT_EQ(created->title, "Inbox");
        // The page's content counts the layout passes that reach it.
        struct Counting final : zub::core::Layout {
            size_t passes { 0 };
            zub::core::Size measure(zub::core::LayoutHost&, const std::vector<NodeId>&,
                const zub::core::SizeProposal& proposal) override
            {
                return { proposal.width.value_or(0.0), proposal.height.value_or(0.0) };
            }
            void place(zub::core::LayoutHost&, const std::vector<NodeId>&, const zub::core::Rect&) override
            {
                ++passes;
            }
        };
        auto counting = std::make_shared<Counting>();
        zub::core::append_new_layout_node(page, counting);
        zub::core::with_tree_invalidate_and_relayout(page);
        auto relayouts = [&] { return counting->passes; };
        struct Step {
            const char* name;
            double width, height;
            bool relaid;
        };
        const Step steps[] = {
            { "first report", 300, 200, true },
            { "same size", 300, 200, false },
            { "wider", 320, 200, true },
            { "taller", 320, 240, true },
            { "same again", 320, 240, false },
            { "a NaN width every time", NaN, 240, true },
            { "and again", NaN, 240, true },
        };
        for (const Step& step : steps) {
            size_t before = relayouts();
            post(page, NativeEvent::resized(step.width, step.height));
            zub::core::pump_events();
            EXPECT_EQ(relayouts() > before, step.relaid) << step.name;
        }
        const zub::core::Size* recorded = sizes->find(page);
        ASSERT_NE(recorded, nullptr);
        EXPECT_EQ(recorded->height, 240);
        EXPECT_TRUE(sizes->find(root()) == nullptr);
    }

}
}
