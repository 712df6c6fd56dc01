// The feeds page's pictures tab: the list is made only when the picker turns to it, in a scope of
// its own under the tab's conditional piece, and afresh on every visit.
#include "app_fixture.hpp"
#include "posted_jobs.hpp"

#include <memory>

#include <vitrello/page_closures.hpp>
#include <vitrello/pages/feeds.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/lists/list_access.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/pieces/conditional.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello {
namespace {

    using test::AppTest;
    using test::PostedJobs;
    using zub::core::ListUpdate;
    using zub::core::NodeId;
    using zub::pieces::BoxedPiece;

    constexpr uint8_t TIMELINE = 0;
    constexpr uint8_t PICTURES = 1;

    class FeedsPictures : public AppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            PostedJobs::get().take();
            selection = zub::reactive::Signal<uint8_t>::create(TIMELINE);
        }
        void TearDown() override
        {
            PostedJobs::get().take();
            AppTest::TearDown();
        }

        // The tab's conditional piece as the page makes it: the timeline while the selection is
        // the first option, the pictures content (counted) otherwise.
        BoxedPiece tabs()
        {
            zub::reactive::Signal<uint8_t> chosen = *selection;
            return zub::pieces::boxed(zub::pieces::show_if([chosen] { return chosen.get() == TIMELINE; },
                [this] {
                    ++timeline_builds;
                    return zub::pieces::boxed(zub::pieces::Label("timeline"));
                }).otherwise([this, token = alternative_token] {
                ++content_calls;
                return pages::feeds::pictures_content();
            }));
        }
        void choose(uint8_t option)
        {
            selection->set(option);
            zub::reactive::drain_effects();
        }
        std::optional<NodeId> pictures()
        {
            return zub::core::with_tree_call(
                &zub::core::NativeTree::find_by_id, std::string_view("feeds_pictures"));
        }
        std::vector<NodeId> children(NodeId node) { return tree->node(node)->children; }
        zub::core::HeadlessWidget& widget(NodeId list)
        {
            return zub::core::HeadlessToolkit::widget(tree->node(list)->native_view);
        }
        // The rows the list was last told to show selected, after the posted jobs ran.
        std::optional<std::vector<uint64_t>> selected_positions(NodeId list)
        {
            PostedJobs::get().run_main();
            std::optional<std::vector<uint64_t>> last;
            for (const ListUpdate& update : std::exchange(widget(list).list_updates, {}))
                if (update.tag == ListUpdate::Tag::Select)
                    last = update.positions;
            return last;
        }

        std::optional<zub::reactive::Signal<uint8_t>> selection;
        int timeline_builds { 0 };
        int content_calls { 0 };
        // Held by the alternative closure, to see when the conditional piece lets go of it.
        std::shared_ptr<int> alternative_token = std::make_shared<int>(0);
    };

    TEST_F(FeedsPictures, TheTimelineIsShownFirstAndNoListIsMade)
    {
        NodeId holder = zub::pieces::build_piece(tabs(), tree->root());
        zub::reactive::drain_effects();
        EXPECT_EQ(timeline_builds, 1);
        EXPECT_EQ(content_calls, 0);
        EXPECT_FALSE(pictures());
        ASSERT_EQ(children(holder).size(), 1u);
        EXPECT_EQ(tree->node(children(holder)[0])->kind, "zub.label");
    }

    TEST_F(FeedsPictures, ThePicturesOptionBuildsOneListInPlaceOfTheTimeline)
    {
        NodeId holder = zub::pieces::build_piece(tabs(), tree->root());
        zub::reactive::drain_effects();
        choose(PICTURES);
        EXPECT_EQ(content_calls, 1);
        std::optional<NodeId> list = pictures();
        ASSERT_TRUE(list);
        EXPECT_EQ(tree->node(*list)->kind, "zub.list");
        EXPECT_EQ(children(holder), std::vector<NodeId> { *list }) << "the timeline's nodes are gone";
        std::shared_ptr<const zub::core::ListSpec> spec = tree->list_info(*list);
        ASSERT_TRUE(spec);
        EXPECT_EQ(spec->row_count(), pages::feeds::PICTURE_COUNT);

        choose(PICTURES);
        EXPECT_EQ(content_calls, 1) << "choosing the shown option again builds nothing";
        EXPECT_EQ(pictures(), list);
    }

    TEST_F(FeedsPictures, EveryVisitMakesANewListFromItsFirstState)
    {
        zub::pieces::build_piece(tabs(), tree->root());
        zub::reactive::drain_effects();
        choose(PICTURES);
        std::optional<NodeId> first = pictures();
        ASSERT_TRUE(first);
        EXPECT_EQ(selected_positions(*first).value_or(std::vector<uint64_t> { 99 }), std::vector<uint64_t> {})
            << "nothing is chosen at first";
        zub::core::post_event(first->key(), zub::core::NativeEvent::selected(3));
        zub::reactive::drain_effects();
        EXPECT_EQ(selected_positions(*first), std::vector<uint64_t> { 3 }) << "the user's choice is kept";

        choose(TIMELINE);
        EXPECT_FALSE(pictures()) << "the list's nodes go with its scope";
        EXPECT_EQ(timeline_builds, 2);
        choose(PICTURES);
        EXPECT_EQ(content_calls, 2);
        std::optional<NodeId> second = pictures();
        ASSERT_TRUE(second);
        EXPECT_NE(*second, *first);
        EXPECT_EQ(
            selected_positions(*second).value_or(std::vector<uint64_t> { 99 }), std::vector<uint64_t> {})
            << "the new list does not inherit the first one's choice";
    }

    TEST_F(FeedsPictures, TwoWritesInOneTurnThatEndOnTheTimelineCallNothing)
    {
        NodeId holder = zub::pieces::build_piece(tabs(), tree->root());
        zub::reactive::drain_effects();
        NodeId timeline = children(holder).at(0);
        selection->set(PICTURES);
        selection->set(TIMELINE);
        zub::reactive::drain_effects();
        EXPECT_EQ(content_calls, 0);
        EXPECT_EQ(timeline_builds, 1);
        EXPECT_EQ(children(holder), std::vector<NodeId> { timeline });
    }

    TEST_F(FeedsPictures, OnceTheBuildingScopeIsGoneTheContentIsReleasedAndNoChoiceBuildsAList)
    {
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        zub::pieces::build_in_scope(page, tabs(), tree->root());
        zub::reactive::drain_effects();
        EXPECT_GT(alternative_token.use_count(), 1) << "the conditional piece holds the alternative";
        zub::reactive::Scope::dispose(page);
        EXPECT_EQ(alternative_token.use_count(), 1) << "released with the building scope";
        choose(PICTURES);
        choose(TIMELINE);
        choose(PICTURES);
        EXPECT_EQ(content_calls, 0);
        EXPECT_EQ(timeline_builds, 1);
        EXPECT_FALSE(pictures());
    }

    TEST_F(FeedsPictures, TheListIsUnbuiltUntilItsContentIsBuilt)
    {
        BoxedPiece content = pages::feeds::pictures_content();
        EXPECT_FALSE(pictures()) << "making the content creates no node";
        NodeId built = zub::pieces::build_piece(std::move(content), tree->root());
        EXPECT_EQ(pictures(), std::optional<NodeId>(built)) << "the content answers the list's own node";
    }

}
}
