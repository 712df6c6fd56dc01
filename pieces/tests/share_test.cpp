#include <string>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/share.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/localization/localized_string.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/share.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    namespace l10n = zub::localization;
    using zub::core::NativeTree;
    using zub::core::ShareSheetItem;

    constexpr l10n::CatalogSource share_entries[] = {
        { "en", "remember = Remember link\n" },
        { "fr", "remember = Retenir le lien\n" },
    };
    constexpr l10n::Catalog share_catalog { "zub_pieces_share_test", "en", share_entries };

    class Share : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            l10n::set_locale("en");
        }
        void TearDown() override
        {
            l10n::set_locale("en");
            PieceTest::TearDown();
        }

        NodeId anchored_button(std::string id)
        {
            NodeId button = leaf(root(), "zub.button");
            zub::core::with_tree_call(&NativeTree::set_element_id, button, std::move(id));
            return button;
        }
    };

    TEST_F(Share, TheSheetGetsTheTextsAndTheActionsInOrderWithTheirTitlesReadOnce)
    {
        NodeId button = anchored_button("share-open");
        l10n::set_locale("fr");
        int title_reads = 0;
        std::vector<std::string> ran;
        bool shown = ShareRequest("https://example.org/zub", "Zub")
                         .action(
                             l10n::LocalizedString::in_catalog(share_catalog, "remember"),
                             [&] { ran.push_back("remember"); }, 3)
                         .action(
                             [&] {
                                 ++title_reads;
                                 return std::string("Clear ") + std::to_string(title_reads);
                             },
                             [&] { ran.push_back("clear"); })
                         .anchor("share-open")
                         .present();
        EXPECT_FALSE(shown) << "the headless sheet answers 0: not shown";
        EXPECT_EQ(title_reads, 1) << "a dynamic title is read once, when the request is presented";

        std::vector<uint64_t> ids = zub::core::share_action_ids();
        ASSERT_EQ(ids.size(), 2u);
        ASSERT_EQ(toolkit->share_requests.size(), 1u);
        EXPECT_EQ(toolkit->share_requests[0].first, button.key())
            << "the sheet points at the anchor's widget";
        zub::core::ShareSheetRequest expected { "Zub", "https://example.org/zub",
            { ShareSheetItem { "Retenir le lien", ids[0], 3 }, ShareSheetItem { "Clear 1", ids[1], 0 } } };
        EXPECT_EQ(toolkit->share_requests[0].second, expected);

        // Picking an item on the native side runs its own action, as often as it is picked.
        zub::core::dispatch_menu_action(ids[1]);
        zub::core::dispatch_menu_action(ids[0]);
        zub::core::dispatch_menu_action(ids[1]);
        EXPECT_EQ(ran, (std::vector<std::string> { "clear", "remember", "clear" }));
        EXPECT_EQ(title_reads, 1);
    }

    TEST_F(Share, ThePlatformsAnswerAndTheAnchorDecideWhatIsAsked)
    {
        NodeId first = anchored_button("first");
        NodeId second = anchored_button("second");
        struct Case {
            const char* name;
            uint32_t native_answer;
            std::vector<std::string> anchors; // given in order; the last one holds
            uint64_t anchor_node;
            bool shown;
        } cases[] = {
            { "no anchor, not shown", 0, {}, 0, false },
            { "no anchor, shown", 1, {}, 0, true },
            { "an anchor", 1, { "first" }, first.key(), true },
            { "a later anchor replaces the earlier", 1, { "first", "second" }, second.key(), true },
            { "an id no element carries", 1, { "nowhere" }, 0, true },
            { "any answer but 0 means shown", 5, { "second" }, second.key(), true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            toolkit->share_requests.clear();
            toolkit->share_answer = c.native_answer;
            ShareRequest request("text", "subject");
            for (const std::string& anchor : c.anchors)
                (void)std::move(request).anchor(anchor);
            EXPECT_EQ(std::move(request).present(), c.shown);
            ASSERT_EQ(toolkit->share_requests.size(), 1u);
            EXPECT_EQ(toolkit->share_requests[0].first, c.anchor_node);
            EXPECT_TRUE(toolkit->share_requests[0].second.items.empty());
        }
    }

    TEST_F(Share, ANewRequestForgetsTheActionsOfThePreviousOne)
    {
        int first_runs = 0;
        int second_runs = 0;
        (void)ShareRequest("a", "A").action("One", [&] { ++first_runs; }).present();
        std::vector<uint64_t> first_ids = zub::core::share_action_ids();
        ASSERT_EQ(first_ids.size(), 1u);

        (void)ShareRequest("b", "B").action("Two", [&] { ++second_runs; }).present();
        std::vector<uint64_t> second_ids = zub::core::share_action_ids();
        ASSERT_EQ(second_ids.size(), 1u);
        EXPECT_NE(second_ids[0], first_ids[0]);
        EXPECT_FALSE(zub::core::menu_action(first_ids[0]).has_value());
        zub::core::dispatch_menu_action(first_ids[0]);
        zub::core::dispatch_menu_action(second_ids[0]);
        EXPECT_EQ(first_runs, 0) << "the earlier request's action is gone";
        EXPECT_EQ(second_runs, 1);

        (void)ShareRequest("c", "C").present();
        EXPECT_TRUE(zub::core::share_action_ids().empty());
        EXPECT_FALSE(zub::core::menu_action(second_ids[0]).has_value());
    }

    // A request made inside an effect reads its dynamic titles without making the effect depend
    // on them.
    TEST_F(Share, PresentingInsideAnEffectDoesNotTrackTheTitles)
    {
        zub::reactive::Signal<std::string> title = zub::reactive::Signal<std::string>::create("Copy");
        int runs = 0;
        zub::reactive::Effect::create_plain([&] {
            ++runs;
            (void)ShareRequest("t", "s").action(TextSource::from_signal(title), [] {}).present();
        });
        zub::reactive::drain_effects();
        int after_first = runs;
        ASSERT_GE(after_first, 1);
        ASSERT_FALSE(toolkit->share_requests.empty());
        EXPECT_EQ(toolkit->share_requests.back().second.items.at(0).label, "Copy");
        title.set("Paste");
        zub::reactive::drain_effects();
        EXPECT_EQ(runs, after_first);
    }

}
}
