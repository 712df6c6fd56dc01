#include <algorithm>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core {

namespace {
    std::shared_ptr<HeadlessWidget> new_widget(std::string kind, uint64_t key)
    {
        auto w = std::make_shared<HeadlessWidget>();
        w->kind_id = node_kind_of(kind);
        w->kind = std::move(kind);
        w->node_key = key;
        return w;
    }

    class TickRegistration final : public FrameCallbackHandle {
    public:
        explicit TickRegistration(std::weak_ptr<FrameCallback> callback)
            : m_callback(std::move(callback))
        {
        }
        ~TickRegistration() override
        {
            if (auto cb = m_callback.lock())
                *cb = nullptr;
        }

    private:
        std::weak_ptr<FrameCallback> m_callback;
    };
}

void HeadlessToolkit::record(std::string_view hook, const NativeView& widget)
{
    calls.push_back(ToolkitCall { std::string(hook), widget ? HeadlessToolkit::widget(widget).node_key : 0 });
}

size_t HeadlessToolkit::count(std::string_view hook) const
{
    return size_t(
        std::count_if(calls.begin(), calls.end(), [&](const ToolkitCall& c) { return c.hook == hook; }));
}

NativeView HeadlessToolkit::create_widget(NodeKindKey kind, const PropsValue& props, uint64_t node_key)
{
    auto w = new_widget(std::string(kind.name), node_key);
    if (on_create)
        on_create(*w);
    if (on_create_props)
        on_create_props(*w, props);
    calls.push_back(ToolkitCall { "create_widget", node_key });
    return w;
}

NativeView HeadlessToolkit::open_native_window(uint64_t node_key, const WindowDescription& window, bool)
{
    calls.push_back(ToolkitCall { "open_native_window", node_key });
    opened_window_chromes.emplace_back(node_key, window.chrome);
    if (windows_unavailable)
        return nullptr;
    auto w = new_widget("window", node_key);
    w->size_request = Size { window.width, window.height };
    return w;
}

void HeadlessToolkit::insert_native_child(
    const NativeView& parent, const NativeView& child, uint64_t position)
{
    record("insert_native_child", child);
    HeadlessWidget& p = widget(parent);
    HeadlessWidget& c = widget(child);
    if (c.parent)
        zub::panic("headless toolkit: widget inserted while it still has a parent");
    auto shared = std::static_pointer_cast<HeadlessWidget>(child);
    p.children.insert(p.children.begin() + std::min<uint64_t>(position, p.children.size()), shared);
    c.parent = &p;
}

void HeadlessToolkit::remove_native_child(const NativeView& parent, const NativeView& child)
{
    record("remove_native_child", child);
    HeadlessWidget& p = widget(parent);
    HeadlessWidget* c = &widget(child);
    std::erase_if(p.children, [&](const std::shared_ptr<HeadlessWidget>& w) { return w.get() == c; });
    c->parent = nullptr;
}

void HeadlessToolkit::set_size_request(const NativeView& w, double width, double height)
{
    record("set_size_request", w);
    widget(w).size_request = Size { width, height };
}

void HeadlessToolkit::release_by_kind(NodeKindKey, const NativeView& w)
{
    record("release_by_kind", w);
    widget(w).released = true;
}

void HeadlessToolkit::remove_widget(NativeView w)
{
    record("remove_widget", w);
    HeadlessWidget& self = widget(w);
    if (self.parent) {
        HeadlessWidget* me = &self;
        std::erase_if(
            self.parent->children, [&](const std::shared_ptr<HeadlessWidget>& c) { return c.get() == me; });
        self.parent = nullptr;
    }
    self.removed = true;
}

Size HeadlessToolkit::native_measure(const NativeView& w, NodeKindKey, const SizeProposal&)
{
    record("native_measure", w);
    return widget(w).natural;
}

std::optional<double> HeadlessToolkit::native_baseline(const NativeView& w, NodeKindKey, double, double)
{
    record("native_baseline", w);
    return widget(w).baseline;
}

void HeadlessToolkit::set_scrolled_content_size(const NativeView& w, double width, double height)
{
    record("set_scrolled_content_size", w);
    widget(w).content_size = Size { width, height };
}

void HeadlessToolkit::reveal_rect(const NativeView& w, const Rect& rect, bool animated)
{
    record("reveal_rect", w);
    reveals.push_back(Reveal { widget(w).node_key, rect, animated });
}

void HeadlessToolkit::set_native_frame(
    const NativeView& w, const Rect& rect, const std::optional<Animation>& transition)
{
    record("set_native_frame", w);
    widget(w).frame = rect;
    widget(w).last_transition = transition;
}

void HeadlessToolkit::dismiss_popover(const NativeView& content) { record("dismiss_popover", content); }

void HeadlessToolkit::native_update(
    const NativeView& w, NodeKindKey, const PropsValue& props, const std::optional<Animation>& animation)
{
    record("native_update", w);
    HeadlessWidget& self = widget(w);
    ++self.update_count;
    self.last_props = props.type();
    self.last_animation = animation;
    if (const ListUpdate* list = props.get<ListUpdate>())
        self.list_updates.push_back(*list);
    if (const TreeUpdate* outline = props.get<TreeUpdate>()) {
        self.tree_updates.push_back(*outline);
        if (outline->tag == TreeUpdate::Tag::SetExpanded) {
            if (outline->expanded)
                self.expanded.insert(outline->key);
            else
                self.expanded.erase(outline->key);
        }
    }
    if (on_update)
        on_update(self, props);
}

void HeadlessToolkit::set_widget_tooltip(const NativeView& w, std::string_view text)
{
    record("set_widget_tooltip", w);
    widget(w).tooltip = std::string(text);
}

void HeadlessToolkit::set_node_key_marks(uint64_t node_key, bool has_key_handler, bool takes_text_input)
{
    calls.push_back(ToolkitCall { "set_node_key_marks", node_key });
    key_marks[node_key] = KeyMarks { has_key_handler, has_key_handler && takes_text_input };
}

void HeadlessToolkit::set_back_capture(bool capture)
{
    calls.push_back(ToolkitCall { "set_back_capture", capture ? 1u : 0u });
}

bool HeadlessToolkit::open_native_url(std::string_view url)
{
    calls.push_back(ToolkitCall { "open_native_url", 0 });
    opened_urls.emplace_back(url);
    return true;
}

void HeadlessToolkit::set_widget_opacity(
    const NativeView& w, const std::optional<Animation>& animation, double opacity)
{
    record("set_widget_opacity", w);
    widget(w).opacity = opacity;
    widget(w).last_animation = animation;
}

void HeadlessToolkit::set_widget_transform(
    const NativeView& w, const TransformValue&, const std::optional<Animation>& animation, double, double)
{
    record("set_widget_transform", w);
    widget(w).last_animation = animation;
}

void HeadlessToolkit::redraw_canvas_widget(const NativeView& w, const DrawList& draw, double, double)
{
    record("redraw_canvas_widget", w);
    ++widget(w).redraw_count;
    widget(w).last_drawing = draw;
}

std::unique_ptr<FrameCallbackHandle> HeadlessToolkit::add_tick_callback(
    const NativeView& w, FrameCallback callback)
{
    record("add_tick_callback", w);
    auto shared = std::make_shared<FrameCallback>(std::move(callback));
    m_ticks.emplace_back(m_next_tick++, shared);
    return std::make_unique<TickRegistration>(shared);
}

void HeadlessToolkit::tick()
{
    std::erase_if(m_ticks, [](const auto& entry) { return !*entry.second; });
    auto ticks = m_ticks;
    for (auto& [id, callback] : ticks)
        if (*callback)
            (*callback)();
}

std::unique_ptr<NativeTree> make_headless_tree(double width, double height)
{
    auto toolkit = std::make_unique<HeadlessToolkit>();
    auto content = new_widget("window", 0);
    content->size_request = Size { width, height };
    auto tree = std::make_unique<NativeTree>(std::move(toolkit), content, width, height);
    HeadlessToolkit::widget(content).node_key = tree->root().key();
    return tree;
}

HeadlessToolkit& headless_toolkit(NativeTree& tree) { return static_cast<HeadlessToolkit&>(tree.toolkit()); }

Support HeadlessToolkit::native_support(Cap feature)
{
    record("native_support", nullptr);
    for (auto [f, answer] : support)
        if (f == feature)
            return answer;
    return Support::Unsupported;
}

std::vector<uint8_t> HeadlessToolkit::encodable_formats()
{
    record("encodable_formats", nullptr);
    return formats;
}

void HeadlessToolkit::announce_message(std::string_view message, Politeness politeness)
{
    calls.push_back({ "announce_message", 0 });
    announcements.emplace_back(std::string(message), politeness);
}

void HeadlessToolkit::set_window_shielded(bool active)
{
    calls.push_back({ "set_window_shielded", active ? 1u : 0u });
    shielded.push_back(active);
}

void HeadlessToolkit::hold_native_application(bool hold)
{
    calls.push_back({ "hold_native_application", hold ? 1u : 0u });
    holds.push_back(hold);
}

bool HeadlessToolkit::platform_reduce_motion()
{
    calls.push_back({ "platform_reduce_motion", 0 });
    return reduce_motion_answer;
}

uint8_t HeadlessToolkit::current_modifier_keys()
{
    calls.push_back({ "current_modifier_keys", 0 });
    return modifier_keys;
}

void HeadlessToolkit::set_launcher_badge(const LauncherBadge& badge)
{
    calls.push_back({ "set_launcher_badge", 0 });
    badges.push_back(badge);
}

std::optional<TextMetrics> HeadlessToolkit::measure_native_text(
    std::string_view text, const TextFontKey&, double size)
{
    measured_texts.emplace_back(text);
    if (!measures_text)
        return std::nullopt;
    return estimate_text_size(text, size);
}

Color HeadlessToolkit::resolve_role_color(ColorRole role)
{
    calls.push_back({ "resolve_role_color", uint64_t(role) });
    for (const auto& [r, colour] : role_colors)
        if (r == role)
            return colour;
    return Color { 0, 0, 0, 0 };
}

bool HeadlessToolkit::set_native_toolbar_items(const NativeView& window, const std::vector<BarOp>& ops)
{
    record("set_native_toolbar_items", window);
    if (bars_accept)
        bar_ops.emplace_back(widget(window).node_key, ops);
    return bars_accept;
}

bool HeadlessToolkit::update_native_toolbar_item(const NativeView& window, const BarItemUpdate& update)
{
    record("update_native_toolbar_item", window);
    if (bars_accept)
        bar_updates.emplace_back(widget(window).node_key, update);
    return bars_accept;
}

void HeadlessToolkit::set_native_text(const NativeView& view, NodeKindKey, std::string_view text)
{
    record("set_native_text", view);
    synthesized_texts.emplace_back(widget(view).node_key, std::string(text));
}

zub::Result<std::vector<uint8_t>, std::string> HeadlessToolkit::native_snapshot_png(const NativeView& window)
{
    record("native_snapshot_png", window);
    if (!snapshot)
        return zub::Err { std::string("no snapshot in the headless toolkit") };
    return *snapshot;
}

namespace {
    bool record_image_job(HeadlessToolkit& toolkit, HeadlessToolkit::ImageJob job)
    {
        toolkit.calls.push_back({ "image_job", job.request });
        toolkit.image_jobs.push_back(job);
        if (toolkit.on_image_job)
            toolkit.on_image_job(job);
        return true;
    }
}

bool HeadlessToolkit::start_decode(uint64_t request, uint64_t image, const SharedBytes&)
{
    return record_image_job(*this, { 'd', request, image, 0, 0, 0, 0 });
}

bool HeadlessToolkit::start_encode(uint64_t request, uint64_t image, const EncodeOptions&)
{
    return record_image_job(*this, { 'e', request, image, 0, 0, 0, 0 });
}

bool HeadlessToolkit::start_render(
    uint64_t request, uint64_t image, const DrawList&, double width, double height, double scale)
{
    return record_image_job(*this, { 'r', request, image, width, height, scale, 0 });
}

bool HeadlessToolkit::start_pdf(uint64_t request, const std::vector<PdfPage>& pages, const PdfMetadata&)
{
    return record_image_job(*this, { 'p', request, 0, 0, 0, 0, pages.size() });
}

void HeadlessToolkit::show_native_toast(const NativeView& w, std::string_view message)
{
    record("show_native_toast", w);
    toasts.emplace_back(widget(w).node_key, std::string(message));
}

void HeadlessToolkit::set_native_button_menu(const NativeView& w, uint64_t, const MenuBuilder& builder)
{
    record("set_native_button_menu", w);
    HeadlessWidget& self = widget(w);
    if (self.kind_id != NodeKind::Button)
        return;
    self.button_menu = builder;
    self.has_popup = true;
}

void HeadlessToolkit::set_native_drag_source(const NativeView& w, const DragProvider&)
{
    record("set_native_drag_source", w);
    widget(w).drag_source = true;
}

void HeadlessToolkit::set_native_drop_target(const NativeView& w, const DropTargetRecord& target)
{
    record("set_native_drop_target", w);
    widget(w).drop_target = target;
}

NativeView HeadlessToolkit::make_cell_widget() { return new_widget("cell", 0); }

void HeadlessToolkit::install_list_binding(const NativeView& w, std::shared_ptr<ListCallbacks> binding)
{
    record("install_list_binding", w);
    widget(w).list_binding = std::move(binding);
}

bool HeadlessToolkit::scroll_list(const NativeView& w, const ListScrollRequest& request)
{
    record("scroll_list", w);
    list_scrolls.push_back(request);
    return accept_list_scrolls;
}

void HeadlessToolkit::install_tree_binding(const NativeView& w, std::shared_ptr<TreeCallbacks> binding)
{
    record("install_tree_binding", w);
    widget(w).tree_binding = std::move(binding);
}

NativeState HeadlessToolkit::read_native_state(const NativeView& w)
{
    record("read_native_state", w);
    const HeadlessWidget& self = widget(w);
    NativeState state;
    state.number = self.number;
    state.frame = self.frame;
    state.text = self.text;
    state.checked = self.checked;
    state.enabled = self.sensitive ? 1 : 0;
    const HeadlessWidget* top = &self;
    while (top->parent)
        top = top->parent;
    state.displayed = top->kind == "window" ? 1 : 0;
    return state;
}

WidgetAppearance HeadlessToolkit::widget_appearance(const NativeView& w)
{
    const HeadlessWidget& self = widget(w);
    return WidgetAppearance { self.opacity, self.frame, self.translation, self.background };
}

bool HeadlessToolkit::toggle_native_sidebar(const NativeView& w)
{
    record("toggle_native_sidebar", w);
    HeadlessWidget& self = widget(w);
    if (!self.split_view)
        return false;
    self.sidebar_shown = !self.sidebar_shown;
    return true;
}

void HeadlessToolkit::set_widget_direction(const NativeView& w, NodeKindKey, bool rtl)
{
    record("set_widget_direction", w);
    widget(w).right_to_left = rtl;
}

NativeView HeadlessToolkit::set_entry_options(const NativeView& w, const TextEntryOptions& options)
{
    record("set_entry_options", w);
    last_entry_options = options;
    if (!rebuild_widgets)
        return nullptr;
    return new_widget("replacement", widget(w).node_key);
}

void HeadlessToolkit::set_window_drag_region(const NativeView& w, bool enabled)
{
    record("set_window_drag_region", w);
    widget(w).drag_region = enabled;
}

CaptureStatus HeadlessToolkit::arm_render_checkpoint(const NativeView& w, uint32_t revision)
{
    record("arm_render_checkpoint", w);
    checkpoints.emplace_back(widget(w).node_key, revision);
    if (!checkpoint_answers.empty()) {
        CaptureStatus answer = checkpoint_answers.front();
        checkpoint_answers.pop_front();
        return answer;
    }
    return checkpoint_state;
}

zub::Result<std::vector<uint8_t>, std::string> HeadlessToolkit::native_capture_window(
    const NativeView& content)
{
    record("native_capture_window", content);
    if (!snapshot)
        return zub::Err { std::string("no snapshot in the headless toolkit") };
    return *snapshot;
}

std::optional<ImageInfo> HeadlessToolkit::native_image_info(uint64_t handle)
{
    for (const auto& [key, info] : image_infos)
        if (key == handle)
            return info;
    return std::nullopt;
}

void HeadlessToolkit::set_native_window_size(const NativeView& w, double width, double height)
{
    record("set_native_window_size", w);
    window_sizes.emplace_back(widget(w).node_key, Size { width, height });
}

void HeadlessToolkit::set_native_window_title(const NativeView& w, std::string_view title)
{
    record("set_native_window_title", w);
    window_titles.emplace_back(widget(w).node_key, std::string(title));
}

void HeadlessToolkit::set_widget_visible(const NativeView& w, bool shown)
{
    record("set_widget_visible", w);
    widget(w).visible = shown;
}

void HeadlessToolkit::watch_edge_overshoot(const NativeView& w, uint64_t node_key)
{
    record("watch_edge_overshoot", w);
    overshoot_watches.push_back(node_key);
}

bool HeadlessToolkit::delivers_lifecycle_phase(LifecyclePhase phase)
{
    return std::find(undelivered_phases.begin(), undelivered_phases.end(), phase) == undelivered_phases.end();
}

void HeadlessToolkit::run_native_request(std::string_view request, std::function<void(uint64_t)> done)
{
    requests.emplace_back(request);
    if (done)
        done(request_answer);
}

bool HeadlessToolkit::set_native_slider_marks(const NativeView& view, uint32_t count, uint8_t placement)
{
    if (!view || widget(view).kind_id != NodeKind::Slider)
        return false;
    slider_marks.push_back(SliderMarks { widget(view).node_key, count, placement });
    return true;
}

bool HeadlessToolkit::set_native_sidebar_list_style(const NativeView& view)
{
    if (!view || (widget(view).kind_id != NodeKind::List && widget(view).kind_id != NodeKind::Tree))
        return false;
    sidebar_lists.push_back(widget(view).node_key);
    return true;
}

uint32_t HeadlessToolkit::present_native_share(const NativeView& anchor, const ShareSheetRequest& request)
{
    share_requests.emplace_back(anchor ? widget(anchor).node_key : 0, request);
    return share_answer;
}

}
