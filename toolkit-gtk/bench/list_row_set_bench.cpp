// The list piece's row-set effect on GTK: a 10,000-row list whose rows signal gains one row in
// the middle, against a full reload of the same list, in one run. The counters give the
// microseconds of each (the run, the effect, the splice and GTK's handling up to an idle main
// context), the model changes GTK saw per insertion and the ratio insertion / reload. Needs a
// display (run under xvfb-run).

#include <chrono>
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

    using Clock = std::chrono::steady_clock;
    Clock::duration inserting {};
    Clock::duration reloading {};
    Clock::duration effect {};
    uint64_t inserts = 0;
    uint64_t insert_signals = 0;
    uint64_t insert_changes = 0;
    uint64_t next = ROWS + 1;
    std::vector<uint64_t> now = start;
    for (auto _ : state) {
        now.insert(now.begin() + long(now.size() / 2), next++);
        std::pair<uint64_t, uint64_t> before = counts;
        Clock::time_point began = Clock::now();
        rows.set(now);
        zub::reactive::drain_effects();
        effect += Clock::now() - began;
        settle();
        inserting += Clock::now() - began;
        insert_signals += counts.first - before.first;
        insert_changes += counts.second - before.second;
        ++inserts;
        began = Clock::now();
        zub::core::with_tree_list_reload(list);
        settle();
        reloading += Clock::now() - began;
    }
    g_signal_handler_disconnect(record->model, handler);
    auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    double runs = double(inserts);
    state.counters["insert_us"] = us(inserting) / runs;
    state.counters["reload_us"] = us(reloading) / runs;
    state.counters["effect_us"] = us(effect) / runs;
    state.counters["ratio"] = us(inserting) / us(reloading);
    state.counters["splices_per_insert"] = double(insert_signals) / runs;
    state.counters["rows_changed_per_insert"] = double(insert_changes) / runs;
    record.reset();
    zub::reactive::Scope::dispose(scope);
    zub::core::install_tree(nullptr);
    gtk_window_destroy(GTK_WINDOW(window));
    settle();
}

}

BENCHMARK(insert_against_reload)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
