#include <zub/core/windows/windows.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

#include "runtime/thread_record.hpp"
#include "windows_state.hpp"
#include <zub/core/environment/ambient.hpp>
#include <zub/core/environment/size_class.hpp>
#include <zub/core/environment/status.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/motion/frame_clock.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/core/tree/tree_queries.hpp>
#include <zub/core/windows/lifecycle.hpp>
#include <zub/core/windows/window_frames.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::core {

using detail::WindowRecord;
using detail::WindowsState;
using zub::reactive::ScopeKey;
using zub::reactive::Signal;

namespace detail {

    WindowsState& windows_state() { return ThreadRecord<WindowsState>::require(); }

    bool no_node(NodeId id) { return id.is_null() || (id.index == 0 && id.version == 0); }

    bool is_open(const WindowRecord& record)
    {
        switch (record.role) {
        case WindowRole::Native:
            return !record.closing;
        case WindowRole::Cover:
            return !*record.dismissing;
        case WindowRole::Hosted:
            return true;
        }
        return false;
    }

    void bump_revision()
    {
        Signal<uint64_t> revision = WindowRegistry::revision();
        revision.update([](uint64_t& value) { ++value; });
    }

}

namespace {

    using detail::no_node;
    using detail::windows_state;

    std::optional<std::filesystem::path> g_frames_folder;

    // The root of the first open cover in registration order: the sheet the user sees over the
    // main window. It answers nothing while the thread's registry is gone or being rewritten.
    std::optional<NodeId> shown_cover_root()
    {
        WindowsState* windows = detail::ThreadRecord<WindowsState>::get();
        if (!windows || windows->records.is_mutably_borrowed())
            return std::nullopt;
        auto records = windows->records.borrow();
        for (const WindowRecord& record : *records)
            if (record.role == WindowRole::Cover && detail::is_open(record))
                return record.root;
        return std::nullopt;
    }

    // One per window: pushes a changed state to the native window unless the toolkit reported it.
    void window_state_effect(NodeId root, Signal<WindowState> state, std::shared_ptr<WindowState> mirror,
        std::shared_ptr<WindowState> last_applied)
    {
        WindowState value = state.get();
        if (value == *last_applied)
            return;
        zub::reactive::untrack([&] {
            bool native = WindowRegistry::role_of(root) == WindowRole::Native;
            if (value != *mirror && native)
                with_tree(
                    [&](NativeTree& tree) { tree.set_window_state(root, WindowCommand::set_state(value)); });
        });
        *last_applied = value;
    }

    class WindowEventHandler final : public NodeHandler {
    public:
        explicit WindowEventHandler(NodeId root)
            : m_root(root)
        {
        }
        void call(const NativeEvent& event) override
        {
            switch (event.kind) {
            case EventKind::WindowResized:
                if (const auto* size = event.as<payload::Point>()) {
                    with_tree([&](NativeTree& tree) { tree.set_content_size(m_root, size->x, size->y); });
                    SizeClasses classes = size_classes_for_size(size->x, size->y);
                    ambient_size_class(m_root, classes.width, classes.height);
                }
                break;
            case EventKind::CloseRequested: {
                // The removal runs after the pump pass that delivered the request.
                NodeId root = m_root;
                zub::reactive::post_to_main([root] { WindowRegistry::remove(root); });
                break;
            }
            case EventKind::WindowActive: {
                bool active = event.byte() != 0;
                {
                    auto records = windows_state().records.borrow_mut();
                    for (WindowRecord& record : *records) {
                        if (record.root == m_root)
                            record.active = active;
                        else if (active)
                            record.active = false;
                    }
                }
                detail::bump_revision();
                break;
            }
            case EventKind::WindowState: {
                auto state = WindowState(event.byte());
                std::optional<Signal<WindowState>> signal;
                {
                    auto records = windows_state().records.borrow();
                    for (const WindowRecord& record : *records) {
                        if (record.root == m_root) {
                            *record.state_mirror = state;
                            signal = record.state;
                        }
                    }
                }
                if (signal)
                    signal->set_if_changed(state);
                break;
            }
            default:
                break;
            }
        }

    private:
        NodeId m_root;
    };

    WindowFrame frame_record(const Rect& native, const std::optional<Rect>& node_frame, bool maximized)
    {
        WindowFrame frame;
        frame.x = native.x;
        frame.y = native.y;
        frame.width = node_frame ? node_frame->width : native.width;
        frame.height = node_frame ? node_frame->height : native.height;
        frame.maximized = maximized;
        return frame;
    }

    // The per-window frame-saving rule, shared by removal and the save at exit.
    void save_frame_of(NodeId root, const std::string& key, WindowState state)
    {
        if (state == WindowState::Minimized || state == WindowState::Fullscreen)
            return;
        std::optional<Rect> native = with_tree([&](NativeTree& tree) { return tree.window_frame(root); });
        if (!native)
            return;
        std::optional<Rect> node_frame = with_tree_call(&NativeTree::frame, root);
        save_window_frame(
            g_frames_folder, key, frame_record(*native, node_frame, state == WindowState::Maximized));
    }

    void end_application()
    {
        lifecycle_transition(LifecyclePhase::WillTerminate);
        with_tree([](NativeTree& tree) { tree.quit(); });
    }

}

NodeHandlerRef detail::make_window_event_handler(NodeId root)
{
    return std::make_shared<WindowEventHandler>(root);
}

void detail::measure_window(NodeId root)
{
    std::optional<Size> size = with_tree([&](NativeTree& tree) { return tree.content_size(root); });
    if (!size)
        return;
    SizeClasses classes = size_classes_for_size(size->width, size->height);
    ambient_size_class(root, classes.width, classes.height);
}

const std::optional<std::filesystem::path>& detail::window_frames_folder() { return g_frames_folder; }

void set_window_frames_folder(std::optional<std::filesystem::path> folder)
{
    g_frames_folder = std::move(folder);
}

void WindowRegistry::register_window(
    NodeId root, std::optional<std::string> key, uint8_t style, ScopeKey scope, WindowRole role)
{
    WindowsState& windows = windows_state();
    {
        auto records = windows.records.borrow_mut();
        for (WindowRecord& record : *records)
            record.active = false;
    }
    // Element-id lookups prefer the shown sheet once the thread has windows.
    set_shown_presentation_lookup(shown_cover_root);
    WindowRecord record;
    record.key = std::move(key);
    record.role = role;
    record.root = root;
    record.scope = scope;
    record.state_mirror = std::make_shared<WindowState>(WindowState::Normal);
    record.dismissing = std::make_shared<bool>(false);
    record.active = true;
    record.auxiliary = style != 0;
    record.style = style;
    {
        zub::reactive::OwnerGuard owner(scope);
        record.state = Signal<WindowState>::create(WindowState::Normal);
        auto last_applied = std::make_shared<WindowState>(WindowState::Normal);
        zub::reactive::Effect::create_in_phase(
            [root, state = record.state, mirror = record.state_mirror, last_applied] {
                window_state_effect(root, state, mirror, last_applied);
            },
            0);
    }
    windows.records.borrow_mut()->push_back(std::move(record));
    detail::bump_revision();
}

void WindowRegistry::register_main_window(NodeId root, ScopeKey scope)
{
    register_window(root, std::nullopt, 0, scope, WindowRole::Native);
    with_tree_call(&NativeTree::add_event_handler, root, detail::make_window_event_handler(root));
    windows_state().main_window_root = root;
    detail::measure_window(root);
    std::optional<WindowConfig> config = launch_config();
    if (config && config->frame_key)
        restore_frame(root, *config->frame_key);
}

void WindowRegistry::set_frame_key(NodeId root, std::string key)
{
    auto records = windows_state().records.borrow_mut();
    for (WindowRecord& record : *records)
        if (record.root == root) {
            record.frame_key = std::move(key);
            return;
        }
}

Signal<WindowState> WindowRegistry::window_state(NodeId root)
{
    {
        auto records = windows_state().records.borrow();
        for (const WindowRecord& record : *records)
            if (record.root == root)
                return record.state;
    }
    return Signal<WindowState>::create(WindowState::Normal);
}

void WindowRegistry::set_window_state(NodeId root, WindowState state) { window_state(root).set(state); }

Signal<uint64_t> WindowRegistry::revision()
{
    WindowsState& windows = windows_state();
    if (!windows.revision)
        windows.revision = Signal<uint64_t>::create_in(0, zub::reactive::root_scope());
    return *windows.revision;
}

std::optional<NodeId> WindowRegistry::find_by_key(std::string_view key)
{
    auto records = windows_state().records.borrow();
    for (const WindowRecord& record : *records) {
        if (record.role == WindowRole::Native && record.closing)
            continue;
        if (record.key && *record.key == key)
            return record.root;
    }
    return std::nullopt;
}

std::optional<NodeId> WindowRegistry::root_for_key(std::string_view key)
{
    std::optional<WindowRole> role;
    std::optional<NodeId> root;
    {
        auto records = windows_state().records.borrow();
        for (const WindowRecord& record : *records) {
            if (record.role == WindowRole::Native && record.closing)
                continue;
            if (record.key && *record.key == key) {
                role = record.role;
                root = record.root;
                break;
            }
        }
    }
    if (role == WindowRole::Cover)
        return current_root();
    return root;
}

std::optional<NodeId> WindowRegistry::main_root()
{
    WindowsState& windows = windows_state();
    NodeId main = windows.main_window_root;
    if (no_node(main))
        return std::nullopt;
    auto records = windows.records.borrow();
    for (const WindowRecord& record : *records)
        if (record.root == main)
            return main;
    return std::nullopt;
}

std::optional<NodeId> WindowRegistry::active_root()
{
    auto records = windows_state().records.borrow();
    for (const WindowRecord& record : *records)
        if (record.active && detail::is_open(record))
            return record.root;
    return std::nullopt;
}

NodeId WindowRegistry::active_or_current_root()
{
    if (std::optional<NodeId> active = active_root())
        return *active;
    return with_tree([](NativeTree& tree) { return tree.root(); });
}

std::optional<NodeId> WindowRegistry::current()
{
    NodeId building = current_window();
    std::optional<NodeId> candidate;
    if (!no_node(building))
        candidate = building;
    else if (tree_installed())
        candidate = current_root();
    if (candidate) {
        auto records = windows_state().records.borrow();
        for (const WindowRecord& record : *records)
            if (record.root == *candidate)
                return candidate;
    }
    if (std::optional<NodeId> active = active_root())
        return active;
    return main_root();
}

std::vector<ScopeKey> WindowRegistry::window_scopes()
{
    WindowsState& windows = windows_state();
    auto records = windows.records.borrow();
    const WindowRecord* main = nullptr;
    if (!no_node(windows.main_window_root))
        for (const WindowRecord& record : *records)
            if (record.root == windows.main_window_root)
                main = &record;
    for (const WindowRecord& record : *records) {
        if (!record.active || !detail::is_open(record))
            continue;
        std::vector<ScopeKey> scopes { record.scope };
        if (record.role == WindowRole::Cover && main && main->scope != record.scope)
            scopes.push_back(main->scope);
        return scopes;
    }
    if (main)
        return { main->scope };
    return {};
}

std::vector<NodeId> WindowRegistry::all_roots()
{
    std::vector<NodeId> roots;
    auto records = windows_state().records.borrow();
    for (const WindowRecord& record : *records)
        roots.push_back(record.root);
    return roots;
}

std::optional<WindowRole> WindowRegistry::role_of(NodeId root)
{
    auto records = windows_state().records.borrow();
    for (const WindowRecord& record : *records)
        if (record.root == root)
            return record.role;
    return std::nullopt;
}

std::optional<CoverProps> WindowRegistry::cover_props(NodeId root)
{
    auto records = windows_state().records.borrow();
    for (const WindowRecord& record : *records)
        if (record.root == root && record.role == WindowRole::Cover)
            return record.cover_props;
    return std::nullopt;
}

bool WindowRegistry::is_active(NodeId root)
{
    auto records = windows_state().records.borrow();
    for (const WindowRecord& record : *records)
        if (record.root == root)
            return record.active;
    return false;
}

void WindowRegistry::close(NodeId root)
{
    enum class Action { None, CloseNatively, Remove, Dismiss } action = Action::None;
    {
        auto records = windows_state().records.borrow_mut();
        for (WindowRecord& record : *records) {
            if (record.root != root)
                continue;
            switch (record.role) {
            case WindowRole::Native:
                if (!record.closing) {
                    record.closing = true;
                    action = Action::CloseNatively;
                }
                break;
            case WindowRole::Hosted:
                action = Action::Remove;
                break;
            case WindowRole::Cover:
                if (!*record.dismissing) {
                    *record.dismissing = true;
                    action = Action::Dismiss;
                }
                break;
            }
            break;
        }
    }
    detail::bump_revision();
    switch (action) {
    case Action::CloseNatively:
        with_tree([&](NativeTree& tree) { tree.close_window(root); });
        break;
    case Action::Remove:
        remove(root);
        break;
    case Action::Dismiss:
        detail::set_cover_hidden(root, true);
        break;
    case Action::None:
        break;
    }
}

void WindowRegistry::focus(NodeId root)
{
    {
        auto records = windows_state().records.borrow_mut();
        auto found = std::find_if(
            records->begin(), records->end(), [&](const WindowRecord& r) { return r.root == root; });
        if (found == records->end() || found->role != WindowRole::Native || found->closing)
            return;
        for (WindowRecord& record : *records)
            record.active = record.root == root;
    }
    detail::bump_revision();
    with_tree([&](NativeTree& tree) { tree.present_window(root); });
}

void WindowRegistry::remove(NodeId root)
{
    WindowsState& windows = windows_state();
    std::optional<WindowRecord> taken;
    {
        auto records = windows.records.borrow_mut();
        auto found = std::find_if(
            records->begin(), records->end(), [&](const WindowRecord& r) { return r.root == root; });
        if (found == records->end())
            return;
        taken = std::move(*found);
        records->erase(found);
    }
    WindowRecord& record = *taken;
    detail::bump_revision();
    if (record.frame_key && record.role == WindowRole::Native) {
        WindowState state = record.state.try_get_untracked().value_or(WindowState::Normal);
        save_frame_of(root, *record.frame_key, state);
    }
    // Frame callbacks and bar items of a closed window would otherwise keep running and answering.
    remove_window_frames(root);
    forget_window_toolbars(root);
    zub::reactive::Scope::dispose(record.scope);
    forget_window_ambient(root);
    if (record.role == WindowRole::Cover) {
        with_tree([&](NativeTree& tree) {
            tree.remove_root(root);
            tree.remove_node(root);
        });
    } else {
        while (std::optional<NodeId> child = with_tree_call(&NativeTree::first_child, root))
            with_tree_call(&NativeTree::remove_node, *child);
        with_tree_call(&NativeTree::remove_subtree, root);
    }
    with_tree_request_layout();

    if (record.auxiliary || windows.quitting)
        return;
    {
        auto records = windows.records.borrow();
        if (std::any_of(records->begin(), records->end(), [](const WindowRecord& r) { return !r.auxiliary; }))
            return;
    }
    if (keeps_running())
        return;
    for (NodeId remaining : WindowRegistry::all_roots())
        remove(remaining);
    end_application();
}

void quit_application()
{
    WindowsState& windows = windows_state();
    for (NodeId root : WindowRegistry::all_roots()) {
        windows.quitting = true;
        struct Clear {
            WindowsState& windows;
            ~Clear() { windows.quitting = false; }
        } clear { windows };
        WindowRegistry::remove(root);
    }
    end_application();
}

void set_launch_config(WindowConfig config)
{
    *windows_state().launch_config.borrow_mut() = std::move(config);
}

std::optional<WindowConfig> launch_config() { return *windows_state().launch_config.borrow(); }

void save_window_frames_at_exit()
{
    WindowsState* windows = detail::ThreadRecord<WindowsState>::get();
    if (!windows)
        return;
    std::vector<std::pair<NodeId, std::string>> keyed;
    {
        auto records = windows->records.borrow();
        for (const WindowRecord& record : *records)
            if (record.role == WindowRole::Native && record.frame_key)
                keyed.emplace_back(record.root, *record.frame_key);
    }
    for (const auto& [root, key] : keyed) {
        std::optional<Signal<WindowState>> state;
        {
            auto records = windows->records.borrow();
            for (const WindowRecord& record : *records)
                if (record.root == root)
                    state = record.state;
        }
        WindowState value
            = state ? state->try_get_untracked().value_or(WindowState::Normal) : WindowState::Normal;
        save_frame_of(root, key, value);
    }
}

std::vector<Monitor> monitors_or_fallback()
{
    std::vector<Monitor> monitors = with_tree([](NativeTree& tree) { return tree.monitors(); });
    if (!monitors.empty())
        return monitors;
    Size size = with_tree_root_size().value_or(Size { 0.0, 0.0 });
    Monitor fallback;
    fallback.id = "0";
    fallback.geometry = Rect { 0.0, 0.0, size.width, size.height };
    fallback.work_area = fallback.geometry;
    fallback.scale_factor = 1.0;
    fallback.primary = true;
    return { fallback };
}

bool frame_visible_on(const Rect& frame, const std::vector<Monitor>& monitors)
{
    // fmin/fmax take the other side's value when one side is NaN.
    for (const Monitor& monitor : monitors) {
        const Rect& m = monitor.geometry;
        double overlap_width = std::fmin(frame.x + frame.width, m.x + m.width) - std::fmax(frame.x, m.x);
        double overlap_height = std::fmin(frame.y + frame.height, m.y + m.height) - std::fmax(frame.y, m.y);
        if (overlap_width >= 64.0 && overlap_height >= 32.0)
            return true;
    }
    return false;
}

std::vector<ScopeKey> tracked_window_scopes()
{
    WindowRegistry::revision().get();
    return WindowRegistry::window_scopes();
}

}
