// A form of 200 rows, each a caption beside a text entry, laid out: through the framework (the
// form's rows share one caption column; the core's layout measures the widgets, places them and
// GTK allocates what it placed) against the same labels (wrapping, as the framework's are) and
// entries in a GtkGrid laid out by GTK ("<pass>/framework" against "<pass>/gtk_grid";
// scripts/run-benchmarks prints the ratio of the medians). Two passes: from cold, after every
// widget's size was invalidated, and at a new width, with the widgets' own measurements kept.
// Needs a display (run under xvfb-run).

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/pieces/form.hpp>
#include <zub/reactive/glib_host.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/node_props.hpp>

#include "gtk_bench_display.hpp"

namespace {

using zub::gtk::bench::display_ready;
using zub::gtk::bench::settle;

constexpr int ROWS = 200;
constexpr int HEIGHT = 600;
// The two widths a resize alternates between.
constexpr int WIDTHS[2] = { 640, 600 };

std::string caption(int row)
{
    switch (row % 4) {
    case 0:
        return "Name " + std::to_string(row);
    case 1:
        return "Postal code " + std::to_string(row);
    case 2:
        return "Telephone " + std::to_string(row);
    default:
        return "E-mail address " + std::to_string(row);
    }
}

// Lays `widget` out as its parent would at `width`: measured, then allocated at its height there.
void allocate(GtkWidget* widget, int width)
{
    int minimum = 0, natural = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
    int height = 0;
    gtk_widget_measure(
        widget, GTK_ORIENTATION_VERTICAL, std::max(width, minimum), nullptr, &height, nullptr, nullptr);
    gtk_widget_allocate(widget, std::max(width, minimum), std::max(height, HEIGHT), -1, nullptr);
}

struct FrameworkForm {
    GtkWidget* window { nullptr };
    GtkWidget* content { nullptr };
    zub::reactive::ScopeKey scope {};
    std::vector<GtkWidget*> leaves;

    void build()
    {
        window = gtk_window_new();
        content = zub::gtk::new_fixed_container();
        gtk_window_set_child(GTK_WINDOW(window), content);
        zub::core::install_tree(zub::gtk::make_gtk_tree(content, WIDTHS[0], HEIGHT));
        scope = zub::reactive::Scope::new_root();
        std::vector<zub::core::NodeId> fields(ROWS);
        zub::reactive::with_scope(scope, [&] {
            std::vector<zub::pieces::BoxedPiece> rows;
            for (int i = 0; i < ROWS; ++i) {
                zub::core::NodeId* built = &fields[size_t(i)];
                rows.push_back(zub::pieces::boxed(zub::pieces::form_row(
                    caption(i), zub::pieces::make_piece([built](zub::core::NodeId parent) {
                        zub::core::PropsValue props
                            = zub::core::PropsValue::make(zub::spec::TextFieldProps { "" });
                        zub::core::NewNode node;
                        node.kind = "zub.text_field";
                        node.props = &props;
                        node.layout = std::make_shared<zub::core::NativeSizeLayout>();
                        node.create_native = true;
                        *built = zub::core::append_new_node(parent, std::move(node));
                        return *built;
                    }))));
            }
            zub::pieces::build_piece(
                zub::pieces::boxed(zub::pieces::Form(std::move(rows))), *zub::core::current_root());
        });
        zub::core::with_tree([&](zub::core::NativeTree& tree) {
            for (zub::core::NodeId field : fields) {
                leaves.push_back(zub::gtk::widget_of(tree.node(field)->native_view));
                zub::core::NodeId row = tree.node(field)->parent;
                leaves.push_back(zub::gtk::widget_of(tree.node(tree.node(row)->children[0])->native_view));
            }
        });
        lay_out(WIDTHS[0]);
        gtk_window_present(GTK_WINDOW(window));
        settle();
    }
    void invalidate()
    {
        for (GtkWidget* leaf : leaves)
            gtk_widget_queue_resize(leaf);
        zub::core::with_tree([](zub::core::NativeTree& tree) {
            tree.invalidate_all_layout();
            tree.request_layout();
        });
    }
    void lay_out(int width)
    {
        zub::core::with_tree([width](zub::core::NativeTree& tree) {
            tree.set_viewport_size(width, HEIGHT);
            tree.flush_layout();
        });
        allocate(content, width);
    }
    void tear_down()
    {
        zub::reactive::Scope::dispose(scope);
        zub::core::install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
        settle();
    }
};

struct GridForm {
    GtkWidget* window { nullptr };
    GtkWidget* grid { nullptr };
    std::vector<GtkWidget*> leaves;

    void build()
    {
        window = gtk_window_new();
        grid = gtk_grid_new();
        gtk_grid_set_row_spacing(GTK_GRID(grid), guint(zub::pieces::FORM_SPACING));
        gtk_grid_set_column_spacing(GTK_GRID(grid), guint(zub::pieces::FORM_LABEL_GAP));
        gtk_window_set_child(GTK_WINDOW(window), grid);
        for (int i = 0; i < ROWS; ++i) {
            GtkWidget* label = gtk_label_new(caption(i).c_str());
            gtk_widget_set_halign(label, GTK_ALIGN_END);
            // As the framework's labels are made: wrapping between words, else anywhere.
            gtk_label_set_wrap(GTK_LABEL(label), TRUE);
            gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
            GtkWidget* entry = gtk_entry_new();
            gtk_widget_set_halign(entry, GTK_ALIGN_START);
            gtk_grid_attach(GTK_GRID(grid), label, 0, i, 1, 1);
            gtk_grid_attach(GTK_GRID(grid), entry, 1, i, 1, 1);
            leaves.push_back(entry);
            leaves.push_back(label);
        }
        lay_out(WIDTHS[0]);
        gtk_window_present(GTK_WINDOW(window));
        settle();
    }
    void invalidate()
    {
        for (GtkWidget* leaf : leaves)
            gtk_widget_queue_resize(leaf);
    }
    void lay_out(int width) { allocate(grid, width); }
    void tear_down()
    {
        gtk_window_destroy(GTK_WINDOW(window));
        settle();
    }
};

template <class Form> void from_cold(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    Form form;
    form.build();
    for (auto _ : state) {
        state.PauseTiming();
        form.invalidate();
        state.ResumeTiming();
        form.lay_out(WIDTHS[0]);
    }
    form.tear_down();
}

template <class Form> void at_a_new_width(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    Form form;
    form.build();
    size_t turn = 0;
    for (auto _ : state)
        form.lay_out(WIDTHS[++turn % 2]);
    form.tear_down();
}

}

BENCHMARK(from_cold<FrameworkForm>)->Name("form_200_rows_cold/framework")->Unit(benchmark::kMillisecond);
BENCHMARK(from_cold<GridForm>)->Name("form_200_rows_cold/gtk_grid")->Unit(benchmark::kMillisecond);
BENCHMARK(at_a_new_width<FrameworkForm>)
    ->Name("form_200_rows_resize/framework")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(at_a_new_width<GridForm>)->Name("form_200_rows_resize/gtk_grid")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
