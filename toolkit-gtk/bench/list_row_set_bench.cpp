// The list piece's row-set effect on GTK: a 10,000-row list whose rows signal gains one row in
// the middle, against a full reload of the same list, in one run. Each side starts after the
// frame the other side queued has been painted, so that neither pays for the other's frame, and
// is timed twice: until GTK has handled the change (the run, the effect, the splice or reload
// and whatever the main context has ready after it), and on until GTK has painted the frame that
// shows it (its relayout and snapshot of the rows). Times are wall time less the time the main
// loop slept waiting for the frame clock's tick, and the thread's CPU time. The counters give
// the microseconds of each, the model changes GTK saw per insertion and the ratios insertion /
// reload. A second benchmark gives the same figures for a bare GtkListView, GTK's own floor.
// Needs a display (run under xvfb-run).

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <zub/core/tree/accessors.hpp>
#include <zub/gtk/lists/list_view.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/list.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

#include "gtk_bench_display.hpp"

namespace {

using zub::gtk::bench::display_ready;
using zub::gtk::bench::settle;

constexpr uint64_t ROWS = 10'000;

void count_change(GListModel*, guint, guint removed, guint added, gpointer data)
{
    auto* counts = static_cast<std::pair<uint64_t, uint64_t>*>(data);
    ++counts->first;
    counts->second += removed + added;
}

using Clock = std::chrono::steady_clock;

// The time the main loop spends blocked in poll, summed.
Clock::duration slept {};

gint timed_poll(GPollFD* fds, guint count, gint timeout)
{
    Clock::time_point began = Clock::now();
    gint ready = g_poll(fds, count, timeout);
    slept += Clock::now() - began;
    return ready;
}

std::chrono::duration<double, std::micro> thread_cpu()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void note_paint(GdkFrameClock*, gpointer data) { ++*static_cast<uint64_t*>(data); }

// Runs the main loop until the frame clock has painted once more.
void paint_once(GdkFrameClock* clock, const uint64_t& paints)
{
    uint64_t seen = paints;
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    while (paints == seen)
        g_main_context_iteration(nullptr, TRUE);
}

// From its first painted frame on, counts the paints of a window's frame clock and times the main
// loop's sleeps; puts the main loop's own poll back when it goes.
struct Painting {
    GdkFrameClock* clock;
    uint64_t paints { 0 };
    gulong handler { 0 };

    explicit Painting(GtkWidget* window)
        : clock(gtk_widget_get_frame_clock(window))
    {
        handler = g_signal_connect(clock, "after-paint", G_CALLBACK(note_paint), &paints);
        g_main_context_set_poll_func(nullptr, timed_poll);
        paint_once(clock, paints);
    }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;
    ~Painting()
    {
        g_main_context_set_poll_func(nullptr, g_poll);
        g_signal_handler_disconnect(clock, handler);
    }
};

// Wall time less sleep, and CPU time.
struct Cost {
    Clock::duration busy {};
    std::chrono::duration<double, std::micro> cpu {};
};

// What one side of the comparison took, until GTK had handled the change and until it had
// painted it; `early_frames` counts the frames that came before GTK was done with the change.
struct Side {
    Cost handled;
    Cost painted;
    uint64_t early_frames { 0 };
};

template <class Change> void timed(Side& side, const Painting& painting, Change change)
{
    const uint64_t& paints = painting.paints;
    Clock::duration slept_before = slept;
    std::chrono::duration<double, std::micro> cpu_before = thread_cpu();
    uint64_t paints_before = paints;
    Clock::time_point began = Clock::now();
    auto add = [&](Cost& cost) {
        cost.busy += (Clock::now() - began) - (slept - slept_before);
        cost.cpu += thread_cpu() - cpu_before;
    };
    change();
    settle();
    add(side.handled);
    side.early_frames += paints - paints_before;
    paint_once(painting.clock, paints);
    add(side.painted);
}

void insert_against_reload(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 600);
    GtkWidget* content = zub::gtk::new_fixed_container();
    gtk_window_set_child(GTK_WINDOW(window), content);
    zub::core::install_tree(zub::gtk::make_gtk_tree(content, 400, 600));
    zub::reactive::ScopeKey scope = zub::reactive::Scope::new_child();
    std::vector<uint64_t> start(ROWS);
    for (uint64_t row = 0; row < ROWS; ++row)
        start[row] = row + 1;
    auto rows = zub::reactive::Signal<std::vector<uint64_t>>::create(start);
    using Rows = zub::pieces::List<uint64_t, uint64_t>;
    zub::core::NodeId list = zub::pieces::build_in_scope(scope,
        zub::pieces::boxed(Rows([rows] { return rows.get(); }, [](const uint64_t& row) { return row; },
            [](Rows::RowSignals signals) {
                return zub::pieces::boxed(
                    zub::pieces::label("Row " + std::to_string(signals.first.get_untracked())));
            }).row_height(zub::pieces::RowHeight::uniform(24.0))),
        *zub::core::current_root());
    GtkWidget* view = zub::core::with_tree(
        [&](zub::core::NativeTree& tree) { return zub::gtk::widget_of(tree.node(list)->native_view); });
    gtk_widget_set_size_request(view, 400, 600);
    std::shared_ptr<zub::gtk::ListRecord> record = zub::gtk::list_record(view);
    gtk_window_present(GTK_WINDOW(window));
    settle();
    std::pair<uint64_t, uint64_t> counts { 0, 0 };
    gulong handler = g_signal_connect(record->model, "items-changed", G_CALLBACK(count_change), &counts);

    auto painting = std::make_unique<Painting>(window);

    Side inserting;
    Side reloading;
    Clock::duration effect {};
    uint64_t inserts = 0;
    uint64_t insert_signals = 0;
    uint64_t insert_changes = 0;
    uint64_t next = ROWS + 1;
    std::vector<uint64_t> now = start;
    for (auto _ : state) {
        now.insert(now.begin() + long(now.size() / 2), next++);
        std::pair<uint64_t, uint64_t> before = counts;
        timed(inserting, *painting, [&] {
            Clock::time_point began = Clock::now();
            rows.set(now);
            zub::reactive::drain_effects();
            effect += Clock::now() - began;
        });
        insert_signals += counts.first - before.first;
        insert_changes += counts.second - before.second;
        ++inserts;
        timed(reloading, *painting, [&] { zub::core::with_tree_list_reload(list); });
    }
    painting.reset();
    g_signal_handler_disconnect(record->model, handler);
    auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    double runs = double(inserts);
    state.counters["effect_us"] = us(effect) / runs;
    state.counters["insert_us"] = us(inserting.handled.busy) / runs;
    state.counters["reload_us"] = us(reloading.handled.busy) / runs;
    state.counters["ratio"] = us(inserting.handled.busy) / us(reloading.handled.busy);
    state.counters["cpu_ratio"] = inserting.handled.cpu.count() / reloading.handled.cpu.count();
    state.counters["insert_painted_us"] = us(inserting.painted.busy) / runs;
    state.counters["reload_painted_us"] = us(reloading.painted.busy) / runs;
    state.counters["painted_ratio"] = us(inserting.painted.busy) / us(reloading.painted.busy);
    state.counters["painted_cpu_ratio"] = inserting.painted.cpu.count() / reloading.painted.cpu.count();
    state.counters["early_frames"] = double(inserting.early_frames + reloading.early_frames);
    state.counters["splices_per_insert"] = double(insert_signals) / runs;
    state.counters["rows_changed_per_insert"] = double(insert_changes) / runs;
    record.reset();
    zub::reactive::Scope::dispose(scope);
    zub::core::install_tree(nullptr);
    gtk_window_destroy(GTK_WINDOW(window));
    settle();
}

// GTK's own share: a bare GtkListView over a GtkStringList of 10,000 rows, each a GtkLabel, in a
// window of the same size, given one inserted string in the middle against a splice that
// replaces every string, timed as above (the splices after all the inserts). What one inserted
// row costs GTK alone is the least the list piece can cost.
void label_setup(GtkSignalListItemFactory*, GObject* item, gpointer)
{
    gtk_list_item_set_child(GTK_LIST_ITEM(item), gtk_label_new(nullptr));
}

void label_bind(GtkSignalListItemFactory*, GObject* item, gpointer)
{
    auto* text = GTK_STRING_OBJECT(gtk_list_item_get_item(GTK_LIST_ITEM(item)));
    gtk_label_set_text(
        GTK_LABEL(gtk_list_item_get_child(GTK_LIST_ITEM(item))), gtk_string_object_get_string(text));
}

void bare_insert_against_splice(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    GtkStringList* model = gtk_string_list_new(nullptr);
    std::vector<std::string> texts;
    auto splice_all = [&](uint64_t first) {
        texts.clear();
        for (uint64_t row = 0; row < ROWS; ++row)
            texts.push_back("Row " + std::to_string(first + row));
        std::vector<const char*> items;
        for (const std::string& text : texts)
            items.push_back(text.c_str());
        items.push_back(nullptr);
        gtk_string_list_splice(model, 0, g_list_model_get_n_items(G_LIST_MODEL(model)), items.data());
    };
    splice_all(1);
    GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
    g_signal_connect(factory, "setup", G_CALLBACK(label_setup), nullptr);
    g_signal_connect(factory, "bind", G_CALLBACK(label_bind), nullptr);
    GtkNoSelection* selection = gtk_no_selection_new(G_LIST_MODEL(g_object_ref(model)));
    GtkWidget* view = gtk_list_view_new(GTK_SELECTION_MODEL(selection), factory);
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), view);
    gtk_widget_set_size_request(scrolled, 400, 600);
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 600);
    gtk_window_set_child(GTK_WINDOW(window), scrolled);
    gtk_window_present(GTK_WINDOW(window));
    settle();

    auto painting = std::make_unique<Painting>(window);

    Side inserting;
    Side splicing;
    uint64_t runs = 0;
    uint64_t next = 2 * ROWS;
    // The inserts first, then as many full splices: with the accessibility bridge on, GTK is
    // still busy with a full splice well after the frame that shows it, and the next insert
    // would pay for that.
    for (auto _ : state) {
        std::string text = "Row " + std::to_string(next++);
        const char* one[] = { text.c_str(), nullptr };
        timed(inserting, *painting, [&] {
            gtk_string_list_splice(model, guint(g_list_model_get_n_items(G_LIST_MODEL(model)) / 2), 0, one);
        });
        ++runs;
    }
    for (uint64_t run = 0; run < runs; ++run)
        timed(splicing, *painting, [&] { splice_all(next += ROWS); });
    painting.reset();
    auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    state.counters["insert_us"] = us(inserting.handled.busy) / double(runs);
    state.counters["splice_us"] = us(splicing.handled.busy) / double(runs);
    state.counters["ratio"] = us(inserting.handled.busy) / us(splicing.handled.busy);
    state.counters["insert_painted_us"] = us(inserting.painted.busy) / double(runs);
    state.counters["splice_painted_us"] = us(splicing.painted.busy) / double(runs);
    state.counters["painted_ratio"] = us(inserting.painted.busy) / us(splicing.painted.busy);
    state.counters["painted_cpu_ratio"] = inserting.painted.cpu.count() / splicing.painted.cpu.count();
    gtk_window_destroy(GTK_WINDOW(window));
    g_object_unref(model);
    settle();
}

}

BENCHMARK(insert_against_reload)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(bare_insert_against_splice)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
