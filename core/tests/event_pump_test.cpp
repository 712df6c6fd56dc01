#include <cmath>
#include <thread>

#include <zub/testing/support.hpp>

#include "test_support.hpp"
#include <zub/core/dialogs/present.hpp>
#include <zub/core/images/image_requests.hpp>

namespace zub::core::testing {
namespace {

    using PumpTest = TreeTest;

    TEST(TreeAccess, NoTreeInstalledPanicsAndLeavesTheSlotFree)
    {
        install_tree(nullptr);
        EXPECT_FALSE(tree_installed());
        EXPECT_EQ(panic_text([] {
            with_tree_call(&NativeTree::child_count, NodeId { 1, 1 });
        }),
            "zub: no tree installed on this thread");
        EXPECT_EQ(panic_text([] { with_tree_request_layout(); }), "zub: no tree installed on this thread");
        EXPECT_EQ(try_with_tree([](NativeTree& t) { return t.root(); }), std::nullopt);
        // The failed borrow was released: installing and using a tree works.
        install_tree(make_headless_tree(10, 10));
        EXPECT_TRUE(tree_installed());
        EXPECT_EQ(current_root(), (NodeId { 1, 1 }));
        install_tree(nullptr);
    }

    TEST_F(PumpTest, ReentryThroughWithTreePanicsWhileTryWithTreeAnswersNone)
    {
        std::string reentry;
        std::optional<std::optional<NodeId>> attempt;
        bool tail_ran = false;
        with_tree([&](NativeTree&) {
            reentry = panic_text([] { with_tree_call(&NativeTree::flush_layout); });
            attempt = try_with_tree([&](NativeTree& t) {
                tail_ran = true;
                return t.root();
            });
        });
        EXPECT_NE(reentry.find("already borrowed"), std::string::npos) << reentry;
        ASSERT_TRUE(attempt.has_value());
        EXPECT_FALSE(attempt->has_value());
        EXPECT_FALSE(tail_ran);
        // The borrow is free again after the inner panic was caught.
        EXPECT_EQ(
            try_with_tree([](NativeTree& t) { return t.root(); }), std::optional<NodeId>(NodeId { 1, 1 }));
    }

    TEST_F(PumpTest, APanicInsideTheBodyReleasesTheBorrowAndSkipsTheTail)
    {
        bool job_ran = false;
        EXPECT_EQ(panic_text([&] {
            with_tree([&](NativeTree&) {
                run_now_or_defer([&] { job_ran = true; });
                zub::panic("boom");
            });
        }),
            "boom");
        EXPECT_FALSE(job_ran);
        EXPECT_EQ(core_state().tree_slot.borrow, 0);
        with_tree_request_layout(); // the next accessor's tail runs the waiting job
        EXPECT_TRUE(job_ran);
    }

    TEST_F(PumpTest, InstallingASecondTreeDropsTheFirst)
    {
        NodeId n = with_tree([](NativeTree& t) {
            return t.create_node(NewNode { "zub.label", nullptr, nullptr, {}, {}, true, false });
        });
        NativeView view = tree->node(n)->native_view;
        ASSERT_EQ(view.use_count(), 2);
        install_tree(make_headless_tree(10, 10));
        EXPECT_EQ(view.use_count(), 1);
        EXPECT_EQ(panic_text([] {
            with_tree([](NativeTree&) { install_tree(nullptr); });
        }).find("already borrowed"),
            0u);
    }

    TEST_F(PumpTest, EventPostedInsideAnOperationIsDeliveredInItsTail)
    {
        NodeId node = tree->root();
        std::vector<std::string> log;
        with_tree_call(&NativeTree::add_event_handler, node, recorder(log, "root"));
        with_tree([&](NativeTree&) {
            post_event(node.key(), NativeEvent::tap());
            log.push_back("op-end");
            EXPECT_TRUE(core_state().dirty);
        });
        log.push_back("accessor-returned");
        EXPECT_EQ(log, (std::vector<std::string> { "op-end", "root:0", "accessor-returned" }));
        EXPECT_FALSE(core_state().dirty);
    }

    TEST_F(PumpTest, EventPostedOutsideAnOperationIsDeliveredBeforePostReturns)
    {
        std::vector<std::string> log;
        with_tree_call(&NativeTree::add_event_handler, tree->root(), recorder(log, "root"));
        post_event(WINDOW_ROOT_KEY, NativeEvent::close_requested());
        EXPECT_EQ(log, std::vector<std::string> { "root:51" });
    }

    TEST_F(PumpTest, RunNowOrDeferDefersWhileAnOperationRunsAndChainsInOneDrain)
    {
        std::vector<std::string> log;
        run_now_or_defer([&] { log.push_back("now"); });
        with_tree([&](NativeTree&) {
            run_now_or_defer([&] {
                log.push_back("first");
                // Queued while run_deferred runs: executed by the same call.
                core_state().deferred_jobs.borrow_mut()->push_back(Job([&] { log.push_back("second"); }));
            });
            log.push_back("op-end");
        });
        EXPECT_EQ(log, (std::vector<std::string> { "now", "op-end", "first", "second" }));
    }

    TEST_F(PumpTest, JobPostedFromAWorkerThreadWhileTheTreeIsBorrowedRunsInTheTail)
    {
        std::vector<std::string> log;
        Job posted;
        with_tree([&](NativeTree&) {
            // A worker thread hands the job over; the main poster runs it here, inside the operation.
            std::thread worker([&] { posted = Job([&] { log.push_back("worker-job"); }); });
            worker.join();
            run_now_or_defer(std::move(posted));
            log.push_back("op-end");
        });
        EXPECT_EQ(log, (std::vector<std::string> { "op-end", "worker-job" }));
    }

    TEST_F(PumpTest, APanickingJobIsLoggedAndTheOthersStillRun)
    {
        zub::testing::StderrCapture capture;
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        std::vector<std::string> log;
        with_tree([&](NativeTree&) {
            run_now_or_defer([] { zub::panic("job failed"); });
            run_now_or_defer([&] { log.push_back("after"); });
        });
        capture.restore();
        EXPECT_EQ(log, std::vector<std::string> { "after" });
        EXPECT_NE(capture.text().find(
                      "a posted main-thread task panicked and was contained — the app continues, but "
                      "reactive/UI state may be inconsistent until the next interaction. Cause: job failed"),
            std::string::npos)
            << capture.text();
    }

    TEST_F(PumpTest, APumpStartedFromAHandlerReturnsAtOnceAndTheOuterPumpDeliversInOrder)
    {
        std::vector<std::string> log;
        NodeId a = tree->root();
        with_tree_call(&NativeTree::add_event_handler, a, recorder(log, "a", [&](const NativeEvent& e) {
            if (e.kind == EventKind::Tap) {
                post_event(a.key(), NativeEvent::submitted());
                log.push_back("posted");
                pump_events(); // nested: returns at once
                log.push_back("nested-returned");
            }
        }));
        core_state().event_queue.borrow_mut()->push_back(QueuedEvent { a.key(), NativeEvent::toggled(true) });
        post_event(a.key(), NativeEvent::tap());
        EXPECT_EQ(log, (std::vector<std::string> { "a:3", "a:0", "posted", "nested-returned", "a:2" }));
    }

    TEST_F(PumpTest, FocusGainIsDeliveredBeforeTheOldNodesLoss)
    {
        NodeId a = make("zub.text_field", true), b = make("zub.text_field", true);
        tree->append_child(tree->root(), a);
        tree->append_child(tree->root(), b);
        std::vector<std::string> log;
        with_tree_call(&NativeTree::add_event_handler, a, recorder(log, "a"));
        with_tree_call(&NativeTree::add_event_handler, b, recorder(log, "b"));
        with_tree([&](NativeTree& t) {
            t.record_focus(a, true);
            post_event(a.key(), NativeEvent::focus(false));
            post_event(b.key(), NativeEvent::focus(true));
        });
        EXPECT_EQ(log, (std::vector<std::string> { "b:11", "a:11" }));
        EXPECT_EQ(focused_node(), b);
    }

    TEST_F(PumpTest, DisabledNodesDropInputButKeepLeavesReleasesAndOtherEvents)
    {
        NodeId group = make("zub.container", true), button = make("zub.button", true);
        tree->append_child(tree->root(), group);
        tree->append_child(group, button);
        tree->disabled_set().insert(group);
        std::vector<std::string> log;
        with_tree_call(&NativeTree::add_event_handler, button, recorder(log, "b"));
        struct Case {
            const char* name;
            NativeEvent event;
            bool delivered;
        };
        const Case cases[] = {
            { "tap", NativeEvent::tap(), false },
            { "tap at", NativeEvent::tap_at(1, 2), false },
            { "drag", NativeEvent::drag(1, 2, 3, 4, 1), false },
            { "key", NativeEvent { EventKind::Key, payload::Key {} }, false },
            { "press down", NativeEvent::press(1, 1, true), false },
            { "press release", NativeEvent::press(1, 1, false), true },
            { "hover enter", NativeEvent::hover(1, 1, 0), false },
            { "hover leave", NativeEvent::hover(1, 1, 2), true },
            { "text change", NativeEvent::text_changed("x"), true },
            { "focus", NativeEvent::focus(false), true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            log.clear();
            post_event(button.key(), c.event);
            EXPECT_EQ(log.size(), c.delivered ? 1u : 0u);
        }
    }

    TEST_F(PumpTest, AHandlerPanicIsContainedAndAwaitedResultsStillArrive)
    {
        zub::testing::StderrCapture capture;
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        NodeId a = tree->root();
        std::vector<std::string> log;
        with_tree_call(&NativeTree::add_event_handler, a, recorder(log, "a", [](const NativeEvent& e) {
            if (e.kind == EventKind::Tap)
                zub::panic("handler failed");
        }));
        // Two waiters: a presentation and an image decode, each answered by an event that the pump
        // hands to its module's route.
        int presentation_wakes = 0, decode_wakes = 0;
        Presentation presentation(
            PresentSpec { PresentSpec::Alert { "Keep?", { { "OK", ButtonRole::Default } }, std::nullopt } });
        ASSERT_FALSE(presentation.poll(Waker([&] { ++presentation_wakes; })));
        toolkit->support = { { Cap::ImageDecode, Support::Native } };
        DecodeOperation decode = decode_image_bytes(std::make_shared<const Bytes>(Bytes { 1, 2, 3 }));
        ASSERT_FALSE(decode.poll(Waker([&] { ++decode_wakes; })));
        ASSERT_EQ(toolkit->image_jobs.size(), 1u);
        const HeadlessToolkit::ImageJob job = toolkit->image_jobs[0];
        ImageMade made;
        made.id = job.image;
        made.info.width = 7;
        made.info.height = 5;
        with_tree([&](NativeTree&) {
            post_event(a.key(), NativeEvent::tap());
            post_event(a.key(), NativeEvent::text_changed("stale input"));
            post_event(WINDOW_ROOT_KEY, presentation_answer_event(presentation.id(), Answer::chosen(0)));
            post_event(WINDOW_ROOT_KEY,
                image_completion_event(EventKind::ImageDecoded, job.request, DecodeResult(made)));
        });
        capture.restore();
        // The stale input was dropped with the panic; the answers reached their waiters.
        EXPECT_EQ(log, std::vector<std::string> { "a:0" });
        EXPECT_EQ(presentation_wakes, 1);
        EXPECT_EQ(presentation.poll(Waker {}), Answer::chosen(0));
        EXPECT_EQ(pending_presentation_count(), 0u);
        EXPECT_EQ(decode_wakes, 1);
        auto decoded = decode.poll(Waker {});
        ASSERT_TRUE(decoded && decoded->is_ok());
        EXPECT_EQ(decoded->value().id(), job.image);
        EXPECT_EQ(decoded->value().info().width, 7);
        EXPECT_NE(
            capture.text().find(
                "a native event handler panicked and was contained — the app continues, but "
                "reactive/UI state may be inconsistent until the next interaction. Cause: handler failed"),
            std::string::npos)
            << capture.text();
        EXPECT_FALSE(core_state().pumping);
        // The next interaction works.
        log.clear();
        post_event(a.key(), NativeEvent::submitted());
        EXPECT_EQ(log, std::vector<std::string> { "a:2" });
    }

    class CountingInterceptor final : public EventInterceptor {
    public:
        std::vector<uint8_t> seen;
        void observe(uint64_t, const NativeEvent& e) override { seen.push_back(e.tag()); }
    };

    TEST_F(PumpTest, TheInterceptorSeesEveryEventBeforeAnyHandler)
    {
        auto interceptor = std::make_shared<CountingInterceptor>();
        *core_state().event_interceptor.borrow_mut() = interceptor;
        std::vector<std::string> log;
        with_tree_call(&NativeTree::add_event_handler, tree->root(),
            recorder(log, "r", [&](const NativeEvent&) { EXPECT_EQ(interceptor->seen.size(), 1u); }));
        post_event(tree->root().key(), NativeEvent::submitted());
        EXPECT_EQ(interceptor->seen, std::vector<uint8_t> { 2 });
        core_state().event_interceptor.borrow_mut()->reset();
    }

    TEST_F(PumpTest, HandlersRunInRegistrationOrderAndEachPumpCountsItsPasses)
    {
        std::vector<std::string> log;
        NodeId r = tree->root();
        with_tree_call(&NativeTree::add_event_handler, r, recorder(log, "first"));
        with_tree_call(&NativeTree::add_event_handler, r, recorder(log, "second"));
        uint64_t before = pump_pass_count();
        post_event(r.key(), NativeEvent::tap());
        EXPECT_EQ(log, (std::vector<std::string> { "first:0", "second:0" }));
        EXPECT_EQ(pump_pass_count(), before + 1);
    }

    TEST(NativeEventRecord, EqualityComparesKindAndPayload)
    {
        EXPECT_EQ(NativeEvent::focus(true), NativeEvent::focus(true));
        EXPECT_NE(NativeEvent::focus(true), NativeEvent::focus(false));
        EXPECT_NE(NativeEvent::toggled(true), NativeEvent::focus(true)); // same payload, other variant
        double nan = std::nan("");
        EXPECT_NE(NativeEvent::value_changed(nan), NativeEvent::value_changed(nan));
    }

    TEST(CoreStateCell, ConflictingBorrowsPanic)
    {
        BorrowCell<int> cell(1);
        {
            auto reader = cell.borrow();
            auto second = cell.borrow();
            EXPECT_EQ(*second, 1);
            EXPECT_EQ(panic_text([&] { cell.borrow_mut(); }), "already borrowed");
        }
        auto writer = cell.borrow_mut();
        EXPECT_EQ(panic_text([&] { cell.borrow(); }), "already mutably borrowed");
    }

    TEST(CoreStateWindow, WithCurrentWindowRestoresAfterAPanic)
    {
        NodeId before = current_window();
        EXPECT_EQ(panic_text([] {
            with_current_window(NodeId { 5, 1 }, [] {
                EXPECT_EQ(current_window(), (NodeId { 5, 1 }));
                zub::panic("build failed");
            });
        }),
            "build failed");
        EXPECT_EQ(current_window(), before);
    }

}
}

namespace zub::core::testing {
namespace {

    TEST_F(PumpTest, AppendNewNodeDeliversWhatTheCreateStepPostedBeforeAttaching)
    {
        std::vector<std::string> log;
        NodeId parent = tree->root();
        std::optional<NodeId> created;
        with_tree_call(&NativeTree::add_event_handler, parent, recorder(log, "root", [&](const NativeEvent&) {
            // Runs in the create step's tail: the node exists but is not attached yet.
            log.push_back(tree->child_count(parent) == 0 ? "detached" : "attached");
        }));
        toolkit->on_create = [&](HeadlessWidget&) { post_event(parent.key(), NativeEvent::submitted()); };
        NodeId id = append_new_node(parent, NewNode { "zub.label", nullptr, nullptr, {}, {}, true, false });
        toolkit->on_create = nullptr;
        EXPECT_EQ(log, (std::vector<std::string> { "root:2", "detached" }));
        EXPECT_EQ(tree->parent(id), parent);
        NodeId layout_node = append_new_layout_node(parent, std::make_shared<PlainContainerLayout>());
        EXPECT_EQ(tree->kind(layout_node), "zub.layout");
        EXPECT_FALSE(tree->node(layout_node)->native_view);
        EXPECT_EQ(tree->node(parent)->children, (std::vector<NodeId> { id, layout_node }));
    }

    TEST_F(PumpTest, RootSizeIsKnownAfterTheFirstPass)
    {
        EXPECT_EQ(with_tree_root_size(), std::nullopt);
        with_tree_request_layout();
        EXPECT_EQ(with_tree_root_size(), (Size { 400, 300 }));
    }

}
}

#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::core::testing {
namespace {

    TEST_F(PumpTest, EffectsMadeDirtyByHandlersRunOncePerDrainedQueue)
    {
        using zub::reactive::Signal;
        auto count = Signal<int>::create_in(0, zub::reactive::root_scope());
        int runs = 0;
        zub::reactive::Effect::create_in_phase(
            [&] {
                (void)count.get();
                ++runs;
            },
            1);
        ASSERT_EQ(runs, 1);
        NodeId r = tree->root();
        std::vector<std::string> log;
        with_tree_call(&NativeTree::add_event_handler, r,
            recorder(log, "r", [&](const NativeEvent&) { count.set(count.get_untracked() + 1); }));
        with_tree([&](NativeTree&) {
            for (int i = 0; i < 3; ++i)
                post_event(r.key(), NativeEvent::tap());
        });
        EXPECT_EQ(count.get_untracked(), 3);
        EXPECT_EQ(runs, 2);
    }

    TEST_F(PumpTest, InputKindEventsUpdateTheTrackedSignalAndReachNoHandler)
    {
        std::vector<std::string> log;
        with_tree_call(&NativeTree::add_event_handler, tree->root(), recorder(log, "root"));
        uint8_t initial = input_kind();
        EXPECT_LE(initial, 2);
        std::vector<uint8_t> seen;
        zub::reactive::Effect::create_in_phase([&] { seen.push_back(input_kind()); }, 1);
        post_event(WINDOW_ROOT_KEY, NativeEvent::input_kind(0));
        post_event(WINDOW_ROOT_KEY, NativeEvent::input_kind(2));
        EXPECT_EQ(input_kind(), 2);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(seen.front(), initial);
        EXPECT_EQ(seen.back(), 2);
    }

}
}

namespace zub::core::testing {
namespace {

    TEST_F(PumpTest, MainJobsPostedThroughTheDeferralHookWaitForTheRunningOperation)
    {
        std::vector<std::string> log;
        defer_main_job(zub::reactive::MainJob([&] { log.push_back("outside"); }));
        with_tree([&](NativeTree&) {
            defer_main_job(zub::reactive::MainJob([&] { log.push_back("deferred"); }));
            log.push_back("op-end");
        });
        EXPECT_EQ(log, (std::vector<std::string> { "outside", "op-end", "deferred" }));
    }

}
}

namespace zub::core::testing {
namespace {

    std::vector<std::string>* g_routed = nullptr;

    TEST_F(PumpTest, ModuleEventsGoToTheirRouteOnceOneIsInstalled)
    {
        std::vector<std::string> log, routed;
        g_routed = &routed;
        NodeId button = make("zub.button", true);
        tree->append_child(tree->root(), button);
        with_tree_call(&NativeTree::add_event_handler, tree->root(), recorder(log, "root"));
        with_tree_call(&NativeTree::add_event_handler, button, recorder(log, "button"));
        EXPECT_FALSE(set_event_route(EventKind::Tap, [](uint64_t, NativeEvent) {}));
        EXPECT_EQ(event_route(EventKind::Tap), nullptr);
        // The modules' own routes, connected when the tree was installed, are put back at the end,
        // so later tests find them as they were.
        EventRoute menu_route = event_route(EventKind::MenuAction);
        EventRoute back_route = event_route(EventKind::SystemBack);
        set_event_route(EventKind::MenuAction, nullptr);
        set_event_route(EventKind::SystemBack, nullptr);
        // Without a route a menu action reaches the root's handlers.
        post_event(WINDOW_ROOT_KEY, NativeEvent::menu_action(3));
        EXPECT_EQ(log, std::vector<std::string> { "root:44" });
        log.clear();
        auto route = [](uint64_t key, NativeEvent e) {
            g_routed->push_back(std::to_string(e.tag()) + (key == WINDOW_ROOT_KEY ? "@window" : "@node"));
        };
        ASSERT_TRUE(set_event_route(EventKind::MenuAction, route));
        ASSERT_TRUE(set_event_route(EventKind::SystemBack, route));
        EXPECT_EQ(event_route(EventKind::MenuAction), EventRoute(route));
        post_event(WINDOW_ROOT_KEY, NativeEvent::menu_action(3));
        post_event(WINDOW_ROOT_KEY, NativeEvent { EventKind::SystemBack, payload::Byte { 0 } });
        post_event(button.key(),
            NativeEvent { EventKind::SystemBack, payload::Byte { 1 } }); // to a node: its handlers
        set_event_route(EventKind::MenuAction, menu_route);
        set_event_route(EventKind::SystemBack, back_route);
        g_routed = nullptr;
        EXPECT_EQ(routed, (std::vector<std::string> { "44@window", "33@window" }));
        EXPECT_EQ(log, std::vector<std::string> { "button:33" });
    }

}
}

namespace zub::core::testing {
namespace {

    std::vector<std::string>* g_steps_log = nullptr;

    TEST_F(PumpTest, OtherModulesStepsRunAtEachPassAndAfterTheDrain)
    {
        std::vector<std::string> log;
        g_steps_log = &log;
        set_pump_step(PumpStep::ReleasePendingImages, [] { g_steps_log->push_back("images"); });
        set_pump_step(PumpStep::PublishRoute, [] { g_steps_log->push_back("route"); });
        set_pump_step(PumpStep::SyncBackCapture, [] { g_steps_log->push_back("back"); });
        set_pump_step(PumpStep::DriverFlush, [] { g_steps_log->push_back("driver"); });
        with_tree_call(&NativeTree::add_event_handler, tree->root(), recorder(log, "root"));
        post_event(tree->root().key(), NativeEvent::tap());
        for (PumpStep s : { PumpStep::ReleasePendingImages, PumpStep::PublishRoute, PumpStep::SyncBackCapture,
                 PumpStep::DriverFlush })
            set_pump_step(s, nullptr);
        g_steps_log = nullptr;
        EXPECT_EQ(log, (std::vector<std::string> { "images", "route", "root:0", "route", "back", "driver" }));
    }

}
}

namespace zub::core::testing {
namespace {

    TEST_F(PumpTest, WrapperChainStopsAtWidgetsBranchesAndSixteenEntries)
    {
        // A chain of 20 view-less single-child containers above a leaf.
        NodeId top = make("zub.layout", false);
        tree->append_child(tree->root(), top);
        std::vector<NodeId> chain { top };
        for (int i = 0; i < 19; ++i) {
            chain.push_back(make("zub.layout", false));
            tree->append_child(chain[chain.size() - 2], chain.back());
        }
        NodeId leaf = make("zub.text_field", true);
        tree->append_child(chain.back(), leaf);
        auto wrappers = tree->wrapper_chain(leaf);
        ASSERT_EQ(wrappers.size(), 16u);
        EXPECT_EQ(wrappers.front(), chain.back()); // nearest first
        EXPECT_EQ(wrappers.back(), chain[chain.size() - 16]);

        NodeId box = make("zub.container", true), group = make("zub.layout", false),
               field = make("zub.text_field", true);
        tree->append_child(tree->root(), box);
        tree->append_child(box, group);
        tree->append_child(group, field);
        EXPECT_EQ(tree->wrapper_chain(field), std::vector<NodeId> { group }); // the native box stops it
        tree->append_child(group, make("zub.label", true));
        EXPECT_TRUE(tree->wrapper_chain(field).empty()); // two children: not a wrapper
        EXPECT_TRUE(tree->wrapper_chain(NodeId { 999, 1 }).empty());
    }

    TEST_F(PumpTest, FocusAndKeyEventsAlsoReachTheWrappersNearestFirst)
    {
        NodeId outer = make("zub.layout", false), inner = make("zub.layout", false),
               field = make("zub.text_field", true);
        tree->append_child(tree->root(), outer);
        tree->append_child(outer, inner);
        tree->append_child(inner, field);
        std::vector<std::string> log;
        with_tree_call(&NativeTree::add_event_handler, outer, recorder(log, "outer"));
        with_tree_call(&NativeTree::add_event_handler, inner, recorder(log, "inner"));
        with_tree_call(&NativeTree::add_event_handler, field, recorder(log, "field"));
        post_event(field.key(), NativeEvent::focus(true));
        post_event(field.key(), NativeEvent { EventKind::Key, payload::Key { "a", 'a', 0, 0 } });
        post_event(field.key(), NativeEvent::text_changed("a"));
        EXPECT_EQ(log,
            (std::vector<std::string> {
                "field:11", "inner:11", "outer:11", "field:35", "inner:35", "outer:35", "field:1" }));
    }

}
}

namespace zub::core::testing {
namespace {

    TEST(EventQueue, EventsPostedBeforeATreeIsInstalledWaitForTheFirstPump)
    {
        install_tree(nullptr);
        core_state().event_queue.borrow_mut()->clear();
        post_event(WINDOW_ROOT_KEY, NativeEvent::submitted());
        EXPECT_EQ(core_state().event_queue.borrow()->size(), 1u);
        auto made = make_headless_tree(10, 10);
        NodeId root = made->root();
        install_tree(std::move(made));
        std::vector<std::string> log;
        with_tree_call(&NativeTree::add_event_handler, root, recorder(log, "root"));
        EXPECT_EQ(log, std::vector<std::string> {}); // nothing dirty: no pump yet
        pump_events();
        EXPECT_EQ(log, std::vector<std::string> { "root:2" });
        install_tree(nullptr);
    }

}
}
