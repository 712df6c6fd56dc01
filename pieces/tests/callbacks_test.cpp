#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/handlers.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::EventKind;
    using zub::core::NativeEvent;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    class Callbacks : public PieceTest { };

    // Registers a callback under `owner` that logs its name for every event.
    void logging_callback(NodeId node, ScopeKey owner, std::vector<std::string>& log, std::string name)
    {
        zub::reactive::with_scope(owner, [&] {
            on_native_event(node, [&log, name](const NativeEvent& event) {
                log.push_back(name + ":" + std::to_string(event.tag()));
            });
        });
    }

    TEST_F(Callbacks, DisposedOwnersAreSkippedAndOthersStillRun)
    {
        NodeId node = leaf(root(), "zub.button");
        std::vector<std::string> log;
        ScopeKey early = Scope::new_child();
        ScopeKey later = Scope::new_child();
        ScopeKey stays = Scope::new_child();
        logging_callback(node, early, log, "early");
        logging_callback(node, later, log, "later");
        logging_callback(node, stays, log, "stays");

        Scope::dispose(early);
        post(node, NativeEvent::tap());
        Scope::dispose(later);
        post(node, NativeEvent::tap());
        EXPECT_EQ(log, (std::vector<std::string> { "later:0", "stays:0", "stays:0" }));
    }

    TEST_F(Callbacks, AReusedScopeSlotStaysDead)
    {
        NodeId node = leaf(root(), "zub.button");
        std::vector<std::string> log;
        ScopeKey owner = Scope::new_child();
        logging_callback(node, owner, log, "old");
        Scope::dispose(owner);
        ScopeKey reused = Scope::new_child();
        EXPECT_EQ(reused.index, owner.index) << "the freed slot is reused";
        post(node, NativeEvent::tap());
        EXPECT_TRUE(log.empty());
    }

    TEST_F(Callbacks, HandlersRunUnderTheirOwnerAndRestoreTheScope)
    {
        NodeId node = leaf(root(), "zub.button");
        ScopeKey owner = Scope::new_child();
        ScopeKey seen;
        Signal<int> made;
        zub::reactive::with_scope(owner, [&] {
            on_native_event(node, [&](const NativeEvent&) {
                seen = zub::reactive::current_scope();
                made = Signal<int>::create(1);
                Scope::dispose(owner); // a handler may dispose its own owner
            });
        });
        ScopeKey before = zub::reactive::current_scope();
        post(node, NativeEvent::tap());
        EXPECT_EQ(seen, owner);
        EXPECT_EQ(zub::reactive::current_scope(), before);
        EXPECT_FALSE(made.try_get()) << "the signal belonged to the disposed owner";
    }

    TEST_F(Callbacks, TwoCallbacksOfOneEventShareOneBatch)
    {
        NodeId node = leaf(root(), "zub.button");
        Signal<int> a = Signal<int>::create(0);
        Signal<int> b = Signal<int>::create(0);
        std::vector<std::pair<int, int>> runs;
        zub::reactive::Effect::create_plain([&] { runs.emplace_back(a.get(), b.get()); });
        on_native_event(node, [&](const NativeEvent&) { a.set(1); });
        on_native_event(node, [&](const NativeEvent&) { b.set(2); });
        post(node, NativeEvent::tap());
        EXPECT_EQ(runs, (std::vector<std::pair<int, int>> { { 0, 0 }, { 1, 2 } }));
    }

    TEST_F(Callbacks, ACallbackAddedDuringDispatchMissesTheCurrentEvent)
    {
        NodeId node = leaf(root(), "zub.button");
        std::vector<std::string> log;
        bool added = false;
        on_native_event(node, [&](const NativeEvent& event) {
            log.push_back("first:" + std::to_string(event.tag()));
            if (!added) {
                added = true;
                on_native_event(
                    node, [&](const NativeEvent& e) { log.push_back("added:" + std::to_string(e.tag())); });
            }
        });
        post(node, NativeEvent::tap());
        post(node, NativeEvent::toggled(true));
        EXPECT_EQ(log, (std::vector<std::string> { "first:0", "first:3", "added:3" }));
    }

    TEST_F(Callbacks, EachCallbackGetsItsOwnCopyOfTheEvent)
    {
        NodeId node = leaf(root(), "zub.text_field");
        std::vector<std::string> texts;
        auto grab = [&](const NativeEvent& event) {
            NativeEvent mine = event;
            texts.push_back(mine.as<zub::core::payload::Text>()->text);
            std::get<zub::core::payload::Text>(mine.data).text = "changed";
        };
        on_native_event(node, grab);
        on_native_event(node, grab);
        post(node, NativeEvent::text_changed("typed"));
        EXPECT_EQ(texts, (std::vector<std::string> { "typed", "typed" }));
    }

    TEST_F(Callbacks, APanickingHandlerRestoresTheScopeAndStopsTheRest)
    {
        NodeId node = leaf(root(), "zub.button");
        std::vector<std::string> log;
        ScopeKey owner = Scope::new_child();
        zub::reactive::with_scope(
            owner, [&] { on_native_event(node, [](const NativeEvent&) { zub::panic("handler failed"); }); });
        on_native_event(node, [&](const NativeEvent&) { log.push_back("after"); });
        ScopeKey before = zub::reactive::current_scope();
        EXPECT_THROW(zub::core::dispatch_node_event(node.key(), NativeEvent::tap()), zub::Panic);
        EXPECT_EQ(zub::reactive::current_scope(), before);
        EXPECT_TRUE(log.empty());
        zub::core::core_state().event_queue.borrow_mut()->clear();
        zub::reactive::reset_after_panic();
    }

    TEST_F(Callbacks, GuardedCallbackReportsWhetherItRan)
    {
        int ran = 0;
        Signal<bool> enabled = Signal<bool>::create(true);
        ScopeKey page = Scope::new_child();
        GuardedCallback callback = zub::reactive::with_scope(
            page, [&] { return GuardedCallback([&] { ++ran; }, ValueSource<bool>::from_signal(enabled)); });
        EXPECT_TRUE(callback());
        enabled.set(false);
        EXPECT_FALSE(callback());
        enabled.set(true);
        Scope::dispose(page);
        EXPECT_FALSE(callback());
        EXPECT_EQ(ran, 1);
    }

    TEST_F(Callbacks, ButtonActivationFollowsTheEnabledSource)
    {
        NodeId node = leaf(root(), "zub.button");
        int presses = 0;
        Signal<bool> enabled = Signal<bool>::create(false);
        ScopeKey page = Scope::new_child();
        zub::reactive::with_scope(page, [&] {
            install_button_activation(node, std::make_shared<const std::function<void()>>([&] { ++presses; }),
                ValueSource<bool>::from_signal(enabled));
        });
        post(node, NativeEvent::tap());
        enabled.set(true);
        post(node, NativeEvent::tap());
        post(node, NativeEvent::toggled(true)); // not an activation
        Scope::dispose(page);
        post(node, NativeEvent::tap());
        EXPECT_EQ(presses, 1);
    }

}
}
