// Opening windows: natively when the toolkit can, otherwise as an emulated window (a cover inside
// the main window); reusing an open window of the same key; restoring remembered frames; the
// new-window feature and the About and Preferences registrations.

#include <zub/core/windows/windows.hpp>

#include <memory>

#include "windows_state.hpp"
#include <zub/core/environment/ambient.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/core/layout/layout.hpp>
#include <zub/core/layout/sheet_chrome.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/core/windows/window_frames.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::core {

using zub::reactive::ScopeKey;

namespace {

    using detail::windows_state;

    constexpr std::string_view WINDOWS = "zub_core::windows";

    struct CoverState {
        std::optional<Size> last_size;
        NodeId cover;
        std::shared_ptr<bool> dismissing;
    };

    // Places every child at the cover's last reported size; nothing before the first report.
    class CoverLayout final : public Layout {
    public:
        explicit CoverLayout(std::shared_ptr<CoverState> state)
            : m_state(std::move(state))
        {
        }
        Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override
        {
            return Size { 0.0, 0.0 };
        }
        void place(LayoutHost& host, const std::vector<NodeId>& children, const Rect&) override
        {
            if (!m_state->last_size)
                return;
            for (NodeId child : children)
                host.place_child(
                    child, Rect { 0.0, 0.0, m_state->last_size->width, m_state->last_size->height });
        }

    private:
        std::shared_ptr<CoverState> m_state;
    };

    class CoverEventHandler final : public NodeHandler {
    public:
        explicit CoverEventHandler(std::shared_ptr<CoverState> state)
            : m_state(std::move(state))
        {
        }
        void call(const NativeEvent& event) override
        {
            switch (event.kind) {
            case EventKind::Resized:
                if (const auto* size = event.as<payload::Point>()) {
                    Size reported { size->x, size->y };
                    if (m_state->last_size && m_state->last_size->width == reported.width
                        && m_state->last_size->height == reported.height)
                        return;
                    m_state->last_size = reported;
                    NodeId cover = m_state->cover;
                    with_tree([&](NativeTree& tree) {
                        tree.set_content_size(cover, reported.width, reported.height);
                        tree.flush_layout();
                    });
                }
                break;
            case EventKind::SystemBack:
                if (!*m_state->dismissing) {
                    *m_state->dismissing = true;
                    detail::bump_revision();
                    detail::set_cover_hidden(m_state->cover, true);
                }
                break;
            case EventKind::Dismissed:
                if (*m_state->dismissing) {
                    NodeId cover = m_state->cover;
                    zub::reactive::post_to_main([cover] { WindowRegistry::remove(cover); });
                }
                break;
            default:
                break;
            }
        }

    private:
        std::shared_ptr<CoverState> m_state;
    };

    NodeId open_cover(
        std::optional<std::string> key, uint8_t style, ScopeKey scope, const WindowContent& content)
    {
        auto state = std::make_shared<CoverState>();
        NodeId main = current_root().value_or(NodeId::null());
        CoverProps props;
        if (style != 0) {
            std::optional<SizeClasses> classes = peek_size_classes(main);
            if (classes && classes->width > WindowSizeClass::Compact) {
                props.presentation = 1;
                // Without a native sheet the cover draws its own background behind the content.
                Support sheet
                    = with_tree([](NativeTree& tree) { return tree.native_support(Cap::CoverSheet); });
                props.background = sheet == Support::Unsupported ? 1 : 0;
            }
        }
        NodeId cover;
        {
            PropsValue boxed = PropsValue::make(props);
            cover = create_node_with_layout(
                "zub.cover", boxed, std::make_shared<CoverLayout>(state), TextStyle {}, true);
        }
        finish_tree_call();
        with_tree([&](NativeTree& tree) {
            tree.append_child(main, cover);
            tree.add_root(cover, 0.0, 0.0);
        });
        state->cover = cover;
        state->dismissing = std::make_shared<bool>(false);
        WindowRegistry::register_window(cover, std::move(key), style, scope, WindowRole::Cover);
        {
            auto records = windows_state().records.borrow_mut();
            for (detail::WindowRecord& record : *records)
                if (record.root == cover) {
                    record.dismissing = state->dismissing;
                    record.cover_props = props;
                }
        }
        with_tree_call(&NativeTree::add_event_handler, cover, std::make_shared<CoverEventHandler>(state));
        {
            zub::reactive::OwnerGuard owner(scope);
            with_current_window(cover, [&] {
                if (!content)
                    return;
                if (props.background != 0)
                    build_sheet_chrome(cover, content, false);
                else
                    content(cover);
            });
        }
        with_tree([](NativeTree& tree) {
            tree.request_layout();
            tree.flush_layout();
        });
        detail::bump_revision();
        return cover;
    }

    void mount_in_scope(NodeId root, ScopeKey scope, const WindowContent& content)
    {
        zub::reactive::OwnerGuard owner(scope);
        WindowRegistry::mount(root, content);
    }

}

void detail::set_cover_hidden(NodeId cover, bool hidden)
{
    std::optional<CoverProps> props;
    {
        auto records = windows_state().records.borrow_mut();
        for (WindowRecord& record : *records)
            if (record.root == cover && record.role == WindowRole::Cover) {
                record.cover_props.hidden = hidden ? 1 : 0;
                props = record.cover_props;
            }
    }
    if (props)
        with_tree_update_node(cover, *props);
}

void WindowRegistry::mount(NodeId root, const WindowContent& content)
{
    detail::measure_window(root);
    with_current_window(root, [&] {
        if (content)
            content(root);
    });
}

NodeId WindowRegistry::open(WindowConfig config, WindowContent content)
{
    std::optional<std::string> key = std::move(config.window_key);
    uint8_t style = config.style;
    if (key) {
        if (std::optional<NodeId> open = find_by_key(*key)) {
            reopen_cover(*open);
            focus(*open);
            return *open;
        }
    }
    ScopeKey scope = zub::reactive::Scope::new_child_of(zub::reactive::root_scope());
    WindowDescription description;
    description.title = config.title;
    description.width = config.width;
    description.height = config.height;
    description.mode = style;
    description.chrome = config.chrome;
    std::optional<NodeId> opened = with_tree_call(&NativeTree::open_window, description, style != 0);
    if (!opened)
        return open_cover(std::move(key), style, scope, content);
    NodeId root = *opened;
    register_window(root, std::move(key), style, scope, WindowRole::Native);
    with_tree_call(&NativeTree::add_event_handler, root, detail::make_window_event_handler(root));
    if (config.frame_key)
        restore_frame(root, *config.frame_key);
    mount_in_scope(root, scope, content);
    with_tree_request_layout();
    if (config.fit_to_content) {
        double bottom = with_tree_first_child_bottom(root);
        if (bottom > 0.0 && bottom < config.height) {
            with_tree([&](NativeTree& tree) {
                tree.set_window_state(
                    root, WindowCommand::set_frame(std::nullopt, Size { config.width, bottom }));
                tree.set_content_size(root, config.width, bottom);
                tree.flush_layout();
            });
        }
    }
    detail::bump_revision();
    return root;
}

void WindowRegistry::reopen_cover(NodeId root)
{
    bool reopened = false;
    {
        auto records = windows_state().records.borrow_mut();
        for (detail::WindowRecord& record : *records)
            if (record.root == root && record.role == WindowRole::Cover && *record.dismissing) {
                *record.dismissing = false;
                reopened = true;
            }
    }
    if (reopened)
        detail::set_cover_hidden(root, false);
}

void WindowRegistry::restore_frame(NodeId root, std::string frame_key)
{
    set_frame_key(root, frame_key);
    std::optional<WindowFrame> frame = remembered_frame(detail::window_frames_folder(), frame_key);
    if (!frame)
        return;
    Rect rect { frame->x, frame->y, frame->width, frame->height };
    bool visible = frame_visible_on(rect, monitors_or_fallback());
    if (role_of(root) == WindowRole::Native) {
        std::optional<WindowOrigin> origin;
        if (visible)
            origin = WindowOrigin { frame->x, frame->y };
        with_tree([&](NativeTree& tree) {
            tree.set_window_state(
                root, WindowCommand::set_frame(origin, Size { frame->width, frame->height }));
        });
    }
    if (frame->maximized)
        set_window_state(root, WindowState::Maximized);
}

void register_new_window(std::function<WindowContent()> builder)
{
    auto previous = std::exchange(*windows_state().new_window_builder.borrow_mut(), std::move(builder));
    if (windows_state().new_window_action == 0)
        windows_state().new_window_action = register_menu_action([] { open_new_window(); });
    refresh_menu_bar();
}

NodeId open_new_window()
{
    std::function<WindowContent()> builder = *windows_state().new_window_builder.borrow();
    if (!builder)
        return NodeId::null();
    WindowConfig config;
    config.title.clear();
    if (std::optional<WindowConfig> launch = launch_config()) {
        config.title = launch->title;
        config.name = launch->name;
        config.version = launch->version;
    }
    Size size = with_tree_root_size().value_or(Size { 800.0, 600.0 });
    config.width = size.width;
    config.height = size.height;
    return WindowRegistry::open(std::move(config), [builder](NodeId root) {
        if (WindowContent content = builder())
            content(root);
    });
}

void register_about(std::function<void()> callback)
{
    auto shared = std::make_shared<const std::function<void()>>(std::move(callback));
    auto previous = std::exchange(*windows_state().about.borrow_mut(), std::move(shared));
    if (windows_state().about_action == 0)
        windows_state().about_action = register_menu_action([] { open_about(); });
    refresh_menu_bar();
}

bool open_about()
{
    std::shared_ptr<const std::function<void()>> callback = *windows_state().about.borrow();
    if (!callback) {
        zub::log::warn(WINDOWS, "open_about without register_about — ignored");
        return false;
    }
    (*callback)();
    return true;
}

void register_preferences(std::function<WindowContent()> builder, WindowConfig config)
{
    auto entry = std::make_pair(
        std::make_shared<const std::function<WindowContent()>>(std::move(builder)), std::move(config));
    auto previous = std::exchange(*windows_state().preferences.borrow_mut(), std::move(entry));
    if (windows_state().preferences_action == 0)
        windows_state().preferences_action = register_menu_action([] { open_preferences(); });
    refresh_menu_bar();
}

bool open_preferences()
{
    std::optional<std::pair<std::shared_ptr<const std::function<WindowContent()>>, WindowConfig>> registration
        = *windows_state().preferences.borrow();
    if (!registration) {
        zub::log::warn(WINDOWS, "open_preferences without register_preferences — ignored");
        return false;
    }
    WindowConfig config = registration->second;
    config.window_key = "zub.preferences";
    auto builder = registration->first;
    WindowRegistry::open(std::move(config), [builder](NodeId root) {
        if (WindowContent content = (*builder)())
            content(root);
    });
    return true;
}

uint64_t about_action_id() { return windows_state().about_action; }
uint64_t preferences_action_id() { return windows_state().preferences_action; }
uint64_t new_window_action_id() { return windows_state().new_window_action; }
uint64_t check_for_updates_action_id() { return windows_state().check_for_updates_action; }

}
