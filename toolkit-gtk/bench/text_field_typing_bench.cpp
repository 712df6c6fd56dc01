// Typing 1,000 characters, one at a time, into a text field: the framework's field bound to a
// text signal (GTK's change report → the node's handler → the signal → the field's value binding,
// which finds the typed text and leaves the entry alone) against a bare GtkEntry whose "changed"
// handler copies the text into a std::string ("typing_1000_keys/framework" against
// "typing_1000_keys/gtk_entry"; scripts/run-benchmarks prints the ratio of the medians). The main
// context runs until it has nothing left after every key on both sides. The "us_per_key" counter is
// the time of one key. Needs a display (run under xvfb-run).
#include <string>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/pieces/inputs.hpp>
#include <zub/reactive/scope.hpp>

#include "gtk_bench_display.hpp"

namespace {

using zub::gtk::bench::display_ready;
using zub::gtk::bench::settle;

constexpr int KEYS = 1000;

// Types KEYS characters at the end of the editable, letting the main context finish each, then
// clears it the same way.
void type_keys(GtkWidget* editable)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < KEYS; ++i) {
        int position = -1;
        gtk_editable_insert_text(GTK_EDITABLE(editable), &letters[i % 26], 1, &position);
        settle();
    }
    gtk_editable_delete_text(GTK_EDITABLE(editable), 0, -1);
    settle();
}

void report_per_key(benchmark::State& state)
{
    state.counters["us_per_key"] = benchmark::Counter(
        double(KEYS) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void framework_field(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    GtkWidget* window = gtk_window_new();
    GtkWidget* content = zub::gtk::new_fixed_container();
    gtk_window_set_child(GTK_WINDOW(window), content);
    zub::core::install_tree(zub::gtk::make_gtk_tree(content, 400, 300));
    zub::gtk::install_event_sink(zub::gtk::core_event_sink());
    gtk_window_present(GTK_WINDOW(window));
    zub::reactive::ScopeKey scope = zub::reactive::Scope::new_root();
    auto text = zub::reactive::Signal<std::string>::create_in("", scope);
    zub::core::NodeId node = zub::reactive::with_scope(scope, [&] {
        return zub::pieces::build_piece(
            zub::pieces::boxed(zub::pieces::text_field(text)), *zub::core::current_root());
    });
    zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
    settle();
    GtkWidget* entry = zub::core::with_tree(
        [&](zub::core::NativeTree& tree) { return zub::gtk::widget_of(tree.node(node)->native_view); });
    for (auto _ : state) {
        type_keys(entry);
        if (!text.get_untracked().empty())
            state.SkipWithError("the field's text did not reach its signal");
    }
    report_per_key(state);
    zub::reactive::Scope::dispose(scope);
    zub::gtk::install_event_sink(nullptr);
    zub::core::install_tree(nullptr);
    gtk_window_destroy(GTK_WINDOW(window));
    settle();
}

void copy_text(GtkEditable* editable, gpointer data)
{
    *static_cast<std::string*>(data) = gtk_editable_get_text(editable);
}

void bare_entry(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    GtkWidget* window = gtk_window_new();
    GtkWidget* entry = gtk_entry_new();
    gtk_window_set_child(GTK_WINDOW(window), entry);
    gtk_window_present(GTK_WINDOW(window));
    std::string copy;
    g_signal_connect(entry, "changed", G_CALLBACK(copy_text), &copy);
    settle();
    for (auto _ : state) {
        type_keys(entry);
        benchmark::DoNotOptimize(copy);
    }
    report_per_key(state);
    gtk_window_destroy(GTK_WINDOW(window));
    settle();
}

}

BENCHMARK(framework_field)->Name("typing_1000_keys/framework")->Unit(benchmark::kMillisecond);
BENCHMARK(bare_entry)->Name("typing_1000_keys/gtk_entry")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
