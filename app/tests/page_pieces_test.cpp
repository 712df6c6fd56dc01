#include <bit>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "posted_jobs.hpp"
#include "sensor_readings.hpp"

#include <vitrello/pages/image_tiles.hpp>
#include <vitrello/pages/ordered_pair.hpp>
#include <vitrello/pages/sensor_forwarder.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/image.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/spec/drawing.hpp>

namespace vitrello::test {
namespace {

    using pages::system::Axes;
    using pages::system::SensorForwarder;
    using pages::system::SensorSample;
    using zub::reactive::Signal;

    // Forwards one reading and ends the process: 3 with the panic's text on standard error, 2
    // when a poster is installed after all, 0 when the forwarder returned.
    [[noreturn]] void forward_without_poster()
    {
        if (zub::reactive::main_poster_installed()) {
            std::fputs("a poster is installed", stderr);
            std::_Exit(2);
        }
        const SensorForwarder forward { Signal<int>().key(), 1 };
        try {
            forward(reading_of(1, 2, 3));
        } catch (const zub::Panic& stop) {
            std::fputs(stop.what(), stderr);
            std::_Exit(3);
        }
        std::_Exit(0);
    }

    // Runs in a process of its own (the death test runs the binary again for this test alone),
    // where nothing installed a main poster.
    TEST(SensorForwarderWithoutBackend, StopsBeforePostingAnything)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(forward_without_poster(), ::testing::ExitedWithCode(3),
            "^zub-reactive: no main poster installed \\(backend not started\\)$");
    }

    class PagePieces : public AppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            PostedJobs::get().take();
        }
        void TearDown() override
        {
            AppTest::TearDown();
            PostedJobs::get().take();
        }
        // Calls the forwarder from a thread of its own, as the sensor thread does.
        static void forward_from_another_thread(
            const SensorForwarder& forward, const zub::sensors::Reading& reading)
        {
            std::thread([&] { forward(reading); }).join();
        }
    };

    TEST_F(PagePieces, EachReadingBecomesAJobWritingItsOwnSampleWithTheGeneration)
    {
        auto sample = Signal<std::optional<SensorSample>>::create(std::nullopt);
        int changes = 0;
        zub::reactive::Effect::create_plain([&] {
            (void)sample.get();
            ++changes;
        });
        zub::reactive::drain_effects();
        SensorForwarder forward { sample.key(), 7 };
        forward_from_another_thread(forward, reading_of(1.5, -2, 3));
        forward_from_another_thread(forward, reading_of(4, 5, -0.0));
        std::deque<zub::reactive::MainJob> jobs = PostedJobs::get().take();
        ASSERT_EQ(jobs.size(), 2u) << "two readings, two jobs";
        EXPECT_EQ(sample.get_untracked(), std::nullopt) << "nothing is written on the sensor thread";

        std::move(jobs[0])();
        EXPECT_EQ(sample.get_untracked(), (SensorSample { 7, Axes { 1.5, -2, 3 } }));
        std::move(jobs[1])();
        std::optional<SensorSample> second = sample.get_untracked();
        ASSERT_TRUE(second);
        EXPECT_EQ(second->subscription, 7u);
        EXPECT_EQ(std::bit_cast<uint64_t>(second->axes.z), std::bit_cast<uint64_t>(-0.0))
            << "the reading arrives bit for bit";
        zub::reactive::drain_effects();
        EXPECT_EQ(changes, 2) << "the writes mark the signal's dependants";
    }

    TEST_F(PagePieces, AJobForAClosedPageOrAnotherTypeWritesNothing)
    {
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        auto closed = zub::reactive::with_scope(
            page, [] { return Signal<std::optional<SensorSample>>::create(std::nullopt); });
        auto other_type = Signal<int>::create(41);
        forward_from_another_thread(SensorForwarder { closed.key(), 1 }, reading_of(1, 1, 1));
        forward_from_another_thread(SensorForwarder { other_type.key(), 2 }, reading_of(2, 2, 2));
        zub::reactive::Scope::dispose(page);
        std::deque<zub::reactive::MainJob> jobs = PostedJobs::get().take();
        ASSERT_EQ(jobs.size(), 2u);
        for (auto& job : jobs)
            EXPECT_NO_THROW(std::move(job)());
        EXPECT_EQ(closed.try_get_untracked(), std::nullopt) << "the disposed signal stays gone";
        EXPECT_EQ(other_type.get_untracked(), 41);
    }

    TEST_F(PagePieces, TheForwarderServesAHubSubscription)
    {
        auto hub = zub::sensors::SensorHub::create();
        auto sample = Signal<std::optional<SensorSample>>::create(std::nullopt);
        zub::sensors::SensorStream stream
            = zub::sensors::subscribe(hub, 1, 2, SensorForwarder { sample.key(), 3 });
        const size_t slot = zub::sensors::slot_index(1, 2);
        for (double x : { 10.0, 20.0 }) {
            hub->store_reading(slot, reading_of(x, 0, 0));
            std::deque<zub::reactive::MainJob> jobs = PostedJobs::get().wait_for(1);
            ASSERT_EQ(jobs.size(), 1u) << x;
            std::move(jobs.front())();
            EXPECT_EQ(sample.get_untracked(), (SensorSample { 3, Axes { x, 0, 0 } }));
        }
    }

    TEST_F(PagePieces, TheOrderedPairReaderGivesTheSmallerFirstUntracked)
    {
        constexpr uint64_t MAX = std::numeric_limits<uint64_t>::max();
        struct Case {
            const char* name;
            pages::keyboard::U64Pair held;
            pages::keyboard::U64Pair read;
        };
        const Case cases[] = {
            { "reversed", { 7, 3 }, { 3, 7 } },
            { "in order", { 3, 7 }, { 3, 7 } },
            { "equal", { 5, 5 }, { 5, 5 } },
            { "unsigned, not signed", { MAX, 1 }, { 1, MAX } },
            { "zero and the largest", { 0, MAX }, { 0, MAX } },
        };
        auto pair = Signal<pages::keyboard::U64Pair>::create({ 0, 0 });
        pages::keyboard::OrderedPairReader reader { pair };
        for (const Case& c : cases) {
            pair.set(c.held);
            EXPECT_EQ(reader(), c.read) << c.name;
        }

        int runs = 0;
        pages::keyboard::U64Pair seen;
        zub::reactive::Effect::create_plain([&] {
            seen = reader();
            ++runs;
        });
        zub::reactive::drain_effects();
        ASSERT_EQ(runs, 1);
        pair.set({ 9, 2 });
        zub::reactive::drain_effects();
        EXPECT_EQ(runs, 1) << "reading inside an effect makes it no dependant";
        EXPECT_EQ(reader(), (pages::keyboard::U64Pair { 2, 9 }));
    }

    // A 30 × 30 drawing, as the assets card's picture.
    zub::pieces::BoxedPiece square_picture()
    {
        zub::spec::DrawList list;
        list.fill(zub::spec::Geometry::make_rect({ 0, 0, 30, 30 }), zub::spec::Rgba { 1, 0, 0, 1 });
        return zub::pieces::boxed(
            zub::pieces::image(zub::spec::ImageSource::from_drawing(std::move(list), 30, 30, 1)));
    }

    const zub::core::Node* first_of_kind(
        zub::core::NativeTree* tree, zub::core::NodeId from, std::string_view kind)
    {
        const zub::core::Node* node = tree->node(from);
        if (!node || node->kind == kind)
            return node;
        for (zub::core::NodeId child : node->children)
            if (const zub::core::Node* found = first_of_kind(tree, child, kind))
                return found;
        return nullptr;
    }

    TEST_F(PagePieces, TileCaptionsAreOneLineCaptionsAtWeight500ThatFollowTheLocale)
    {
        using zub::localization::LocalizedString;
        std::vector<zub::spec::LabelProps> made;
        zub::core::headless_toolkit(*tree).on_create_props
            = [&made](zub::core::HeadlessWidget&, const zub::core::PropsValue& props) {
                  if (const auto* label = props.get<zub::spec::LabelProps>())
                      made.push_back(*label);
              };
        zub::core::NodeId root = *zub::core::current_root();
        zub::core::NodeId tile = zub::pieces::build_piece(
            pages::images::asset_tile(square_picture(), pages::images::plain_tile_background(),
                LocalizedString("images_asset_coral")),
            root);
        zub::core::NodeId picture = zub::pieces::build_piece(
            pages::images::captioned_picture(square_picture(), LocalizedString("images_name_moon")), root);
        zub::reactive::drain_effects();
        zub::core::headless_toolkit(*tree).on_create_props = nullptr;
        ASSERT_EQ(made.size(), 2u);
        for (const zub::spec::LabelProps& label : made) {
            EXPECT_EQ(label.font.font, zub::spec::Font::style(zub::spec::Font::Caption)) << label.text;
            EXPECT_EQ(label.font.weight, zub::spec::FontWeight::Medium) << label.text;
            EXPECT_FALSE(label.wrap) << label.text << " stays on one line";
        }
        const zub::core::Node* tile_label = first_of_kind(tree, tile, "zub.label");
        const zub::core::Node* picture_label = first_of_kind(tree, picture, "zub.label");
        ASSERT_TRUE(tile_label && picture_label);
        const std::string english[] = { tile_label->piece.text, picture_label->piece.text };
        EXPECT_EQ(english[0], zub::localization::localize("images_asset_coral"));
        EXPECT_EQ(english[1], zub::localization::localize("images_name_moon"));
        zub::localization::set_locale("fr");
        zub::reactive::drain_effects();
        EXPECT_EQ(first_of_kind(tree, tile, "zub.label")->piece.text,
            zub::localization::localize("images_asset_coral"))
            << "no rebuild";
        EXPECT_NE(first_of_kind(tree, tile, "zub.label")->piece.text, english[0]);
        EXPECT_EQ(first_of_kind(tree, picture, "zub.label")->piece.text,
            zub::localization::localize("images_name_moon"));
        EXPECT_NE(first_of_kind(tree, picture, "zub.label")->piece.text, english[1]);
    }

    TEST_F(PagePieces, TheTileBackgroundsFollowTheTheme)
    {
        struct Case {
            const char* name;
            zub::spec::Color colour;
            zub::spec::Rgba light;
            zub::spec::Rgba dark;
        };
        const Case cases[] = {
            { "as drawn: light in the dark theme", pages::images::plain_tile_background(), { 0, 0, 0, 0.045 },
                { 1, 1, 1, 0.82 } },
            { "tinted: a dark veil in the dark theme", pages::images::veil_tile_background(),
                { 0, 0, 0, 0.045 }, { 0, 0, 0, 0.26 } },
        };
        for (const Case& c : cases) {
            EXPECT_EQ(zub::spec::resolve_color_with(c.colour, zub::spec::builtin_palette(false)), c.light)
                << c.name;
            EXPECT_EQ(zub::spec::resolve_color_with(c.colour, zub::spec::builtin_palette(true)), c.dark)
                << c.name;
        }
    }

}
}
