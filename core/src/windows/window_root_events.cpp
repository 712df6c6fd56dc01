#include <zub/core/windows/window_root_events.hpp>

#include <optional>
#include <utility>

#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>

namespace zub::core {

namespace {

    // Trivially destructible, so the drain hook can still read it while the thread's values go.
    thread_local bool t_root_events_gone = false;

    struct RootEvents {
        ~RootEvents() { t_root_events_gone = true; }
        RootByteListener listener_a;
        RootByteListener listener_b;
        bool publisher_added { false };
        // What the publisher handed to the tree last; none before the first publication.
        BorrowCell<std::optional<std::string>> published;
    };

    RootEvents& root_events()
    {
        thread_local RootEvents state;
        return state;
    }

    // The listener is copied out first, so it may replace itself while it runs.
    void notify(RootByteListener RootEvents::*which, uint8_t value)
    {
        RootByteListener listener = root_events().*which;
        if (listener)
            listener(value);
    }

    class RootEventHandler final : public NodeHandler {
    public:
        void call(const NativeEvent& event) override
        {
            switch (event.kind) {
            case EventKind::RootNotificationA:
                notify_root_listener_a(event.byte());
                break;
            case EventKind::RootNotificationB:
                notify_root_listener_b(event.byte());
                break;
            case EventKind::HostRoute:
                if (const auto* route = event.as<payload::Text>())
                    request_route(route->text);
                break;
            default:
                break;
            }
        }
    };

    void publish(const std::string& text)
    {
        with_tree([&](NativeTree& tree) { tree.publish_nav_state(text); });
    }

    void publish_if_changed()
    {
        if (t_root_events_gone || !tree_installed())
            return;
        std::string text = current_nav_state();
        {
            auto published = root_events().published.borrow_mut();
            if (*published && **published == text)
                return;
            *published = text;
        }
        publish(text);
    }

}

void set_root_listener_a(RootByteListener listener) { root_events().listener_a = std::move(listener); }
void set_root_listener_b(RootByteListener listener) { root_events().listener_b = std::move(listener); }
void notify_root_listener_a(uint8_t value) { notify(&RootEvents::listener_a, value); }
void notify_root_listener_b(uint8_t value) { notify(&RootEvents::listener_b, value); }

NodeHandlerRef make_root_event_handler() { return std::make_shared<RootEventHandler>(); }

std::string current_nav_state() { return current_route().value_or(std::string {}); }

void start_nav_state_publishing()
{
    std::string text = current_nav_state();
    publish(text);
    *root_events().published.borrow_mut() = std::move(text);
    RootEvents& state = root_events();
    if (!state.publisher_added) {
        state.publisher_added = true;
        zub::reactive::add_turn_end_hook(&publish_if_changed);
    }
}

void NativeTree::publish_nav_state(std::string_view text) { m_toolkit->publish_nav_state(text); }

}
