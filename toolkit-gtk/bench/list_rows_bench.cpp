// A 10,000-row list taking 1,000 random row operations (bursts of neighbouring inserts, removals
// at one place and moves), each reconciled by the core and spliced into the list view, against a
// GtkListView over a GListStore given the same operations directly ("row_ops/framework" against
// "row_ops/direct_gtk"); the counters give microseconds per operation and the model changes GTK
// saw per operation (a reload would count the whole list). "scroll_pages" scrolls a 100,000-row
// list from the top to the bottom one page per frame: rows bound per page, and the growth of the
// process's resident memory over the whole scroll. Needs a display (run under xvfb-run).

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <zub/core/lists/list_access.hpp>
#include <zub/core/lists/list_row_updates.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/gtk/lists/list_view.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/reactive/glib_host.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/node_props.hpp>

#include "gtk_bench_display.hpp"

namespace {

using zub::gtk::bench::display_ready;
using zub::gtk::bench::settle;

constexpr uint64_t ROWS = 10'000;
constexpr size_t OPS = 1'000;

long resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

enum class OpKind { Insert, Remove, Move };
struct Op {
    OpKind kind;
    uint64_t a;
    uint64_t b;
};

// The same random bursts for both sides: inserts one after another, removals at one place, moves.
std::vector<Op> random_ops(uint64_t rows, size_t wanted)
{
    std::mt19937 random(1000);
    std::vector<Op> ops;
    while (ops.size() < wanted) {
        int kind = int(random() % 3);
        size_t burst = 1 + random() % 8;
        uint64_t at = random() % (rows + 1);
        for (size_t step = 0; step < burst && ops.size() < wanted; ++step) {
            if (kind == 0 || rows < 2) {
                ops.push_back({ OpKind::Insert, std::min<uint64_t>(at + step, rows), 0 });
                ++rows;
            } else if (kind == 1) {
                ops.push_back({ OpKind::Remove, std::min<uint64_t>(at, rows - 1), 0 });
                --rows;
            } else {
                ops.push_back({ OpKind::Move, random() % rows, random() % rows });
            }
        }
    }
    return ops;
}

void count_change(GListModel*, guint, guint removed, guint added, gpointer data)
{
    auto* counts = static_cast<std::pair<uint64_t, uint64_t>*>(data);
    ++counts->first;
    counts->second += removed + added;
}

template <class P> zub::core::NodeId append(zub::core::NodeId parent, std::string_view kind, P props)
{
    zub::core::PropsValue boxed = zub::core::PropsValue::make(std::move(props));
    zub::core::NewNode node;
    node.kind = kind;
    node.props = &boxed;
    node.create_native = true;
    return zub::core::append_new_node(parent, std::move(node));
}

// A "zub.list" of labelled rows keyed by `keys`.
struct FrameworkList {
    GtkWidget* window { nullptr };
    zub::core::NodeId list;
    std::vector<uint64_t> keys;
    uint64_t built { 0 };
    std::shared_ptr<zub::gtk::ListRecord> record;

    void build(uint64_t rows, bool uniform)
    {
        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 600);
        GtkWidget* content = zub::gtk::new_fixed_container();
        gtk_window_set_child(GTK_WINDOW(window), content);
        zub::core::install_tree(zub::gtk::make_gtk_tree(content, 400, 600));
        keys.resize(rows);
        for (uint64_t row = 0; row < rows; ++row)
            keys[row] = row + 1;
        list = append(*zub::core::current_root(), "zub.list",
            zub::spec::ListProps { uniform ? std::optional<double>(24.0) : std::nullopt });
        zub::core::with_tree([&](zub::core::NativeTree& tree) {
            gtk_widget_set_size_request(zub::gtk::widget_of(tree.node(list)->native_view), 400, 600);
        });
        zub::core::ListSpec spec;
        spec.row_height_mode = uniform ? 0 : 1;
        spec.row_height = uniform ? 24.0 : 44.0;
        spec.row_count = [this] { return uint64_t(keys.size()); };
        spec.row_key = [this](uint64_t row) { return row < keys.size() ? keys[row] : 0; };
        spec.build_row = [this](uint64_t index, zub::core::NodeId cell) {
            ++built;
            append(cell, "zub.label", zub::spec::LabelProps { "Row " + std::to_string(index) });
            return zub::core::RowContent {};
        };
        zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.mount_list(list, std::move(spec)); });
        record = zub::core::with_tree([&](zub::core::NativeTree& tree) {
            return zub::gtk::list_record(zub::gtk::widget_of(tree.node(list)->native_view));
        });
        gtk_window_present(GTK_WINDOW(window));
        settle();
    }
    void apply(const Op& op, uint64_t& next_key)
    {
        std::vector<uint64_t> old = keys;
        switch (op.kind) {
        case OpKind::Insert:
            keys.insert(keys.begin() + ptrdiff_t(op.a), next_key++);
            break;
        case OpKind::Remove:
            keys.erase(keys.begin() + ptrdiff_t(op.a));
            break;
        case OpKind::Move: {
            uint64_t moved = keys[op.a];
            keys.erase(keys.begin() + ptrdiff_t(op.a));
            keys.insert(keys.begin() + ptrdiff_t(op.b), moved);
            break;
        }
        }
        zub::core::apply_row_keys(list, old, std::nullopt, keys, std::nullopt);
    }
    GListModel* model() { return G_LIST_MODEL(record->model); }
    void tear_down()
    {
        record.reset();
        zub::core::install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
        settle();
    }
};

void setup_label(GtkSignalListItemFactory*, GObject* item, gpointer)
{
    gtk_list_item_set_child(GTK_LIST_ITEM(item), gtk_label_new(""));
}
void bind_label(GtkSignalListItemFactory*, GObject* item, gpointer)
{
    GObject* row = G_OBJECT(gtk_list_item_get_item(GTK_LIST_ITEM(item)));
    const char* text = gtk_string_object_get_string(GTK_STRING_OBJECT(row));
    gtk_label_set_text(GTK_LABEL(gtk_list_item_get_child(GTK_LIST_ITEM(item))), text);
}

// GTK's own list over a GListStore of string objects, driven by the same operations.
struct DirectList {
    GtkWidget* window { nullptr };
    GListStore* store { nullptr };

    void build(uint64_t rows, bool)
    {
        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 600);
        store = g_list_store_new(GTK_TYPE_STRING_OBJECT);
        std::vector<gpointer> items;
        for (uint64_t row = 0; row < rows; ++row)
            items.push_back(gtk_string_object_new(("Row " + std::to_string(row)).c_str()));
        g_list_store_splice(store, 0, 0, items.data(), guint(items.size()));
        for (gpointer item : items)
            g_object_unref(item);
        GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
        g_signal_connect(factory, "setup", G_CALLBACK(setup_label), nullptr);
        g_signal_connect(factory, "bind", G_CALLBACK(bind_label), nullptr);
        g_object_ref(store);
        GtkWidget* view
            = gtk_list_view_new(GTK_SELECTION_MODEL(gtk_no_selection_new(G_LIST_MODEL(store))), factory);
        GtkWidget* scrolled = gtk_scrolled_window_new();
        gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), view);
        gtk_window_set_child(GTK_WINDOW(window), scrolled);
        gtk_window_present(GTK_WINDOW(window));
        settle();
    }
    void apply(const Op& op, uint64_t& next_key)
    {
        switch (op.kind) {
        case OpKind::Insert: {
            GtkStringObject* item = gtk_string_object_new(("Row " + std::to_string(next_key++)).c_str());
            g_list_store_insert(store, guint(op.a), item);
            g_object_unref(item);
            break;
        }
        case OpKind::Remove:
            g_list_store_remove(store, guint(op.a));
            break;
        case OpKind::Move: {
            if (op.a == op.b)
                break;
            gpointer item = g_list_model_get_item(G_LIST_MODEL(store), guint(op.a));
            g_list_store_remove(store, guint(op.a));
            g_list_store_insert(store, guint(op.b), item);
            g_object_unref(item);
            break;
        }
        }
    }
    GListModel* model() { return G_LIST_MODEL(store); }
    void tear_down()
    {
        gtk_window_destroy(GTK_WINDOW(window));
        g_object_unref(store);
        settle();
    }
};

template <class List> void row_ops(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    std::vector<Op> ops = random_ops(ROWS, OPS);
    std::pair<uint64_t, uint64_t> changes { 0, 0 };
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        List list;
        list.build(ROWS, false);
        gulong watch = g_signal_connect(list.model(), "items-changed", G_CALLBACK(count_change), &changes);
        uint64_t next_key = 1'000'000;
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        for (const Op& op : ops)
            list.apply(op, next_key);
        settle();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        g_signal_handler_disconnect(list.model(), watch);
        list.tear_down();
        state.ResumeTiming();
    }
    double runs = double(state.iterations()) * double(OPS);
    state.counters["us_per_op"] = seconds * 1e6 / runs;
    state.counters["model_changes_per_op"] = double(changes.first) / runs;
    state.counters["items_touched_per_op"] = double(changes.second) / runs;
}

void note_paint(GdkFrameClock*, gpointer data) { ++*static_cast<uint64_t*>(data); }

void scroll_pages(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    uint64_t rows = uint64_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        long before = resident_kib();
        FrameworkList list;
        list.build(rows, true);
        GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(list.record->view));
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(list.record->view));
        uint64_t paints = 0;
        gulong watch = g_signal_connect(clock, "after-paint", G_CALLBACK(note_paint), &paints);
        while (paints < 2)
            g_main_context_iteration(nullptr, TRUE);
        long mounted = resident_kib();
        uint64_t built_before = list.built;
        uint64_t steps = 0;
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        while (gtk_adjustment_get_value(adjustment) + gtk_adjustment_get_page_size(adjustment)
            < gtk_adjustment_get_upper(adjustment) - 0.5) {
            gtk_adjustment_set_value(
                adjustment, gtk_adjustment_get_value(adjustment) + gtk_adjustment_get_page_size(adjustment));
            uint64_t seen = paints;
            while (paints == seen)
                g_main_context_iteration(nullptr, TRUE);
            ++steps;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        state.counters["pages"] = double(steps);
        state.counters["ms_per_page"] = seconds * 1e3 / double(std::max<uint64_t>(steps, 1));
        state.counters["rows_built_per_page"]
            = double(list.built - built_before) / double(std::max<uint64_t>(steps, 1));
        state.counters["cells"] = double(list.record->items.size());
        state.counters["rss_mount_kib"] = double(mounted - before);
        state.counters["rss_scroll_growth_kib"] = double(resident_kib() - mounted);
        g_signal_handler_disconnect(clock, watch);
        list.tear_down();
        state.ResumeTiming();
    }
}

}

BENCHMARK(row_ops<FrameworkList>)->Name("row_ops/framework")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(row_ops<DirectList>)->Name("row_ops/direct_gtk")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(scroll_pages)
    ->Name("scroll_pages")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
