// Dark mode, the palette and the text scale as tracked values, the measurement cache and the font
// family list, against the headless tree and without any tree.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "ui_loop.hpp"
#include <zub/core/environment/appearance.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core {
namespace {

    using testing::on_fresh_thread;

    using zub::core::testing::install_headless;

    TEST(Appearance, WithoutATreeEverythingIsNeutral)
    {
        on_fresh_thread([] {
            EXPECT_EQ(text_scale(), 1.0);
            EXPECT_EQ(text_scale_for(0), 1.0);
            for (int round = 0; round < 2; ++round)
                EXPECT_EQ(measure_text("Hello", {}, 10.0), estimate_text_size("Hello", 10.0));
            EXPECT_EQ(measure_cache_stats(), (MeasureCacheStats { 0, 0, 0 })) << "estimates are never cached";
            EXPECT_EQ(font_families().second, 0u);
            EXPECT_TRUE(font_families().first->empty());
            refresh_appearance(); // nothing to read: no change and no failure
            EXPECT_EQ(current_palette(), theme_palette()) << "the palette in force stands in for the tree's";
            try {
                is_dark();
                ADD_FAILURE() << "is_dark without a tree must panic";
            } catch (const zub::Panic& panic) {
                EXPECT_STREQ(panic.what(), "zub: no tree installed on this thread");
            }
        });
    }

    TEST(Appearance, TextScaleTakesOnlyPositiveNormalAnswers)
    {
        struct Case {
            const char* name;
            double answer;
            double expected;
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const Case cases[] = {
            { "one", 1.0, 1.0 },
            { "one and a half", 1.5, 1.5 },
            { "below one", 0.75, 0.75 },
            { "the largest resolution the setting holds", 2147483647.0 / 1024 / 96,
                2147483647.0 / 1024 / 96 },
            { "zero", 0.0, 1.0 },
            { "negative", -1.5, 1.0 },
            { "not a number", nan, 1.0 },
            { "infinite", inf, 1.0 },
            { "subnormal", std::numeric_limits<double>::denorm_min(), 1.0 },
        };
        for (const Case& c : cases) {
            on_fresh_thread([&] {
                HeadlessToolkit& toolkit = install_headless(400, 300);
                toolkit.text_scale = c.answer;
                EXPECT_EQ(text_scale(), c.expected) << c.name;
                EXPECT_EQ(text_scale_for(2), c.expected) << c.name;
            });
        }
    }

    TEST(Appearance, TextScaleReadersRerunWhenTheScaleChangesAndTheTreeInUseAnswersOne)
    {
        on_fresh_thread([] {
            HeadlessToolkit& toolkit = install_headless(400, 300);
            toolkit.text_scale = 1.25;
            std::vector<double> seen;
            zub::reactive::Effect::create_plain([&] { seen.push_back(text_scale()); });
            toolkit.text_scale = 2.0;
            EXPECT_EQ(seen, std::vector<double> { 1.25 }) << "a new platform value alone re-runs nothing";
            text_scale_changed();
            zub::reactive::drain_effects();
            EXPECT_EQ(seen, (std::vector<double> { 1.25, 2.0 }));
            double inside = with_tree([](NativeTree&) { return text_scale(); });
            EXPECT_EQ(inside, 1.0) << "while the tree is in use it cannot be asked";
        });
    }

    // A layout that counts how often it is measured.
    class CountingLayout final : public Layout {
    public:
        int measures { 0 };
        Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override
        {
            ++measures;
            return Size { 40, 20 };
        }
        void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override { }
    };

    TEST(Appearance, TextScaleChangeLaysEveryWindowOutAgain)
    {
        on_fresh_thread([] {
            install_headless(400, 300);
            auto layout = std::make_shared<CountingLayout>();
            with_tree([&](NativeTree& tree) {
                NewNode spec;
                spec.kind = "zub.layout";
                spec.layout = layout;
                NodeId child = tree.create_node(std::move(spec));
                tree.append_child(tree.root(), child);
                tree.flush_layout();
            });
            int measured = layout->measures;
            ASSERT_GT(measured, 0);
            with_tree([](NativeTree& tree) { tree.flush_layout(); });
            ASSERT_EQ(layout->measures, measured) << "nothing changed: the cached measurement stands";
            text_scale_changed();
            EXPECT_GT(layout->measures, measured) << "measured again, without waiting for a flush";
        });
    }

    TEST(MeasureText, TheFiveHundredThirteenthEntryRotatesAndAHitCarriesAnEntryForward)
    {
        on_fresh_thread([] {
            HeadlessToolkit& toolkit = install_headless(400, 300);
            auto text = [](int i) { return "text " + std::to_string(i); };
            for (int i = 0; i < 513; ++i)
                EXPECT_EQ(measure_text(text(i), {}, 12.0), estimate_text_size(text(i), 12.0));
            EXPECT_EQ(measure_cache_stats(), (MeasureCacheStats { 0, 513, 513 }))
                << "one current, 512 previous";
            EXPECT_EQ(toolkit.measured_texts.size(), 513u);

            EXPECT_EQ(measure_text(text(0), {}, 12.0), estimate_text_size(text(0), 12.0));
            EXPECT_EQ(toolkit.measured_texts.size(), 513u) << "answered from the previous generation";
            EXPECT_EQ(measure_cache_stats(), (MeasureCacheStats { 1, 513, 514 })) << "copied forward";
            measure_text(text(512), {}, 12.0);
            EXPECT_EQ(measure_cache_stats(), (MeasureCacheStats { 2, 513, 514 }))
                << "a current hit copies nothing";
        });
    }

    TEST(MeasureText, FontsDifferingInOneFieldAreSeparateEntries)
    {
        struct Case {
            const char* name;
            TextFontKey font;
            double size;
        };
        const Case cases[] = {
            { "regular", { std::nullopt, uint8_t(3), 0 }, 12.0 },
            { "bold", { std::nullopt, uint8_t(6), 0 }, 12.0 },
            { "no weight", { std::nullopt, std::nullopt, 0 }, 12.0 },
            { "italic", { std::nullopt, uint8_t(3), 1 }, 12.0 },
            { "a family", { "Serif", uint8_t(3), 0 }, 12.0 },
            { "a size one bit larger", { std::nullopt, uint8_t(3), 0 }, std::nextafter(12.0, 13.0) },
        };
        on_fresh_thread([&] {
            HeadlessToolkit& toolkit = install_headless(400, 300);
            for (const Case& c : cases)
                measure_text("same text", c.font, c.size);
            EXPECT_EQ(toolkit.measured_texts.size(), std::size(cases)) << "every font measured once";
            for (const Case& c : cases)
                measure_text("same text", c.font, c.size);
            EXPECT_EQ(measure_cache_stats(),
                (MeasureCacheStats { std::size(cases), std::size(cases), std::size(cases) }));
        });
    }

    TEST(MeasureText, ATreeThatCannotMeasureGivesTheEstimateEveryTime)
    {
        on_fresh_thread([] {
            HeadlessToolkit& toolkit = install_headless(400, 300);
            toolkit.measures_text = false;
            EXPECT_EQ(measure_text("abc", {}, 20.0), estimate_text_size("abc", 20.0));
            EXPECT_EQ(measure_text("abc", {}, 20.0), estimate_text_size("abc", 20.0));
            EXPECT_EQ(toolkit.measured_texts.size(), 2u) << "nothing cached, asked again";
            EXPECT_EQ(measure_cache_stats(), (MeasureCacheStats { 0, 0, 0 }));
            EXPECT_EQ(with_tree([](NativeTree&) { return measure_text("abc", {}, 20.0); }),
                estimate_text_size("abc", 20.0))
                << "the tree in use is not asked";
            EXPECT_EQ(toolkit.measured_texts.size(), 2u);
        });
    }

    TEST(Appearance, ForcingDarkOnALightDesktopRerunsDarkAndPaletteReaders)
    {
        on_fresh_thread([] {
            HeadlessToolkit& toolkit = install_headless(400, 300);
            const Color dark_accent { 0.2, 0.4, 1.0, 1.0 };
            toolkit.role_colors = { { ColorRole::Accent, dark_accent } };
            std::vector<bool> dark_seen;
            std::vector<ThemePalette> palettes_seen;
            zub::reactive::Effect::create_plain([&] { dark_seen.push_back(is_dark()); });
            zub::reactive::Effect::create_plain([&] { palettes_seen.push_back(current_palette()); });
            ASSERT_EQ(palettes_seen.size(), 1u);
            EXPECT_FALSE(palettes_seen[0].is_dark);
            EXPECT_EQ(palettes_seen[0].colors[0], dark_accent) << "the roles come from the tree";

            set_color_scheme(ColorScheme::Dark);
            zub::reactive::drain_effects();
            EXPECT_EQ(toolkit.color_schemes, std::vector<ColorScheme> { ColorScheme::Dark });
            EXPECT_EQ(dark_seen, (std::vector<bool> { false, true }));
            ASSERT_EQ(palettes_seen.size(), 2u);
            EXPECT_TRUE(palettes_seen[1].is_dark);
            EXPECT_TRUE(theme_palette().is_dark) << "stored as the thread's palette in force";

            refresh_appearance();
            zub::reactive::drain_effects();
            EXPECT_EQ(dark_seen.size(), 2u) << "an unchanged appearance re-runs nobody";
            EXPECT_EQ(palettes_seen.size(), 2u);
        });
    }

    TEST(FontFamilies, ListedOnceFromTheTree)
    {
        on_fresh_thread([] {
            HeadlessToolkit& toolkit = install_headless(400, 300);
            toolkit.font_family_list = { { "Noto Sans", { { "Bold", false, 6 } } }, { "DejaVu Serif", {} } };
            auto [first, count] = font_families();
            EXPECT_EQ(count, 2u);
            ASSERT_EQ(first->size(), 2u);
            EXPECT_EQ((*first)[0].name, "DejaVu Serif");
            toolkit.font_family_list.push_back({ "Late Family", {} });
            auto [again, again_count] = font_families();
            EXPECT_EQ(again.get(), first.get()) << "the same shared list: later fonts do not change it";
            EXPECT_EQ(again_count, 2u);
        });
    }

    TEST(FontFamilies, MergingTable)
    {
        struct Case {
            const char* name;
            std::vector<std::string> platform;
            std::vector<std::string> own;
            std::vector<std::string> expected;
        };
        const Case cases[] = {
            { "own family added", { "Sans" }, { "Pacifico" }, { "Pacifico", "Sans" } },
            { "own family already there in another case", { "DejaVu Sans" }, { "dejavu sans" },
                { "DejaVu Sans" } },
            { "sorted ignoring case", { "zeta", "Alpha", "beta" }, {}, { "Alpha", "beta", "zeta" } },
            { "platform duplicates dropped", { "Sans", "SANS", "Sans" }, {}, { "SANS" } },
            { "two own files of one family", {}, { "Bungee", "Bungee" }, { "Bungee" } },
            { "nothing", {}, {}, {} },
        };
        for (const Case& c : cases) {
            std::vector<FontFamily> platform;
            for (const std::string& name : c.platform)
                platform.push_back({ name, { { "Bold", false, 6 } } });
            std::vector<FontFamily> merged = merge_font_families(platform, c.own);
            std::vector<std::string> names;
            for (const FontFamily& family : merged)
                names.push_back(family.name);
            EXPECT_EQ(names, c.expected) << c.name;
            for (const FontFamily& family : merged) {
                if (std::find(c.platform.begin(), c.platform.end(), family.name) == c.platform.end()) {
                    EXPECT_EQ(family.faces, (std::vector<FontFace> { { "Regular", false, 3 } })) << c.name;
                }
            }
        }
    }

}
}
