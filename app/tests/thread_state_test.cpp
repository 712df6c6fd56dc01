#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <vitrello/thread_state.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello::test {
namespace {

    TEST(ThreadState, TheGeneratorSeedsOnItsFirstDrawAndNeverRepeatsItsState)
    {
        std::thread([] {
            EXPECT_EQ(random_state(), 0u) << "not seeded before its first draw";
            double first = next_random();
            uint64_t seeded = random_state();
            EXPECT_NE(seeded, 0u);
            double previous = first;
            uint64_t previous_state = seeded;
            for (int i = 0; i < 1000; ++i) {
                double draw = next_random();
                EXPECT_GE(draw, 0.0);
                EXPECT_LT(draw, 1.0);
                EXPECT_NE(random_state(), previous_state) << "two draws in a row differ";
                EXPECT_NE(draw, previous);
                previous = draw;
                previous_state = random_state();
            }
            // The step itself: x ^= x << 13; x ^= x >> 7; x ^= x << 17, the fraction its top 53 bits.
            uint64_t x = random_state();
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            EXPECT_EQ(next_random(), double(x >> 11) / 9007199254740992.0);
            EXPECT_EQ(random_state(), x);
        }).join();
    }

    PageContext context_of(const char* key, zub::spec::Rgba accent)
    {
        return PageContext { key, zub::localization::LocalizedString("ctl_buttons"),
            zub::localization::LocalizedString("ctl_switches"), accent };
    }

    TEST(ThreadState, APageContextIsPerThreadAndThePreviousOneComesBackAfterABuild)
    {
        EXPECT_FALSE(page_context().has_value());
        const zub::spec::Rgba expected { 0.1843137254901961, 0.43529411764705883, 0.8705882352941177, 1.0 };
        EXPECT_EQ(card_accent(), expected) << "the default badge, exactly";

        zub::spec::Rgba teal { 30 / 255.0, 158 / 255.0, 134 / 255.0, 1 };
        zub::spec::Rgba coral { 232 / 255.0, 106 / 255.0, 60 / 255.0, 1 };
        int answer = with_page_context(context_of("grid", teal), [&] {
            EXPECT_EQ(page_context()->key, "grid");
            EXPECT_EQ(card_accent(), teal);
            std::thread([] {
                EXPECT_FALSE(page_context().has_value()) << "another thread has its own";
            }).join();
            with_page_context(
                context_of("charts", coral), [&] { EXPECT_EQ(card_accent(), coral) << "the innermost"; });
            EXPECT_EQ(page_context()->key, "grid") << "the previous context is back";
            EXPECT_THROW(with_page_context(context_of("charts", coral),
                             []() -> int { throw std::runtime_error("failed"); }),
                std::runtime_error);
            EXPECT_EQ(page_context()->key, "grid") << "also after a failed build";
            return 7;
        });
        EXPECT_EQ(answer, 7) << "the build's result";
        EXPECT_FALSE(page_context().has_value()) << "empty again at the top level";
        EXPECT_EQ(card_accent(), expected);
        EXPECT_FALSE(replace_page_context(context_of("a", coral)).has_value());
        EXPECT_EQ(replace_page_context(std::nullopt)->key, "a");
    }

    TEST(ThreadState, SharedRecordsAreFoundByNameOrIdAndAMissReturnsNothing)
    {
        struct Model {
            std::string title;
        };
        auto model = std::make_shared<Model>(Model { "pictures" });
        models_by_name<Model>().insert("pictures", model);
        EXPECT_EQ(model.use_count(), 2);
        EXPECT_EQ(models_by_name<Model>().find("pictures"), model);
        EXPECT_EQ(models_by_name<Model>().find("picture"), nullptr);
        EXPECT_EQ(model.use_count(), 2) << "a miss changes no count";
        records_by_id<Model>().insert(42, model);
        EXPECT_EQ(records_by_id<Model>().find(42)->title, "pictures");
        EXPECT_EQ(records_by_id<Model>().find(43), nullptr);
        std::thread([] { EXPECT_EQ(models_by_name<Model>().size(), 0u) << "one table per thread"; }).join();
    }

    TEST(ThreadState, PageSelectionsAreMadeOnceAndKeepTheirChoice)
    {
        EXPECT_EQ(animation_selection().get_untracked(), 8) << "the first visit starts at 8";
        EXPECT_EQ(charts_selection().get_untracked(), 0);
        charts_selection().set(3);
        EXPECT_EQ(charts_selection(), charts_selection()) << "one signal per thread";
        EXPECT_EQ(charts_selection().get_untracked(), 3) << "coming back shows the same choice";
        EXPECT_EQ(images_client().state(), images_client().state()) << "one client per thread";
    }

    TEST(ThreadState, TheEmbeddedWebStatusIsOneRootSignalPerThreadStartingEmpty)
    {
        using pages::webview::EmbeddedStatus;
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        zub::reactive::Signal<EmbeddedStatus> status
            = zub::reactive::with_scope(page, [] { return embedded_web_status(); });
        EXPECT_EQ(status.get_untracked(), EmbeddedStatus {}) << "nothing shown at first";
        EXPECT_EQ(status.get_untracked().text, "");
        status.set(EmbeddedStatus { EmbeddedStatus::Kind::Opened, "https://example.org/" });
        zub::reactive::Scope::dispose(page);
        EXPECT_EQ(embedded_web_status(), status) << "made once, not with the scope of its first user";
        EXPECT_EQ(embedded_web_status().get_untracked().text, "https://example.org/")
            << "the root scope keeps it past the page";
        std::optional<EmbeddedStatus> other_thread;
        std::thread([&] { other_thread = embedded_web_status().get_untracked(); }).join();
        EXPECT_EQ(other_thread, EmbeddedStatus {}) << "another thread has its own";
    }

    // A per-thread object made before the slot is released after it; its destructor reading the
    // slot finds it gone.
    struct LateReader {
        bool armed { false };
        ~LateReader()
        {
            if (armed)
                page_context();
        }
    };

    TEST(ThreadStateDeathTest, AUseAfterTheThreadReleasedTheSlotStopsWithAMessage)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_DEATH(std::thread([] {
            static thread_local LateReader reader;
            reader.armed = true;
            page_context();
        }).join(),
            "per-thread slot \"page context\" was used after its thread released it");
    }

}
}
