// A page of 1,000 labels and 200 buttons realised and shown, and 1,000 label texts changed in one
// turn, each measured against the same widgets made with GTK calls directly ("<pass>/framework"
// against "<pass>/direct_gtk": scripts/run-benchmarks prints the ratio of the pair's medians after
// a warm-up of each). Needs a display (run under xvfb-run).

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/pieces/leaf_bindings.hpp>
#include <zub/reactive/glib_host.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_props.hpp>

#include "gtk_bench_display.hpp"

namespace {

using zub::gtk::bench::display_ready;
using zub::gtk::bench::settle;

constexpr int LABELS = 1000;
constexpr int BUTTON_EVERY = 5; // 200 buttons among the labels

std::string label_text(int round, int index)
{
    return "text " + std::to_string(round) + "/" + std::to_string(index);
}

template <class P>
zub::core::NodeId append(
    zub::core::NodeId parent, std::string_view kind, P props, zub::core::LayoutRef layout = {})
{
    zub::core::PropsValue boxed = zub::core::PropsValue::make(std::move(props));
    zub::core::NewNode node;
    node.kind = kind;
    node.props = &boxed;
    node.layout = std::move(layout);
    node.create_native = true;
    return zub::core::append_new_node(parent, std::move(node));
}

// The page through the framework: a column node, labels bound to one round signal, buttons; the
// tree's layout places every widget. A round change is one signal write whose effects send one
// text update per label.
struct FrameworkPage {
    GtkWidget* window { nullptr };
    zub::reactive::ScopeKey scope {};
    std::optional<zub::reactive::Signal<int>> round;

    void build()
    {
        window = gtk_window_new();
        GtkWidget* content = zub::gtk::new_fixed_container();
        gtk_window_set_child(GTK_WINDOW(window), content);
        zub::core::install_tree(zub::gtk::make_gtk_tree(content, 800, 600));
        scope = zub::reactive::Scope::new_root();
        round = zub::reactive::Signal<int>::create_in(0, scope);
        zub::reactive::with_scope(scope, [&] {
            zub::core::NodeId column
                = append(*zub::core::current_root(), "zub.container", zub::spec::ContainerProps {},
                    std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config {}));
            for (int i = 0; i < LABELS; ++i) {
                std::string initial = label_text(0, i);
                zub::core::NodeId label = append(column, "zub.label", zub::spec::LabelProps { initial });
                auto source = *round;
                zub::pieces::bind_label_text(label,
                    zub::pieces::TextSource::dynamic([source, i] { return label_text(source.get(), i); }),
                    initial);
                if (i % BUTTON_EVERY == 0)
                    append(
                        column, "zub.button", zub::spec::ButtonProps { "button " + std::to_string(i / 5) });
            }
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        });
        gtk_window_present(GTK_WINDOW(window));
        settle();
    }
    void update(int next)
    {
        round->set(next);
        settle();
    }
    void tear_down()
    {
        zub::reactive::Scope::dispose(scope);
        round.reset();
        zub::core::install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
        settle();
    }
};

// The same widgets made and placed with GTK calls, stacked in a GtkFixed at their natural heights.
struct DirectPage {
    GtkWidget* window { nullptr };
    std::vector<GtkWidget*> labels;

    void build()
    {
        window = gtk_window_new();
        GtkWidget* fixed = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(window), fixed);
        labels.clear();
        int y = 0;
        auto put = [&](GtkWidget* widget) {
            gtk_fixed_put(GTK_FIXED(fixed), widget, 0, y);
            int natural = 0;
            gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
            y += natural;
        };
        for (int i = 0; i < LABELS; ++i) {
            GtkWidget* label = gtk_label_new(label_text(0, i).c_str());
            gtk_label_set_wrap(GTK_LABEL(label), TRUE);
            gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
            put(label);
            labels.push_back(label);
            if (i % BUTTON_EVERY == 0)
                put(gtk_button_new_with_label(("button " + std::to_string(i / 5)).c_str()));
        }
        gtk_window_present(GTK_WINDOW(window));
        settle();
    }
    void update(int next)
    {
        for (size_t i = 0; i < labels.size(); ++i)
            gtk_label_set_text(GTK_LABEL(labels[i]), label_text(next, int(i)).c_str());
        settle();
    }
    void tear_down()
    {
        gtk_window_destroy(GTK_WINDOW(window));
        settle();
    }
};

template <class Page> void realise_and_show(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        Page page;
        page.build();
        state.PauseTiming();
        page.tear_down();
        state.ResumeTiming();
    }
}

template <class Page> void update_texts(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    Page page;
    page.build();
    int round = 0;
    for (auto _ : state)
        page.update(++round);
    page.tear_down();
}

}

BENCHMARK(realise_and_show<FrameworkPage>)->Name("realise_and_show/framework")->Unit(benchmark::kMillisecond);
BENCHMARK(realise_and_show<DirectPage>)->Name("realise_and_show/direct_gtk")->Unit(benchmark::kMillisecond);
BENCHMARK(update_texts<FrameworkPage>)->Name("update_1000_texts/framework")->Unit(benchmark::kMillisecond);
BENCHMARK(update_texts<DirectPage>)->Name("update_1000_texts/direct_gtk")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
