#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

#include <zub/gtk/input/gestures.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::core::GestureKind;

    TEST(Contacts, IdsPhasesAndWhatIsReported)
    {
        const int a = 0, b = 0, c = 0; // three touch sequences, told apart by address
        const void* A = &a;
        const void* B = &b;
        const void* C = &c;
        struct Step {
            const char* name;
            const void* device;
            ContactPhase phase;
            // (id, phase) of the report, or none when nothing is reported
            std::optional<std::vector<std::pair<uint64_t, ContactPhase>>> report;
        };
        using P = ContactPhase;
        using R = std::vector<std::pair<uint64_t, ContactPhase>>;
        const Step steps[] = {
            { "first finger down", A, P::Began, R { { 0, P::Began } } },
            { "second finger down", B, P::Began, R { { 0, P::Stationary }, { 1, P::Began } } },
            { "a second begin for a known finger", B, P::Began, std::nullopt },
            { "first finger lifted", A, P::Ended, R { { 0, P::Ended }, { 1, P::Stationary } } },
            { "a move of a lifted finger", A, P::Moved, std::nullopt },
            { "a move of a finger never seen", C, P::Moved, std::nullopt },
            { "a third finger takes id 0 again", C, P::Began, R { { 0, P::Began }, { 1, P::Stationary } } },
            { "the second finger moves", B, P::Moved, R { { 0, P::Stationary }, { 1, P::Moved } } },
            { "the second finger is cancelled", B, P::Cancelled,
                R { { 0, P::Stationary }, { 1, P::Cancelled } } },
            { "the third finger lifted", C, P::Ended, R { { 0, P::Ended } } },
            { "the mouse goes down", nullptr, P::Began, R { { 0, P::Began } } },
            { "the mouse moves", nullptr, P::Moved, R { { 0, P::Moved } } },
            { "the mouse comes up", nullptr, P::Ended, R { { 0, P::Ended } } },
            { "the mouse moves with no button down", nullptr, P::Moved, std::nullopt },
        };
        std::vector<Contact> contacts;
        for (const Step& step : steps) {
            Contact change;
            change.device = step.device;
            change.phase = step.phase;
            change.x = 3;
            std::optional<std::vector<Contact>> report = update_contacts(contacts, change);
            ASSERT_EQ(report.has_value(), step.report.has_value()) << step.name;
            if (!report)
                continue;
            R seen;
            for (const Contact& contact : *report)
                seen.emplace_back(contact.id, contact.phase);
            EXPECT_EQ(seen, *step.report) << step.name;
        }
        EXPECT_TRUE(contacts.empty());
    }

    class GestureTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            log = record_events();
            surface = append(*zub::core::current_root(), "zub.container", zub::spec::ContainerProps {});
        }
        void enable(NodeId node, GestureKind kind)
        {
            zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.enable_gesture(node, kind); });
        }
        std::shared_ptr<EventLog> log;
        NodeId surface {};
    };

    TEST_F(GestureTest, ATapOnlyWidgetReportsEveryClickAtOnce)
    {
        enable(surface, GestureKind::Tap);
        GtkWidget* widget = widget_for(surface);
        EXPECT_TRUE(gtk_widget_get_can_target(widget)) << "a gesture makes the container a pointer target";
        std::vector<GtkEventController*> clicks = controllers_on(widget, GTK_TYPE_GESTURE_CLICK);
        ASSERT_EQ(clicks.size(), 1u);
        g_signal_emit_by_name(clicks[0], "pressed", 1, 4.0, 5.0);
        g_signal_emit_by_name(clicks[0], "released", 1, 4.0, 5.0);
        g_signal_emit_by_name(clicks[0], "pressed", 2, 4.0, 5.0);
        g_signal_emit_by_name(clicks[0], "released", 2, 4.0, 5.0);
        ASSERT_EQ(log->kinds(), (std::vector<EventKind> { EventKind::TapAt, EventKind::TapAt }));
        EXPECT_EQ(log->events[0].first, surface.key());
        EXPECT_EQ(
            *log->events[0].second.as<zub::core::payload::Point>(), (zub::core::payload::Point { 4.0, 5.0 }));
    }

    TEST_F(GestureTest, WithADoubleTapASingleTapWaitsAndASecondClickMakesOnlyTheDoubleTap)
    {
        GtkSettings* settings = gtk_settings_get_default();
        int saved = 0;
        g_object_get(settings, "gtk-double-click-time", &saved, nullptr);
        g_object_set(settings, "gtk-double-click-time", 30, nullptr);
        enable(surface, GestureKind::Tap);
        enable(surface, GestureKind::DoubleTap);
        GtkWidget* widget = widget_for(surface);
        std::vector<GtkEventController*> clicks = controllers_on(widget, GTK_TYPE_GESTURE_CLICK);
        ASSERT_EQ(clicks.size(), 1u) << "tap and double tap share one click gesture";

        g_signal_emit_by_name(clicks[0], "pressed", 1, 1.0, 1.0);
        g_signal_emit_by_name(clicks[0], "released", 1, 1.0, 1.0);
        g_signal_emit_by_name(clicks[0], "pressed", 2, 1.0, 1.0);
        g_signal_emit_by_name(clicks[0], "released", 2, 1.0, 1.0);
        EXPECT_EQ(log->kinds(), (std::vector<EventKind> { EventKind::DoubleTap }));

        log->events.clear();
        g_signal_emit_by_name(clicks[0], "pressed", 1, 7.0, 8.0);
        g_signal_emit_by_name(clicks[0], "released", 1, 7.0, 8.0);
        EXPECT_TRUE(log->events.empty()) << "held back for the double-click time";
        run_until([&] { return !log->events.empty(); }, std::chrono::seconds(2));
        ASSERT_EQ(log->kinds(), (std::vector<EventKind> { EventKind::TapAt }));
        EXPECT_EQ(
            *log->events[0].second.as<zub::core::payload::Point>(), (zub::core::payload::Point { 7.0, 8.0 }));

        // A new click delivers a held-back tap at once.
        log->events.clear();
        g_signal_emit_by_name(clicks[0], "pressed", 1, 2.0, 2.0);
        g_signal_emit_by_name(clicks[0], "released", 1, 2.0, 2.0);
        g_signal_emit_by_name(clicks[0], "pressed", 1, 3.0, 3.0);
        EXPECT_EQ(log->kinds(), (std::vector<EventKind> { EventKind::TapAt }));
        g_object_set(settings, "gtk-double-click-time", saved, nullptr);
    }

    TEST_F(GestureTest, AKindIsWiredOnceAndKeepsItsFirstNode)
    {
        enable(surface, GestureKind::Press);
        enable(surface, GestureKind::Touches);
        enable(surface, GestureKind::Press);
        GtkWidget* widget = widget_for(surface);
        EXPECT_EQ(controllers_on(widget, GTK_TYPE_GESTURE_DRAG).size(), 1u)
            << "press and touches share one drag gesture";
        EXPECT_FALSE(register_gesture_kind(widget, 99, GestureKind::Press));
        std::vector<GtkEventController*> drags = controllers_on(widget, GTK_TYPE_GESTURE_DRAG);
        g_signal_emit_by_name(drags[0], "drag-begin", 2.0, 3.0);
        ASSERT_EQ(log->events.size(), 1u);
        EXPECT_EQ(log->events[0].first, surface.key()) << "not node 99";
        EXPECT_EQ(log->events[0].second, zub::core::NativeEvent::press(2.0, 3.0, true));
    }

    TEST_F(GestureTest, AVerticalScrollIsLeftToThePageAndAHorizontalOneIsAPan)
    {
        enable(surface, GestureKind::Pan);
        std::vector<GtkEventController*> scrolls
            = controllers_on(widget_for(surface), GTK_TYPE_EVENT_CONTROLLER_SCROLL);
        ASSERT_EQ(scrolls.size(), 1u);
        EXPECT_EQ(gtk_event_controller_get_propagation_phase(scrolls[0]), GTK_PHASE_CAPTURE);
        gboolean consumed = TRUE;
        g_signal_emit_by_name(scrolls[0], "scroll", 1.0, 4.0, &consumed);
        EXPECT_FALSE(consumed);
        EXPECT_TRUE(log->events.empty());
        g_signal_emit_by_name(scrolls[0], "scroll", -5.0, 1.0, &consumed);
        EXPECT_TRUE(consumed);
        ASSERT_EQ(log->events.size(), 1u);
        const auto* scroll = log->events[0].second.as<zub::core::payload::Scroll>();
        ASSERT_TRUE(scroll);
        EXPECT_EQ(scroll->dx, -5.0);
        EXPECT_EQ(scroll->phase, 1);
    }

    // A drag bound to an axis is decided once it has moved three units: it goes on when it moved
    // along its axis at least as far as across, and is refused otherwise (no more moves reach the
    // node; its end still does, so the node's drag closes).
    TEST_F(GestureTest, ADragBoundToAnAxisIsRefusedWhenItFirstMovesAcrossIt)
    {
        using zub::core::DragAxis;
        struct Case {
            const char* name;
            std::optional<DragAxis> axis; // none: no axis was ever set
            std::vector<uint8_t> phases;
        };
        // The moves: (1, 1) is below the decision distance, (1, 5) mostly down, then (8, 5).
        const Case cases[] = {
            { "unbound", std::nullopt, { 0, 1, 1, 1, 2 } },
            { "vertical follows a downward move", DragAxis::Vertical, { 0, 1, 1, 1, 2 } },
            { "horizontal refuses a downward move", DragAxis::Horizontal, { 0, 1, 2 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NodeId node = append(*zub::core::current_root(), "zub.container", zub::spec::ContainerProps {});
            enable(node, GestureKind::Drag);
            if (c.axis)
                zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.set_drag_axis(node, *c.axis); });
            GtkWidget* widget = widget_for(node);
            std::vector<GtkEventController*> drags = controllers_on(widget, GTK_TYPE_GESTURE_DRAG);
            ASSERT_EQ(drags.size(), 1u);
            log->events.clear();
            // Twice: each drag is decided afresh.
            for (int round = 0; round < 2; ++round) {
                g_signal_emit_by_name(drags[0], "drag-begin", 10.0, 10.0);
                g_signal_emit_by_name(drags[0], "drag-update", 1.0, 1.0);
                g_signal_emit_by_name(drags[0], "drag-update", 1.0, 5.0);
                g_signal_emit_by_name(drags[0], "drag-update", 8.0, 5.0);
                g_signal_emit_by_name(drags[0], "drag-end", 8.0, 5.0);
                std::vector<uint8_t> phases;
                for (const auto& [key, event] : log->events)
                    phases.push_back(event.as<zub::core::payload::Drag>()->phase);
                EXPECT_EQ(phases, c.phases) << "round " << round;
                log->events.clear();
            }
        }
    }

    TEST(DragAxis, AlongTheAxisAtLeastAsFarAsAcross)
    {
        using zub::core::DragAxis;
        struct Case {
            DragAxis axis;
            double dx, dy;
            bool follows;
        } cases[] = {
            { DragAxis::Horizontal, 4, 3, true },
            { DragAxis::Horizontal, -3, 3, true },
            { DragAxis::Horizontal, 2, -3, false },
            { DragAxis::Vertical, 3, -4, true },
            { DragAxis::Vertical, -4, 3, false },
            { DragAxis::Free, 0, 9, true },
        };
        for (const Case& c : cases)
            EXPECT_EQ(drag_follows_axis(c.axis, c.dx, c.dy), c.follows)
                << int(c.axis) << " " << c.dx << "," << c.dy;
    }

    TEST_F(GestureTest, DragAndHoverReportTheirPhases)
    {
        enable(surface, GestureKind::Drag);
        enable(surface, GestureKind::Hover);
        GtkWidget* widget = widget_for(surface);
        std::vector<GtkEventController*> drags = controllers_on(widget, GTK_TYPE_GESTURE_DRAG);
        ASSERT_EQ(drags.size(), 1u);
        g_signal_emit_by_name(drags[0], "drag-begin", 10.0, 10.0);
        g_signal_emit_by_name(drags[0], "drag-update", 3.0, -2.0);
        g_signal_emit_by_name(drags[0], "drag-end", 5.0, -2.0);
        ASSERT_EQ(log->events.size(), 3u);
        std::vector<uint8_t> phases;
        for (const auto& [key, event] : log->events)
            phases.push_back(event.as<zub::core::payload::Drag>()->phase);
        EXPECT_EQ(phases, (std::vector<uint8_t> { 0, 1, 2 }));
        // The start point comes from the gesture itself, which saw no real press here.
        EXPECT_EQ(log->events[1].second.as<zub::core::payload::Drag>()->dx, 3.0);

        log->events.clear();
        std::vector<GtkEventController*> motions = controllers_on(widget, GTK_TYPE_EVENT_CONTROLLER_MOTION);
        ASSERT_EQ(motions.size(), 1u);
        g_signal_emit_by_name(motions[0], "enter", 1.0, 2.0);
        g_signal_emit_by_name(motions[0], "motion", 3.0, 4.0);
        g_signal_emit_by_name(motions[0], "leave");
        std::vector<zub::core::NativeEvent> expected = {
            zub::core::NativeEvent::hover(1.0, 2.0, 0), zub::core::NativeEvent::hover(3.0, 4.0, 1),
            zub::core::NativeEvent::hover(3.0, 4.0, 2), // a leave repeats the last point
        };
        ASSERT_EQ(log->events.size(), 3u);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(log->events[i].second, expected[i]) << i;
    }

}
}
