// A page of 100 titled sections of four decorated labels each, mounted under a fresh column: once
// through the section builders ("<pass>/framework") and once written out with the plain
// containers and modifiers the sections stand for ("<pass>/plain"), on the headless tree and on
// GTK under the display (scripts/run-benchmarks prints the ratio of each pair's medians).
// The time is the mount's per page (in ms), "nodes" the nodes one page makes.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <vitrello/app_config.hpp>
#include <vitrello/pages/sections.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/font.hpp>

#include "gtk_bench_display.hpp"

namespace {

using zub::localization::LocalizedString;
using zub::pieces::BoxedPiece;
using zub::pieces::Decorated;
using zub::pieces::Label;

constexpr int SECTIONS = 100;
const char* const TITLES[] = { "ctl_buttons", "ctl_switches", "ctl_pickers", "ctl_indicators" };

Decorated element(int section, int index)
{
    return Decorated(Label("row " + std::to_string(section) + "." + std::to_string(index))).padding(4.0);
}

BoxedPiece framework_page()
{
    std::vector<BoxedPiece> sections;
    for (int s = 0; s < SECTIONS; ++s)
        sections.push_back(vitrello::pages::ViewSection::build(LocalizedString(TITLES[s % 4]),
            zub::pieces::child_tuple(element(s, 0), element(s, 1), element(s, 2), element(s, 3))));
    return zub::pieces::boxed(zub::pieces::column_of(std::move(sections)).spacing(16.0));
}

BoxedPiece plain_page()
{
    using zub::pieces::CrossAlignment;
    std::vector<BoxedPiece> sections;
    for (int s = 0; s < SECTIONS; ++s) {
        BoxedPiece body = zub::pieces::boxed(
            zub::pieces::column(element(s, 0), element(s, 1), element(s, 2), element(s, 3))
                .spacing(12.0)
                .alignment(CrossAlignment::Start));
        Decorated inner = Decorated(std::move(body)).flex();
        Decorated outer = Decorated(std::move(inner).into_piece()).flex();
        Decorated content = Decorated(std::move(outer).into_piece()).flex();
        Label title = Label(zub::pieces::TextArg(LocalizedString(TITLES[s % 4])))
                          .font(zub::spec::Font::style(zub::spec::Font::Headline));
        sections.push_back(Decorated(zub::pieces::column(std::move(title), std::move(content))
                                         .spacing(12.0)
                                         .alignment(CrossAlignment::Start))
                               .flex()
                               .padding(zub::pieces::EdgeInsets { 12, 12, 12, 12 })
                               .surface(zub::pieces::SurfaceStyle::Card, 10.0)
                               .into_piece());
    }
    return zub::pieces::boxed(zub::pieces::column_of(std::move(sections)).spacing(16.0));
}

size_t count_nodes(zub::core::NativeTree& tree, zub::core::NodeId node)
{
    size_t n = 1;
    for (zub::core::NodeId child : tree.node(node)->children)
        n += count_nodes(tree, child);
    return n;
}

void prepare_locale()
{
    static bool done = [] {
        zub::localization::install_localization("en", vitrello::app_catalog());
        return true;
    }();
    (void)done;
}

// Mounts the page made by `make` once per iteration in a scope of its own; the scope's disposal
// and the page's removal are not timed.
void mount_pages(benchmark::State& state, BoxedPiece (*make)(), bool on_gtk)
{
    prepare_locale();
    GtkWidget* window = nullptr;
    if (on_gtk) {
        if (!zub::gtk::bench::display_ready()) {
            state.SkipWithError("no display");
            return;
        }
        window = gtk_window_new();
        GtkWidget* content = zub::gtk::new_fixed_container();
        gtk_window_set_child(GTK_WINDOW(window), content);
        zub::core::install_tree(zub::gtk::make_gtk_tree(content, 800, 600));
        gtk_window_present(GTK_WINDOW(window));
        zub::gtk::bench::settle();
    } else {
        zub::core::install_tree(zub::core::make_headless_tree(800, 600));
    }
    size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BoxedPiece page = make();
        zub::reactive::ScopeKey scope = zub::reactive::Scope::new_child();
        zub::core::NodeId root = *zub::core::current_root();
        state.ResumeTiming();
        zub::core::NodeId built = zub::reactive::with_scope(
            scope, [&] { return zub::pieces::build_piece(std::move(page), root); });
        if (on_gtk)
            zub::gtk::bench::settle();
        state.PauseTiming();
        nodes = zub::core::with_tree([&](zub::core::NativeTree& tree) { return count_nodes(tree, built); });
        zub::reactive::Scope::dispose(scope);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, built);
        if (on_gtk)
            zub::gtk::bench::settle();
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(nodes);
    zub::core::install_tree(nullptr);
    if (window)
        gtk_window_destroy(GTK_WINDOW(window));
}

void BM_headless_framework(benchmark::State& state) { mount_pages(state, framework_page, false); }
void BM_headless_plain(benchmark::State& state) { mount_pages(state, plain_page, false); }
void BM_gtk_framework(benchmark::State& state) { mount_pages(state, framework_page, true); }
void BM_gtk_plain(benchmark::State& state) { mount_pages(state, plain_page, true); }

}

BENCHMARK(BM_headless_framework)->Name("sections_page_headless/framework")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_headless_plain)->Name("sections_page_headless/plain")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gtk_framework)->Name("sections_page_gtk/framework")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gtk_plain)->Name("sections_page_gtk/plain")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
