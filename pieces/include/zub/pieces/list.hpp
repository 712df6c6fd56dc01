#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zub/core/layout/sheet_chrome.hpp>
#include <zub/core/lists/list_access.hpp>
#include <zub/core/lists/list_row_updates.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/list_edits.hpp>
#include <zub/pieces/list_follow.hpp>
#include <zub/pieces/menu_items.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/row_store.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/trigger.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/host_props.hpp>

// The list piece: the application's rows in one recycled native list ("zub.list"). The rows are
// never pushed into the node; the native list pulls the count, the keys and the cells it shows,
// and the list's effects tell it what changed.
namespace zub::pieces {

// How rows are sized: all at one height, or each as its content measures.
struct RowHeight {
    enum class Kind : uint8_t { Uniform = 0, Automatic = 1 };
    Kind kind { Kind::Automatic };
    double height { 0.0 };

    static RowHeight uniform(double height) { return { Kind::Uniform, height }; }
    static RowHeight automatic() { return {}; }
    // What the native list works with: a uniform height of at least 1, 44 for automatic rows.
    double native_height() const
    {
        if (kind == Kind::Automatic)
            return 44.0;
        return height >= 1.0 ? height : 1.0;
    }
};

// Space around the rows: a positive top or bottom adds a spacer before or after them; the other
// two are the room the cells keep on their leading and trailing sides.
struct ContentInsets {
    double top { 0.0 };
    double leading { 0.0 };
    double bottom { 0.0 };
    double trailing { 0.0 };
};

// A one-shot request to bring a row into view: where it should end up (nearest, top, middle,
// bottom) and whether the scroll is animated.
struct RowScroll {
    uint64_t position { 0 };
    core::ScrollAnchor alignment { core::ScrollAnchor::Nearest };
    bool animated { true };
    bool operator==(const RowScroll&) const = default;
};
struct ScrollRequest {
    std::function<std::optional<RowScroll>()> get;
    std::function<void()> clear;
};

// A two-way single selection by value: `current` the value of the selected row (the row key
// selects it), `select` receives a selection made on the native list, `value_of` gives a row's
// value from its key.
template <class Key> struct SelectionBinding {
    std::function<std::optional<uint64_t>()> current;
    std::function<void(std::optional<uint64_t>)> select;
    std::function<uint64_t(const Key&)> value_of;
};

// The (first, last) visible rows.
using VisibleRange = std::pair<uint64_t, uint64_t>;

// `Key` is what the application's activation and selection callbacks receive for a row; `Store`
// keeps the rows (the application's rows by default, or the keys of a record store).
template <class Row, class Key, class Store = RowStore<Row, Key>> class List final : public Piece {
public:
    using Source = typename Store::Source;
    using RowSignals = typename Store::RowSignals;
    using RowBuilder = std::function<BoxedPiece(RowSignals)>;
    using KeyCallback = std::function<void(const Key&)>;

    List(std::function<std::vector<Row>()> items, std::function<Key(const Row&)> key, RowBuilder row_builder)
        : List(Source { std::make_shared<typename Store::Items>(std::move(items)),
                   std::make_shared<typename Store::KeyOf>(std::move(key)) },
            std::move(row_builder))
    {
    }
    List(Source source, RowBuilder row_builder)
        : m_row_builder(std::make_shared<RowBuilder>(std::move(row_builder)))
        , m_source(std::move(source))
    {
    }

    List&& row_height(RowHeight height) && { return set(m_row_height, height); }
    // Keeps following the end while the list is within `distance` points of it.
    List&& follow_end(double distance) && { return set(m_follow_end, std::optional<double>(distance)); }
    // Rows can be deleted (the native list's delete and the tree's delete operation);
    // `on_delete` hears of each deletion after the rows changed.
    List&& on_delete(std::function<void(uint64_t)> on_delete, DeleteOptions options = {}) &&
    {
        options.on_delete = std::move(on_delete);
        return set(m_delete, std::optional<DeleteOptions>(std::move(options)));
    }
    // The delete settings as one record (what `on_delete` hears included), replacing earlier ones.
    List&& delete_action(DeleteOptions options) &&
    {
        return set(m_delete, std::optional<DeleteOptions>(std::move(options)));
    }
    List&& on_select(KeyCallback callback) && { return set(m_on_select, std::move(callback)); }
    List&& on_activate(KeyCallback callback) && { return set(m_on_activate, std::move(callback)); }
    List&& on_selection_change(std::function<void(const std::vector<Key>&)> callback) &&
    {
        return set(m_on_selection_change, std::move(callback));
    }
    // The positions the application wants selected, read (tracked) whenever they may change.
    List&& selected_rows(std::function<std::vector<uint64_t>()> rows) &&
    {
        return set(m_selected_rows, std::move(rows));
    }
    // The keys of the rows the application wants selected, read (tracked) whenever they may
    // change; keys of no current row select nothing. This alone does not make the list selectable.
    List&& selection(std::function<std::vector<Key>()> keys) &&
    {
        return set(m_selected_keys, std::move(keys));
    }
    List&& selection(SelectionBinding<Key> binding) &&
    {
        return set(m_selection, std::optional<SelectionBinding<Key>>(std::move(binding)));
    }
    List&& scroll_to_end(reactive::Trigger trigger) &&
    {
        return set(m_scroll_to_end, std::optional(trigger));
    }
    List&& scroll_request(ScrollRequest request) &&
    {
        return set(m_scroll_request, std::optional<ScrollRequest>(std::move(request)));
    }
    // Brings the row the binding names into view (nearest edge, animated), then writes none back.
    List&& scroll_to_binding(Binding<std::optional<uint64_t>> target) &&
    {
        return std::move(*this).scroll_request(ScrollRequest {
            [target]() -> std::optional<RowScroll> {
                if (std::optional<uint64_t> row = target.get())
                    return RowScroll { *row };
                return std::nullopt;
            },
            [target] { target.set(std::nullopt); },
        });
    }
    // The request held in the signal (read tracked), which the list sets back to none once it has
    // asked for the scroll. A request already held when the list is built is not carried out.
    List&& scroll_request(reactive::Signal<std::optional<RowScroll>> request) &&
    {
        return std::move(*this).scroll_request(
            ScrollRequest { [request] { return request.get(); }, [request] { request.set(std::nullopt); } });
    }
    List&& visible_range(Binding<VisibleRange> range) &&
    {
        return set(m_visible_range, std::optional<Binding<VisibleRange>>(std::move(range)));
    }
    // Called once each time the list comes within `threshold` points of its end, with the
    // distance left (a negative or NaN threshold counts as 0: only the end itself).
    List&& on_end_reached(double threshold, std::function<void(double)> callback) &&
    {
        m_end_threshold = threshold > 0.0 ? threshold : 0.0;
        return set(m_on_end_reached, std::move(callback));
    }
    // Called after the application's rows changed and the native list was told (a reorder the
    // native list already shows, and an unchanged sectioned list, call nothing).
    List&& on_rows_changed(std::function<void()> callback) &&
    {
        return set(m_on_rows_changed, std::move(callback));
    }
    List&& on_end_reached(double threshold, std::function<void()> callback) &&
    {
        std::function<void(double)> with_distance;
        if (callback)
            with_distance = [callback = std::move(callback)](double) { callback(); };
        return std::move(*this).on_end_reached(threshold, std::move(with_distance));
    }
    List&& header(std::function<BoxedPiece()> build) && { return set(m_header, std::move(build)); }
    List&& footer(std::function<BoxedPiece()> build) && { return set(m_footer, std::move(build)); }
    // Shown instead of the rows while there are none.
    List&& empty(std::function<BoxedPiece()> build) && { return set(m_empty, std::move(build)); }
    List&& insets(ContentInsets insets) && { return set(m_insets, insets); }
    // Rows can be dragged to another place; `on_move` hears (from, to) after the rows changed.
    List&& on_move(std::function<void(uint64_t, uint64_t)> on_move, MoveOptions options = {}) &&
    {
        options.on_move = std::move(on_move);
        return set(m_reorder, std::optional<MoveOptions>(std::move(options)));
    }
    List&& leading_actions(SwipeProvider provider) &&
    {
        return set(m_leading, std::optional(std::move(provider)));
    }
    List&& trailing_actions(SwipeProvider provider) &&
    {
        return set(m_trailing, std::optional(std::move(provider)));
    }
    // A row's context menu: the actions `menu` gives for the row's position when the menu is
    // opened, each entry titled and run as its action says. The entries' state lasts until the
    // next menu of the list is built or the building scope ends.
    List&& row_menu(SwipeProvider menu) && { return set(m_row_menu, std::move(menu)); }
    List&& editing(BoolSource editing) && { return set(m_editing, std::move(editing)); }
    // Consecutive rows with equal section keys stand under one header.
    List&& sections(std::function<uint64_t(uint64_t)> section_key, RowBuilder header) &&
    {
        m_section_key = std::move(section_key);
        return set(m_section_header, std::make_shared<RowBuilder>(std::move(header)));
    }
    List&& multi_select(bool multi = true) && { return set(m_multi_select, multi); }
    List&& inset_grouped(bool grouped = true) && { return set(m_inset_grouped, grouped); }
    List&& separators(bool shown) && { return set(m_separators, std::optional<bool>(shown)); }

    // The "zub.list" node. Building takes the row source; a second build stops with "List built
    // once".
    NodeId build(NodeId parent) override;

private:
    using Rows = ListRows<Row, Key, Store>;
    // What the list's effects and handlers share.
    struct Shared {
        std::shared_ptr<Store> store;
        std::shared_ptr<Rows> rows;
        std::function<uint64_t(uint64_t)> section_key;
        ListFollow follow;
        // unset, none or a value: what the native list last wrote through the selection.
        std::optional<std::optional<uint64_t>> selection_echo;
    };
    struct Snapshot {
        RowKeys rows;
        std::vector<uint64_t> sections;
    };

    template <class T, class V> List&& set(T& field, V&& value)
    {
        field = std::forward<V>(value);
        return std::move(*this);
    }

    // The current positions of the rows with these keys, in the keys' order. A key is matched
    // by the native list's row key: its hash, or a record's own key.
    static std::vector<uint64_t> positions_of(Store& store, const std::vector<Key>& keys)
    {
        RowKeys shown = store.keys();
        const std::vector<uint64_t>& rows = *shown;
        std::vector<uint64_t> out;
        for (const Key& key : keys) {
            uint64_t word;
            if constexpr (requires { row_key(key); })
                word = row_key(key);
            else
                word = key.key.word();
            auto at = std::find(rows.begin(), rows.end(), word);
            if (at != rows.end())
                out.push_back(uint64_t(at - rows.begin()));
        }
        return out;
    }

    static Snapshot snapshot(Shared& shared)
    {
        Snapshot out;
        out.rows = shared.store->refresh();
        if (shared.section_key) {
            std::vector<uint64_t> sections;
            sections.reserve(out.rows->size());
            for (uint64_t row = 0; row < out.rows->size(); ++row)
                sections.push_back(shared.section_key(row));
            *shared.rows->section_keys.borrow_mut() = sections;
            out.sections = std::move(sections);
        }
        return out;
    }

    static std::function<core::RowContent(NodeId)> mounter_of(std::function<BoxedPiece()> build)
    {
        if (!build)
            return {};
        return [build = std::move(build)](NodeId node) {
            reactive::ScopeKey scope = reactive::Scope::new_child();
            build_in_scope(scope, reactive::with_scope(scope, build), node);
            core::RowContent content;
            content.scope = scope;
            return content;
        };
    }

    // A cell's content: the row's signals in the cell's scope and the row piece in a scope of its
    // own under it; rebinding points the signals at another row (a row equal to the one shown
    // is not written again).
    static std::function<core::RowContent(uint64_t, NodeId)> cell_builder(
        std::shared_ptr<Store> store, std::shared_ptr<RowBuilder> builder)
    {
        return [store, builder](uint64_t index, NodeId cell) {
            std::optional<RowSignals> signals = store->row_signals(index);
            core::RowContent content;
            if (!signals)
                return content;
            reactive::ScopeKey scope = reactive::Scope::new_child();
            build_in_scope(scope, reactive::with_scope(scope, [&] { return (*builder)(*signals); }), cell);
            content.rebind = std::make_shared<core::Rebind>(
                [store, signals = *signals](uint64_t at) { return store->update_row(signals, at); });
            return content;
        };
    }

    // Builds each opened menu in a new scope under the building scope, after disposing the scope
    // of the menu before; nothing once the building scope is gone.
    static std::function<std::vector<core::MenuItem>(uint64_t)> row_menu_builder(SwipeProvider menu)
    {
        reactive::ScopeKey owner = reactive::current_scope();
        auto last = std::make_shared<std::optional<reactive::ScopeKey>>();
        return [owner, last, menu = std::move(menu)](uint64_t row) {
            if (std::optional<reactive::ScopeKey> previous = std::exchange(*last, std::nullopt))
                if (reactive::Scope::is_alive(*previous))
                    reactive::Scope::dispose(*previous);
            if (!reactive::Scope::is_alive(owner))
                return std::vector<core::MenuItem> {};
            reactive::ScopeKey scope = reactive::Scope::new_child_of(owner);
            *last = scope;
            return reactive::with_scope(scope, [&] {
                std::vector<MenuItem> items;
                for (SwipeAction& action : menu(row)) {
                    MenuItem item(TextArg(std::move(action.title)));
                    if (!action.id.empty())
                        std::move(item).with_id(std::move(action.id));
                    if (action.handler && *action.handler)
                        std::move(item).with_action([handler = action.handler] { (*handler)(); });
                    items.push_back(std::move(item));
                }
                return to_native(std::move(items), MenuRegistrar::scoped());
            });
        };
    }

    void install_handlers(NodeId node, const std::shared_ptr<Shared>& shared);
    void install_effects(NodeId node, const std::shared_ptr<Shared>& shared, Snapshot first, bool has_empty);

    std::shared_ptr<RowBuilder> m_row_builder;
    std::optional<Source> m_source;
    RowHeight m_row_height {};
    std::optional<double> m_follow_end;
    std::optional<DeleteOptions> m_delete;
    KeyCallback m_on_select;
    KeyCallback m_on_activate;
    std::function<void(const std::vector<Key>&)> m_on_selection_change;
    std::function<std::vector<uint64_t>()> m_selected_rows;
    std::function<std::vector<Key>()> m_selected_keys;
    std::optional<SelectionBinding<Key>> m_selection;
    std::optional<reactive::Trigger> m_scroll_to_end;
    std::optional<ScrollRequest> m_scroll_request;
    std::optional<Binding<VisibleRange>> m_visible_range;
    double m_end_threshold { 0.0 };
    std::function<void(double)> m_on_end_reached;
    std::function<void()> m_on_rows_changed;
    std::function<BoxedPiece()> m_header;
    std::function<BoxedPiece()> m_footer;
    std::function<BoxedPiece()> m_empty;
    ContentInsets m_insets {};
    std::optional<MoveOptions> m_reorder;
    std::optional<SwipeProvider> m_leading;
    std::optional<SwipeProvider> m_trailing;
    SwipeProvider m_row_menu;
    BoolSource m_editing { false };
    std::function<uint64_t(uint64_t)> m_section_key;
    std::shared_ptr<RowBuilder> m_section_header;
    bool m_multi_select { false };
    bool m_inset_grouped { false };
    std::optional<bool> m_separators;
};

template <class Row, class Key, class Store> NodeId List<Row, Key, Store>::build(NodeId parent)
{
    bool sectioned = bool(m_section_key);
    bool swipeable = m_leading || m_trailing;
    bool reports_scroll = m_visible_range || m_follow_end || m_on_end_reached;

    spec::ListProps props;
    if (m_row_height.kind == RowHeight::Kind::Uniform)
        props.row_height = m_row_height.native_height();
    props.activatable = bool(m_on_activate);
    props.selectable = m_on_activate || m_on_select || m_on_selection_change || m_selection;
    props.multi_select = m_multi_select;
    props.reorderable = m_reorder.has_value();
    props.deletable = m_delete && !sectioned;
    props.swipeable = swipeable;
    props.editing = m_editing.get_untracked();
    props.sectioned = sectioned;
    props.pinned_headers = sectioned;
    props.inset_grouped = m_inset_grouped;
    props.separators = m_separators.value_or(false);
    if (m_delete && m_delete->label)
        props.delete_label = m_delete->label->get_untracked();
    core::PropsValue boxed_props = core::PropsValue::make(std::move(props));
    core::NewNode new_node;
    new_node.kind = "zub.list";
    new_node.props = &boxed_props;
    new_node.layout = std::make_shared<core::FullBoundsLayout>();
    new_node.traits.expand_width = true;
    new_node.traits.expand_height = true;
    new_node.create_native = true;
    new_node.layout_boundary = true;
    NodeId node = core::append_new_node(parent, std::move(new_node));

    if (!m_source)
        panic_built_twice("List");
    Source source = std::move(*m_source);
    m_source.reset();

    auto shared = std::make_shared<Shared>();
    shared->store = std::make_shared<Store>(std::move(source));
    shared->rows = std::make_shared<Rows>(shared->store);
    shared->rows->node = node;
    shared->section_key = m_section_key;
    shared->follow.follow_end = m_follow_end;
    shared->follow.end_threshold = m_end_threshold;

    install_handlers(node, shared);

    std::shared_ptr<Store> store = shared->store;
    std::shared_ptr<Rows> rows = shared->rows;
    core::ListSpec spec;
    spec.row_height_mode = uint8_t(m_row_height.kind);
    spec.row_height = m_row_height.native_height();
    spec.row_count = [store] { return store->row_count(); };
    spec.row_key = [store](uint64_t row) { return store->row_key_at(row); };
    spec.build_row = cell_builder(store, m_row_builder);
    if (sectioned) {
        spec.section_key = [rows](uint64_t row) { return rows->key_at(row); };
        spec.build_section_header = cell_builder(store, m_section_header);
    }
    if (m_delete) {
        spec.delete_guard = [options = *m_delete](uint64_t row) { return can_delete(options, row); };
        spec.delete_row = [rows](uint64_t row) { rows->remove_row(row); };
    }
    if (m_reorder) {
        spec.move_guard = [options = *m_reorder](uint64_t from, uint64_t to) -> int64_t {
            uint64_t target = can_move(options, from, to);
            if (target == move_refused)
                return -1;
            return int64_t(std::min<uint64_t>(target, uint64_t(std::numeric_limits<int64_t>::max())));
        };
        spec.move_commit = [rows](uint64_t from, uint64_t to) { rows->move_row(from, to); };
    }
    if (swipeable) {
        spec.swipe_actions
            = [leading = m_leading, trailing = m_trailing](
                  uint64_t row, core::SwipeEdge edge) { return swipe_actions(leading, trailing, row, edge); };
        spec.swipe_invoke = [rows](uint64_t row, core::SwipeEdge edge, uint64_t action) {
            rows->row_action(row, edge, action);
        };
    }
    if (m_row_menu)
        spec.row_menu = row_menu_builder(std::move(m_row_menu));
    if (m_insets.top > 0.0)
        spec.top_spacer_height = m_insets.top;
    if (m_insets.bottom > 0.0)
        spec.bottom_spacer_height = m_insets.bottom;
    spec.leading_inset = m_insets.leading;
    spec.trailing_inset = m_insets.trailing;
    spec.build_list_header = mounter_of(std::move(m_header));
    spec.build_list_footer = mounter_of(std::move(m_footer));
    bool has_empty = bool(m_empty);
    spec.build_empty_view = mounter_of(std::move(m_empty));
    spec.report_visible = reports_scroll;
    spec.report_resets = m_follow_end.has_value();
    core::with_tree([&](core::NativeTree& tree) { tree.mount_list(node, std::move(spec)); });

    Snapshot first = reactive::untrack([&] { return snapshot(*shared); });
    core::with_tree_list_reload(node);
    install_effects(node, shared, std::move(first), has_empty);
    return node;
}

template <class Row, class Key, class Store>
void List<Row, Key, Store>::install_handlers(NodeId node, const std::shared_ptr<Shared>& shared)
{
    using core::EventKind;
    using core::NativeEvent;
    std::shared_ptr<Store> store = shared->store;
    if (m_on_activate)
        on_native_event(node, [store, on_activate = std::move(m_on_activate)](const NativeEvent& event) {
            if (event.kind != EventKind::Activated)
                return;
            if (const auto* row = event.as<core::payload::Unsigned>())
                if (std::optional<Key> key = store->value_at(row->value))
                    on_activate(*key);
        });
    if (m_on_select || m_on_selection_change)
        on_native_event(node,
            [this_keys =
                    [store](const std::vector<uint64_t>& positions) {
                        std::vector<Key> out;
                        for (uint64_t position : positions)
                            if (std::optional<Key> key = store->value_at(position))
                                out.push_back(std::move(*key));
                        return out;
                    },
                on_select = std::move(m_on_select),
                on_change = std::move(m_on_selection_change)](const NativeEvent& event) {
                if (event.kind == EventKind::SelectedRows) {
                    const auto* positions = event.as<core::payload::Positions>();
                    if (!positions || !on_change)
                        return;
                    std::vector<uint64_t> rows;
                    for (int64_t position : positions->values)
                        if (position >= 0)
                            rows.push_back(uint64_t(position));
                    on_change(this_keys(rows));
                } else if (event.kind == EventKind::Selected) {
                    const auto* index = event.as<core::payload::Signed>();
                    if (!index)
                        return;
                    std::vector<Key> keys;
                    if (index->value >= 0)
                        keys = this_keys({ uint64_t(index->value) });
                    if (on_select && !keys.empty())
                        on_select(keys.front());
                    if (on_change)
                        on_change(keys);
                }
            });
    if (m_selection)
        on_native_event(node, [shared, selection = *m_selection](const NativeEvent& event) {
            std::optional<uint64_t> position;
            if (event.kind == EventKind::Selected) {
                const auto* index = event.as<core::payload::Signed>();
                if (!index)
                    return;
                if (index->value >= 0)
                    position = uint64_t(index->value);
            } else if (event.kind == EventKind::SelectedRows) {
                const auto* positions = event.as<core::payload::Positions>();
                if (!positions)
                    return;
                if (!positions->values.empty() && positions->values.front() >= 0)
                    position = uint64_t(positions->values.front());
            } else {
                return;
            }
            std::optional<uint64_t> value;
            if (position)
                if (std::optional<Key> key = shared->store->value_at(*position))
                    value = selection.value_of(*key);
            shared->selection_echo = value;
            selection.select(value);
        });
    if (m_reorder && m_reorder->on_move)
        on_native_event(node, [on_move = m_reorder->on_move](const NativeEvent& event) {
            if (event.kind == EventKind::ListMove)
                if (const auto* moved = event.as<core::payload::Pair>())
                    on_move(moved->first, moved->second);
        });
    if (m_delete && m_delete->on_delete)
        on_native_event(node, [on_delete = m_delete->on_delete](const NativeEvent& event) {
            if (event.kind == EventKind::ListRemove)
                if (const auto* row = event.as<core::payload::Unsigned>())
                    on_delete(row->value);
        });
    if (m_leading || m_trailing)
        on_native_event(node, [leading = m_leading, trailing = m_trailing](const NativeEvent& event) {
            if (event.kind != EventKind::RowAction)
                return;
            const auto* invoked = event.as<core::payload::RowAction>();
            if (!invoked)
                return;
            const std::optional<SwipeProvider>& provider = invoked->flag == 0 ? leading : trailing;
            if (!provider || !*provider)
                return;
            std::vector<SwipeAction> actions = (*provider)(invoked->index);
            if (invoked->action < actions.size() && actions[invoked->action].handler
                && *actions[invoked->action].handler)
                (*actions[invoked->action].handler)();
        });
    if (m_visible_range || m_follow_end || m_on_end_reached)
        on_native_event(node,
            [shared, range = std::move(m_visible_range), on_end = std::move(m_on_end_reached)](
                const NativeEvent& event) {
                if (event.kind == EventKind::ListReset) {
                    shared->follow.reset();
                    return;
                }
                if (event.kind != EventKind::VisibleRows)
                    return;
                const auto* rows = event.as<core::payload::VisibleRows>();
                if (!rows)
                    return;
                if (range) {
                    VisibleRange now { rows->first, rows->end > rows->first ? rows->end - 1 : rows->first };
                    if (reactive::untrack([&] { return range->get(); }) != now)
                        range->set(now);
                }
                if (!rows->distance)
                    return;
                bool has_rows = shared->store->row_count() > 0;
                if (shared->follow.report(*rows->distance, bool(on_end), has_rows))
                    on_end(*rows->distance);
            });
}

template <class Row, class Key, class Store>
void List<Row, Key, Store>::install_effects(
    NodeId node, const std::shared_ptr<Shared>& shared, Snapshot first, bool has_empty)
{
    std::shared_ptr<Rows> rows = shared->rows;
    bool sectioned = bool(m_section_key);
    std::function<void()> select_row;
    if (m_selection)
        select_row = [rows, current = m_selection->current] { rows->select_key(current); };

    // The rows: recompute the keys (tracked), then tell the native list what changed.
    reactive::Effect::create_in_phase(
        [node, shared, rows, select_row, sectioned, has_empty, rows_changed = m_on_rows_changed,
            shown = std::move(first), ran = false]() mutable {
            Snapshot now = snapshot(*shared);
            if (!std::exchange(ran, true))
                return;
            reactive::untrack([&] {
                std::optional<RowKeys> edit = std::exchange(*rows->edit_snapshot.borrow_mut(), {});
                bool matched = edit && (*edit == now.rows || **edit == *now.rows)
                    && (!now.rows->empty() || !has_empty);
                Snapshot old = std::exchange(shown, std::move(now));
                const Snapshot& fresh = shown;
                if (old.rows->size() != fresh.rows->size())
                    shared->follow.rows_changed();
                bool follow = shared->follow.follows();
                if (matched)
                    return;
                if (edit) {
                    core::with_tree_list_reload(node);
                } else if (sectioned && *old.rows == *fresh.rows && old.sections == fresh.sections) {
                    return;
                } else {
                    std::optional<std::vector<uint64_t>> old_sections;
                    std::optional<std::vector<uint64_t>> new_sections;
                    if (sectioned) {
                        old_sections = std::move(old.sections);
                        new_sections = fresh.sections;
                    }
                    core::RowKeysOutcome outcome = core::apply_row_keys(node, *old.rows, old_sections,
                        *fresh.rows, new_sections, shared->store->changed_rows());
                    if (follow) {
                        shared->follow.auto_scrolling = true;
                        core::with_tree_list_scroll_to(node, outcome != core::RowKeysOutcome::Unchanged);
                    }
                }
                if (select_row)
                    select_row();
                if (rows_changed)
                    rows_changed();
            });
        },
        1);

    if (m_scroll_to_end)
        reactive::Effect::create_in_phase(
            [node, shared, trigger = *m_scroll_to_end, ran = false]() mutable {
                trigger.track();
                if (!std::exchange(ran, true))
                    return;
                reactive::untrack([&] {
                    if (shared->follow.follow_end)
                        shared->follow.auto_scrolling = true;
                    core::with_tree_list_scroll_to(node, true);
                });
            },
            1);

    if (m_scroll_request)
        reactive::Effect::create_in_phase(
            [node, request = std::move(*m_scroll_request), ran = false]() mutable {
                std::optional<RowScroll> wanted = request.get();
                if (!std::exchange(ran, true) || !wanted)
                    return;
                reactive::untrack([&] {
                    reactive::post_to_main([node, to = *wanted] {
                        core::with_tree_list_scroll_to(node, to.position, to.alignment, to.animated);
                    });
                    if (request.clear)
                        request.clear();
                });
            },
            1);

    if (m_editing.is_dynamic())
        reactive::Effect::create_in_phase(
            [node, editing = m_editing, ran = false]() mutable {
                bool value = editing.get();
                if (!std::exchange(ran, true))
                    return;
                reactive::untrack([&] { core::with_tree_list_set_mode(node, value ? 1 : 0); });
            },
            1);

    if (m_selection)
        reactive::Effect::create_in_phase(
            [shared, rows, current = m_selection->current, select_row,
                previous = std::optional<std::optional<uint64_t>>()]() mutable {
                std::optional<uint64_t> value = current();
                bool first = !previous;
                if (!first && *previous == value)
                    return;
                reactive::untrack([&] {
                    std::optional<std::optional<uint64_t>> echo = std::exchange(shared->selection_echo, {});
                    bool from_native = echo && *echo == value;
                    rows->reveal_pending = !first && value && !from_native;
                    select_row();
                });
                previous = value;
            },
            0);

    if (m_selected_keys)
        reactive::Effect::create_in_phase(
            [node, store = shared->store, selected = std::move(m_selected_keys),
                previous = std::optional<std::vector<uint64_t>>()]() mutable {
                std::vector<Key> keys = selected();
                reactive::untrack([&] {
                    std::vector<uint64_t> positions = positions_of(*store, keys);
                    if (previous && *previous == positions)
                        return;
                    previous = positions;
                    reactive::post_to_main(
                        [node, positions] { core::with_tree_list_select(node, positions); });
                });
            },
            0);

    if (m_selected_rows)
        reactive::Effect::create_in_phase(
            [node, selected = std::move(m_selected_rows),
                previous = std::optional<std::vector<uint64_t>>()]() mutable {
                std::vector<uint64_t> positions = selected();
                if (previous && *previous == positions)
                    return;
                previous = positions;
                reactive::untrack([&] {
                    reactive::post_to_main(
                        [node, positions] { core::with_tree_list_select(node, positions); });
                });
            },
            0);
}

}
