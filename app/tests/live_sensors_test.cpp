#include <atomic>
#include <bit>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "posted_jobs.hpp"
#include "sensor_readings.hpp"

#include <vitrello/pages/live_sensors.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/panic.hpp>

namespace vitrello::test {
namespace {

    using pages::system::Axes;
    using pages::system::LiveSensorCard;
    using pages::system::SensorSample;
    using zub::sensors::SensorHub;

    void run_jobs(std::deque<zub::reactive::MainJob> jobs)
    {
        for (auto& job : jobs)
            std::move(job)();
        zub::reactive::drain_effects();
    }

    class LiveSensors : public AppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            PostedJobs::get().take();
            hub = SensorHub::create();
            card = pages::system::live_sensor_card(1, hub);
        }
        void TearDown() override
        {
            AppTest::TearDown(); // ends the subscription with the scope
            PostedJobs::get().take();
        }
        void set(zub::reactive::Signal<bool> flag, bool value)
        {
            flag.set(value);
            zub::reactive::drain_effects();
        }
        size_t first_slot() { return zub::sensors::slot_index(0, 1); }
        size_t second_slot() { return zub::sensors::slot_index(1, 1); }

        std::shared_ptr<SensorHub> hub;
        LiveSensorCard card;
    };

    TEST_F(LiveSensors, OneSubscriptionWhileLiveInTheGroupTheSecondSwitchChooses)
    {
        EXPECT_EQ(*card.subscription, 1u) << "the run at creation takes a number";
        EXPECT_EQ(hub->subscriber_count(first_slot()) + hub->subscriber_count(second_slot()), 0u);
        struct Step {
            const char* name;
            bool live;
            bool first_group;
            uint64_t number;
            size_t in_first;
            size_t in_second;
        };
        const Step steps[] = {
            { "live", true, true, 2, 1, 0 },
            { "the same values again", true, true, 2, 1, 0 },
            { "the other group", true, false, 3, 0, 1 },
            { "not live", false, false, 4, 0, 0 },
            { "a flip while not live only numbers", false, true, 5, 0, 0 },
            { "live again", true, true, 6, 1, 0 },
        };
        for (const Step& step : steps) {
            card.live.set(step.live);
            card.first_group.set(step.first_group);
            zub::reactive::drain_effects();
            EXPECT_EQ(*card.subscription, step.number) << step.name;
            EXPECT_EQ(hub->subscriber_count(first_slot()), step.in_first) << step.name;
            EXPECT_EQ(hub->subscriber_count(second_slot()), step.in_second) << step.name;
        }
        zub::reactive::Scope::dispose(scope);
        EXPECT_EQ(hub->subscriber_count(first_slot()), 0u) << "the card's scope ends the subscription";
    }

    TEST_F(LiveSensors, ReadingsOfAnEarlierSubscriptionAreDroppedAndTheHistoryKeeps120)
    {
        set(card.live, true);
        hub->store_reading(first_slot(), reading_of(1, 2, 3));
        std::deque<zub::reactive::MainJob> first = PostedJobs::get().wait_for(1);
        ASSERT_EQ(first.size(), 1u) << "the reading reaches the UI thread through the main poster";
        run_jobs(std::move(first));
        EXPECT_EQ(card.latest.get_untracked(), (Axes { 1, 2, 3 }));
        EXPECT_EQ(card.history.get_untracked().size(), 1u);

        hub->store_reading(first_slot(), reading_of(4, 5, 6));
        std::deque<zub::reactive::MainJob> stale = PostedJobs::get().wait_for(1);
        ASSERT_EQ(stale.size(), 1u);
        set(card.first_group, false); // a new subscription before the old reading arrives
        set(card.first_group, true);
        card.latest.set(Axes { 9, 9, 9 });
        run_jobs(std::move(stale));
        EXPECT_EQ(card.latest.get_untracked(), (Axes { 9, 9, 9 }))
            << "the old subscription's reading is dropped";

        for (int i = 0; i < 125; ++i) {
            card.sample.set(SensorSample { *card.subscription, Axes { double(i), 0, 0 } });
            zub::reactive::drain_effects();
        }
        std::vector<Axes> kept = card.history.get_untracked();
        ASSERT_EQ(kept.size(), 120u);
        EXPECT_EQ(kept.front().x, 5.0) << "the oldest go first";
        EXPECT_EQ(kept.back().x, 124.0);
        card.sample.set(std::nullopt); // the subscription cleared its signal
        zub::reactive::drain_effects();
        EXPECT_EQ(card.history.get_untracked(), kept) << "an absent sample changes nothing";
        EXPECT_EQ(card.latest.get_untracked(), (Axes { 124, 0, 0 }));

        set(card.live, false);
        EXPECT_EQ(card.latest.get_untracked(), std::nullopt) << "the live switch clears the readings";
        EXPECT_TRUE(card.history.get_untracked().empty());
        card.sample.set(SensorSample { *card.subscription, Axes { 1, 1, 1 } });
        zub::reactive::drain_effects();
        EXPECT_TRUE(card.history.get_untracked().empty()) << "nothing is accepted while not live";
    }

    TEST_F(LiveSensors, AFailureOnTheSensorThreadIsContained)
    {
        set(card.live, true);
        {
            std::lock_guard lock(PostedJobs::get().mutex);
            PostedJobs::get().refuse = true;
        }
        hub->store_reading(first_slot(), reading_of(1, 1, 1));
        // The dispatcher survives it: another subscriber on the hub still hears its readings.
        std::atomic<int> heard { 0 };
        zub::sensors::SensorStream other
            = zub::sensors::subscribe(hub, 0, 2, [&](const zub::sensors::Reading&) { ++heard; });
        hub->store_reading(zub::sensors::slot_index(0, 2), reading_of(2, 2, 2));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (heard == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            std::lock_guard lock(PostedJobs::get().mutex);
            PostedJobs::get().refuse = false;
        }
        EXPECT_EQ(heard, 1);
        EXPECT_TRUE(PostedJobs::get().take().empty());
    }

}
}
