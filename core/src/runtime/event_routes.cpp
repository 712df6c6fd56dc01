#include <zub/core/dialogs/present.hpp>
#include <zub/core/images/image_requests.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/windows/lifecycle.hpp>

namespace zub::core {

namespace {

    void route_system_back(uint64_t, NativeEvent) { system_back(); }

    void route_presentation_answer(uint64_t, NativeEvent event)
    {
        if (const auto* answer = event.as<payload::PresentationAnswer>())
            deliver_answer(answer->presentation, answer_from_event(*answer));
    }

    // A backend posts an image job's result to the window root; the request id finds its waiter.
    template <class R, bool (*done)(uint64_t, R)> void route_completion(uint64_t, NativeEvent event)
    {
        const auto* completion = event.as<payload::Completion>();
        if (!completion || !completion->result)
            return;
        done(completion->request, std::move(*std::static_pointer_cast<R>(completion->result)));
    }

    void route_menu_action(uint64_t, NativeEvent event)
    {
        if (const auto* id = event.as<payload::Unsigned>())
            dispatch_menu_action(id->value);
    }

    void route_toolbar_action(uint64_t, NativeEvent event)
    {
        if (const auto* action = event.as<payload::Toolbar>())
            deliver_toolbar_action(*action);
    }

    // The toolkit's shutdown posts WillTerminate: it reaches the transition even without hooks.
    void route_lifecycle(uint64_t, NativeEvent event)
    {
        if (std::optional<LifecyclePhase> phase = lifecycle_phase_from_value(event.byte()))
            lifecycle_transition(*phase);
    }

}

void connect_event_routes()
{
    set_event_route(EventKind::SystemBack, &route_system_back);
    set_event_route(EventKind::PresentationAnswer, &route_presentation_answer);
    set_event_route(EventKind::ImageDecoded, &route_completion<DecodeResult, &image_load_done>);
    set_event_route(EventKind::ImageEncoded, &route_completion<EncodeResult, &encode_done>);
    set_event_route(EventKind::ImageRendered, &route_completion<RenderResult, &render_done>);
    set_event_route(EventKind::PdfExported, &route_completion<PdfResult, &pdf_done>);
    set_event_route(EventKind::MenuAction, &route_menu_action);
    set_event_route(EventKind::ToolbarAction, &route_toolbar_action);
    set_event_route(EventKind::Lifecycle, &route_lifecycle);

    set_pump_step(PumpStep::ReleasePendingImages, &release_pending_images);
    set_pump_step(PumpStep::PublishRoute, &publish_current_route);
    set_pump_step(PumpStep::SyncBackCapture, &sync_back_capture);
}

}
