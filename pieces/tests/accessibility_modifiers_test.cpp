#include <string>

#include <zub/localization/localized_string.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    namespace l10n = zub::localization;
    using zub::spec::AccessibilityRole;

    constexpr l10n::CatalogSource entries[] = {
        { "en", "gauge = Value\nhint = Tap to reset\nshape = { $w } by { $h }\n" },
        { "fr", "gauge = Valeur\nhint = Touchez pour remettre\nshape = { $w } sur { $h }\n" },
    };
    constexpr l10n::Catalog catalog { "zub_pieces_accessibility_modifiers_test", "en", entries };

    class AccessibilityModifiers : public PieceTest {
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
        l10n::LocalizedString message(std::string_view key)
        {
            return l10n::LocalizedString::in_catalog(catalog, key);
        }
        size_t sent() { return toolkit->count("apply_accessibility"); }
        // Drops the isolation marks placeables are wrapped in.
        static std::string plain(std::string text)
        {
            for (const char* mark : { "\u2068", "\u2069" })
                for (size_t at; (at = text.find(mark)) != std::string::npos;)
                    text.erase(at, std::string_view(mark).size());
            return text;
        }
    };

    TEST_F(AccessibilityModifiers, MessageTextsFollowTheLocaleAndTextsResolvedOnceDoNot)
    {
        NodeId label;
        NodeId once;
        NodeId built = Decorated(leaf_piece("zub.label", &label))
                           .accessibility(
                               AccessibilityAttrs {}.with_label(message("gauge")).with_hint(message("hint")))
                           .build(root());
        Decorated(leaf_piece("zub.label", &once))
            .accessibility_label(TextSource(message("gauge").resolve()))
            .accessibility_hint(TextSource(message("hint").resolve()))
            .build(root());
        EXPECT_EQ(built, label) << "no node of its own";
        EXPECT_EQ(accessibility_of(label).label, "Value");
        EXPECT_EQ(accessibility_of(label).description, "Tap to reset");
        zub::reactive::drain_effects();
        size_t after_build = sent();

        l10n::set_locale("fr");
        zub::reactive::drain_effects();
        EXPECT_EQ(accessibility_of(label).label, "Valeur");
        EXPECT_EQ(accessibility_of(label).description, "Touchez pour remettre");
        EXPECT_EQ(accessibility_of(once).label, "Value") << "resolved at build, kept";
        EXPECT_EQ(accessibility_of(once).description, "Tap to reset");
        EXPECT_EQ(sent(), after_build + 2) << "one update per changed text";

        l10n::set_locale("fr"); // the same locale again: nothing changes, nothing is sent
        zub::reactive::drain_effects();
        EXPECT_EQ(sent(), after_build + 2);
    }

    TEST_F(AccessibilityModifiers, AMessageWithSignalArgumentsIsSentAgainWhenOneChanges)
    {
        auto width = zub::reactive::Signal<int64_t>::create(120);
        auto height = zub::reactive::Signal<int64_t>::create(80);
        NodeId node;
        Decorated(leaf_piece("zub.canvas", &node))
            .accessibility_label(message("shape").arg("h", height).arg("w", width))
            .accessibility_role(AccessibilityRole::Image)
            .build(root());
        EXPECT_EQ(plain(accessibility_of(node).label.value_or("")), "120 by 80");
        EXPECT_EQ(accessibility_of(node).role, uint8_t(AccessibilityRole::Image));
        height.set(90);
        zub::reactive::drain_effects();
        EXPECT_EQ(plain(accessibility_of(node).label.value_or("")), "120 by 90");
    }

    TEST_F(AccessibilityModifiers, HeadingLevelsAndHiddenFlagsStay)
    {
        NodeId heading;
        Decorated(leaf_piece("zub.label", &heading)).accessibility_heading(2).build(root());
        EXPECT_EQ(accessibility_of(heading).role, uint8_t(AccessibilityRole::Heading));
        EXPECT_EQ(accessibility_of(heading).role_level, 2);

        NodeId hidden;
        auto name = zub::reactive::Signal<std::string>::create("a");
        Decorated(leaf_piece("zub.label", &hidden))
            .accessibility_hidden()
            .accessibility_label(TextSource::from_signal(name))
            .build(root());
        name.set("b");
        zub::reactive::drain_effects();
        zub::core::AccessibilityProps props = accessibility_of(hidden);
        EXPECT_EQ(props.label, "b");
        EXPECT_TRUE(props.hidden) << "a later record without the flags keeps them";
        EXPECT_TRUE(props.second_flag);
    }

}
}
