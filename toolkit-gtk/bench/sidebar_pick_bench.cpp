// A row pick in a sidebar navigation of 52 destinations until the new page's widgets are realised
// ("row_pick/sidebar"), against building the same page into a plain container in place of the last
// one ("row_pick/plain_container": scripts/run-benchmarks prints the ratio of the pair's medians);
// and the whole view built with its 52 destinations in the sidebar form (one page shown) and in the
// overlay form (every page built). Needs a display (run under xvfb-run).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <zub/core/environment/ambient.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/pieces/sidebar_navigation.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_props.hpp>

#include "gtk_bench_display.hpp"

namespace zub::pieces {

template <> struct SidebarItemTraits<std::string> {
    static std::string key(const std::string& item) { return item; }
    static std::optional<std::string> none() { return std::string(); }
};

}

namespace {

using zub::core::NodeId;
using zub::gtk::bench::display_ready;
using zub::gtk::bench::settle;
namespace pieces = zub::pieces;

constexpr int DESTINATIONS = 52;
constexpr int LABELS_PER_PAGE = 40;

std::string destination(int index) { return "page-" + std::to_string(index); }

// One destination's page: a column of labels; the last one built is remembered, so that the
// benchmark can wait until it is realised.
struct PageProbe {
    NodeId last {};
};

pieces::BoxedPiece page_of(int index, std::shared_ptr<PageProbe> probe)
{
    return pieces::make_piece([index, probe](NodeId parent) {
        zub::core::PropsValue column_props = zub::core::PropsValue::make(zub::spec::ContainerProps {});
        zub::core::NewNode column;
        column.kind = "zub.container";
        column.props = &column_props;
        column.layout = std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config {});
        column.create_native = true;
        NodeId node = zub::core::append_new_node(parent, std::move(column));
        for (int i = 0; i < LABELS_PER_PAGE; ++i) {
            zub::core::PropsValue label_props = zub::core::PropsValue::make(
                zub::spec::LabelProps { "Line " + std::to_string(i) + " of " + destination(index) });
            zub::core::NewNode label;
            label.kind = "zub.label";
            label.props = &label_props;
            label.create_native = true;
            probe->last = zub::core::append_new_node(node, std::move(label));
        }
        return node;
    });
}

bool realised(NodeId node)
{
    GtkWidget* widget = zub::core::with_tree(
        [&](zub::core::NativeTree& tree) { return zub::gtk::widget_of(tree.node(node)->native_view); });
    return widget && gtk_widget_get_realized(widget);
}

struct Window {
    GtkWidget* window { nullptr };
    zub::reactive::ScopeKey scope {};

    void open()
    {
        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 1000, 720);
        GtkWidget* content = zub::gtk::new_fixed_container();
        gtk_window_set_child(GTK_WINDOW(window), content);
        zub::core::install_tree(zub::gtk::make_gtk_tree(content, 1000, 720));
        scope = zub::reactive::Scope::new_root();
        gtk_window_present(GTK_WINDOW(window));
        settle();
    }
    void close()
    {
        zub::reactive::Scope::dispose(scope);
        zub::reactive::drain_effects();
        zub::core::install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
        settle();
    }
};

NodeId build_view(Window& window, zub::reactive::Signal<std::string> selection, pieces::ColumnMode mode,
    const std::shared_ptr<PageProbe>& probe)
{
    std::vector<pieces::SidebarSource<std::string>> rows;
    for (int i = 0; i < DESTINATIONS; ++i) {
        pieces::SidebarRow<std::string> row { pieces::TextSource("Destination " + std::to_string(i)),
            destination(i) };
        if (i % 8 == 0)
            row.section = pieces::SidebarSection { "section-" + std::to_string(i / 8),
                pieces::TextSource("Section") };
        row.page = std::make_shared<const std::function<pieces::BoxedPiece()>>(
            [i, probe] { return page_of(i, probe); });
        rows.push_back(std::move(row));
    }
    NodeId nav = zub::reactive::with_scope(window.scope, [&] {
        return pieces::build_piece(
            std::make_unique<pieces::SidebarNavigation<std::string>>(
                pieces::SidebarNavigation<std::string>(selection, std::move(rows)).column_mode(mode)),
            *zub::core::current_root());
    });
    zub::reactive::drain_effects();
    zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
    settle();
    return nav;
}

void wait_realised(const PageProbe& probe)
{
    settle();
    while (!realised(probe.last))
        g_main_context_iteration(nullptr, TRUE);
}

void row_pick_sidebar(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    Window window;
    window.open();
    auto probe = std::make_shared<PageProbe>();
    auto selection = zub::reactive::Signal<std::string>::create_in(destination(0), window.scope);
    build_view(window, selection, pieces::ColumnMode::Split, probe);
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % DESTINATIONS;
        selection.set(destination(next));
        zub::reactive::drain_effects();
        wait_realised(*probe);
    }
    window.close();
}

void row_pick_plain_container(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    Window window;
    window.open();
    auto probe = std::make_shared<PageProbe>();
    NodeId holder = zub::reactive::with_scope(window.scope, [&] {
        zub::core::PropsValue props = zub::core::PropsValue::make(zub::spec::ContainerProps {});
        zub::core::NewNode node;
        node.kind = "zub.container";
        node.props = &props;
        node.layout = std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config {});
        node.create_native = true;
        return zub::core::append_new_node(*zub::core::current_root(), std::move(node));
    });
    std::optional<zub::reactive::ScopeKey> shown;
    std::optional<NodeId> page;
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % DESTINATIONS;
        if (shown)
            zub::reactive::Scope::dispose(*shown);
        if (page)
            zub::core::with_tree_remove_and_relayout(*page);
        shown = zub::reactive::with_scope(window.scope, [] { return zub::reactive::Scope::new_child(); });
        page = zub::reactive::with_scope(
            *shown, [&] { return pieces::build_piece(page_of(next, probe), holder); });
        zub::core::with_tree_request_layout();
        wait_realised(*probe);
    }
    window.close();
}

template <pieces::ColumnMode Mode> void build_all_destinations(benchmark::State& state)
{
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        Window window;
        window.open();
        auto probe = std::make_shared<PageProbe>();
        auto selection = zub::reactive::Signal<std::string>::create_in(destination(0), window.scope);
        build_view(window, selection, Mode, probe);
        wait_realised(*probe);
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
}

// The window narrowing to the medium width under a view built side by side with the three-step
// policy, which turns it into the medium overlay form (GTK has no adaptive tabs, so a narrower
// window would stack the columns): every destination's page is built; timed until the last one
// built is realised. Widening it again (one page kept) is not timed.
void switch_to_page_per_item(benchmark::State& state)
{
    using zub::core::WindowSizeClass;
    if (!display_ready()) {
        state.SkipWithError("no display");
        return;
    }
    Window window;
    window.open();
    NodeId root = *zub::core::current_root();
    auto width = [root](WindowSizeClass size) {
        zub::core::ambient_size_class(root, size, WindowSizeClass::Medium);
        zub::reactive::drain_effects();
    };
    width(WindowSizeClass::Expanded);
    auto probe = std::make_shared<PageProbe>();
    auto selection = zub::reactive::Signal<std::string>::create_in(destination(0), window.scope);
    std::vector<pieces::SidebarSource<std::string>> rows;
    for (int i = 0; i < DESTINATIONS; ++i) {
        pieces::SidebarRow<std::string> row { pieces::TextSource("Destination " + std::to_string(i)),
            destination(i) };
        row.page = std::make_shared<const std::function<pieces::BoxedPiece()>>(
            [i, probe] { return page_of(i, probe); });
        rows.push_back(std::move(row));
    }
    NodeId nav = zub::reactive::with_scope(window.scope, [&] {
        return pieces::build_piece(std::make_unique<pieces::SidebarNavigation<std::string>>(
                                       pieces::SidebarNavigation<std::string>(selection, std::move(rows))
                                           .adaptive_policy(pieces::AdaptivePolicy::ThreeStep)),
            root);
    });
    wait_realised(*probe);
    auto pages = [nav] {
        return zub::core::with_tree(
            [&](zub::core::NativeTree& tree) { return tree.node(nav)->children.size(); });
    };
    for (auto _ : state) {
        width(WindowSizeClass::Medium);
        wait_realised(*probe);
        state.PauseTiming();
        if (pages() != size_t(DESTINATIONS) + 1) {
            state.SkipWithError("the medium width did not bring the overlay form");
            break;
        }
        width(WindowSizeClass::Expanded);
        settle();
        state.ResumeTiming();
    }
    window.close();
}

}

BENCHMARK(switch_to_page_per_item)->Name("switch_0_to_2/52_destinations")->Unit(benchmark::kMillisecond);
BENCHMARK(row_pick_sidebar)->Name("row_pick/sidebar")->Unit(benchmark::kMillisecond);
BENCHMARK(row_pick_plain_container)->Name("row_pick/plain_container")->Unit(benchmark::kMillisecond);
BENCHMARK(build_all_destinations<pieces::ColumnMode::Split>)
    ->Name("build_52_destinations/sidebar_form")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(build_all_destinations<pieces::ColumnMode::Overlay>)
    ->Name("build_52_destinations/overlay_form")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
