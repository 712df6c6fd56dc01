#include <deque>

#include <zub/core/environment/launch_env.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/localization/localized_string.hpp>
#include <zub/pieces/context.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/text.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/testing/support.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    namespace l10n = zub::localization;
    using zub::core::NativeEvent;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    constexpr l10n::CatalogSource help_entries[] = {
        { "en", "help = Press to start\ncount = { $n } left\n" },
        { "fr", "help = Appuyez pour commencer\ncount = il en reste { $n }\n" },
    };
    constexpr l10n::Catalog help_catalog { "zub_pieces_context_test", "en", help_entries };

    class Context : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            Jobs::install();
            Jobs::main().clear();
            Jobs::delayed().clear();
            l10n::set_locale("en");
        }
        void TearDown() override
        {
            l10n::set_locale("en");
            PieceTest::TearDown();
        }
        size_t tooltip_calls() { return toolkit->count("set_widget_tooltip"); }
        std::string tooltip_of(NodeId node)
        {
            return zub::core::HeadlessToolkit::widget(tree->node(node)->native_view).tooltip;
        }
    };

    TEST_F(Context, ATooltipFollowsItsTextAndTheLocale)
    {
        NodeId node = leaf(root(), "zub.button");
        context::tooltip(node, localized(l10n::LocalizedString::in_catalog(help_catalog, "help")));
        EXPECT_EQ(tooltip_of(node), "Press to start");
        EXPECT_EQ(tooltip_calls(), 1u);
        l10n::set_locale("fr");
        zub::reactive::drain_effects();
        EXPECT_EQ(tooltip_of(node), "Appuyez pour commencer");
        EXPECT_EQ(tooltip_calls(), 2u);

        Signal<std::string> text = Signal<std::string>::create("a");
        NodeId other = leaf(root(), "zub.button");
        context::tooltip(other, TextSource::from_signal(text));
        size_t before = tooltip_calls();
        text.set("a");
        zub::reactive::drain_effects();
        EXPECT_EQ(tooltip_calls(), before) << "the same text again does not reach the tree";
        text.set("b");
        zub::reactive::drain_effects();
        EXPECT_EQ(tooltip_of(other), "b");
    }

    TEST_F(Context, ALocalizedLabelFollowsTheLocaleAndItsArguments)
    {
        Signal<int64_t> left = Signal<int64_t>::create(3);
        NodeId node = build_piece(
            boxed(label(l10n::LocalizedString::in_catalog(help_catalog, "count").arg("n", left))), root());
        // Placeables are wrapped in Unicode isolation marks.
        EXPECT_EQ(tree->piece_props(node)->text, "\u20683\u2069 left");
        left.set(2);
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->piece_props(node)->text, "\u20682\u2069 left");
        l10n::set_locale("fr");
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->piece_props(node)->text, "il en reste \u20682\u2069");
        EXPECT_EQ(take_updates(),
            (std::vector<std::string> {
                "label text \u20682\u2069 left", "label text il en reste \u20682\u2069" }));
    }

    TEST_F(Context, APressOpensTheHintAndTimeClosesIt)
    {
        Signal<std::string> text = Signal<std::string>::create("");
        NodeId node = leaf(root(), "zub.container");
        Signal<bool> open = context::press_hint(node, TextSource::from_signal(text));
        const HeadlessWidget& widget = zub::core::HeadlessToolkit::widget(tree->node(node)->native_view);
        EXPECT_EQ(widget.gestures, std::vector<zub::core::GestureKind> { zub::core::GestureKind::LongPress });

        post(node, NativeEvent { zub::core::EventKind::LongPress, zub::core::payload::Point { 1, 1 } });
        EXPECT_FALSE(open.get_untracked()) << "an empty text shows nothing";
        EXPECT_TRUE(Jobs::delayed().empty());

        text.set("Hold to record");
        post(node, NativeEvent { zub::core::EventKind::LongPress, zub::core::payload::Point { 1, 1 } });
        zub::reactive::drain_effects();
        EXPECT_TRUE(open.get_untracked());
        EXPECT_EQ(toolkit->count("present_popover"), 1u);
        ASSERT_EQ(Jobs::delayed().size(), 1u);

        // A second press while the first timer is pending cancels that timer.
        post(node, NativeEvent { zub::core::EventKind::LongPress, zub::core::payload::Point { 1, 1 } });
        zub::reactive::drain_effects();
        EXPECT_EQ(Jobs::delayed().size(), 2u);
        zub::reactive::MainJob stale = std::move(Jobs::delayed().front());
        Jobs::delayed().pop_front();
        std::move(stale)();
        Jobs::run(Jobs::main());
        EXPECT_TRUE(open.get_untracked()) << "the cancelled timer closes nothing";

        Jobs::run(Jobs::delayed());
        Jobs::run(Jobs::main());
        zub::reactive::drain_effects();
        EXPECT_FALSE(open.get_untracked());
        EXPECT_GE(toolkit->count("dismiss_popover"), 1u);
    }

    TEST_F(Context, InstallingLocalizationRecordsTheDirectionOnce)
    {
        constexpr l10n::CatalogSource app[] = {
            { "en", "title = Gallery\n" },
            { "fr", "title = Galerie\n" },
            { "he", "title = \xd7\x92\xd7\x9c\xd7\xa8\xd7\x99\xd7\x94\n" },
        };
        struct Case {
            const char* locale;
            bool right_to_left;
        };
        const Case cases[] = { { "he", true }, { "fr", false }, { "en", false } };
        for (const Case& c : cases) {
            zub::testing::ScopedEnv env("ZUB_LOCALE", c.locale);
            EXPECT_EQ(zub::pieces::install_localization("en", app), c.right_to_left) << c.locale;
            EXPECT_EQ(zub::core::locale_is_right_to_left(), c.right_to_left) << c.locale;
        }
        zub::testing::ScopedEnv env("ZUB_LOCALE", "he");
        zub::pieces::install_localization("en", app);
        l10n::set_locale("en");
        EXPECT_TRUE(zub::core::locale_is_right_to_left()) << "a later switch leaves the direction";
        zub::core::set_right_to_left(false);
    }

    TEST_F(Context, PullRefreshTierFoldsUnsupportedIntoEmulated)
    {
        struct Case {
            const char* name;
            std::optional<zub::core::Support> answer;
            uint8_t tier;
        };
        const Case cases[] = {
            { "native", zub::core::Support::Native, 0 },
            { "emulated", zub::core::Support::Emulated, 1 },
            { "unsupported", zub::core::Support::Unsupported, 1 },
            { "never answered", std::nullopt, 1 },
        };
        for (const Case& c : cases) {
            toolkit->support.clear();
            if (c.answer)
                toolkit->support.push_back({ zub::core::Cap::PullRefresh, *c.answer });
            EXPECT_EQ(pull_refresh_tier(), c.tier) << c.name;
        }
    }

}
}
