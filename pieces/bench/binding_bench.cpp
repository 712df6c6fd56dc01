#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_updates.hpp>

// 1,000 labels whose texts derive from one signal; every write changes the texts of half of them
// (the even labels show the count, the odd ones its parity class, which stays put). Bound: the
// bindings recompute, compare and send the changed texts. Direct: the same changed texts sent with
// update_node, without reactive state. "tree_calls" counts the updates that reached the widgets per
// write.
namespace zub::pieces {
namespace {

    constexpr int LABELS = 1000;

    struct Fixture {
        zub::core::HeadlessToolkit* toolkit { nullptr };
        std::vector<zub::core::NodeId> labels;
        uint64_t updates { 0 };
        zub::reactive::ScopeKey scope;

        Fixture()
        {
            auto made = zub::core::make_headless_tree(800, 600);
            toolkit = &zub::core::headless_toolkit(*made);
            toolkit->on_update
                = [this](zub::core::HeadlessWidget&, const zub::core::PropsValue&) { ++updates; };
            zub::core::NativeTree* tree = made.get();
            zub::core::install_tree(std::move(made));
            scope = zub::reactive::Scope::new_child();
            zub::reactive::restore_owner(scope);
            for (int i = 0; i < LABELS; ++i) {
                zub::core::NewNode node;
                node.kind = "zub.label";
                node.layout = std::make_shared<zub::core::NativeSizeLayout>();
                node.create_native = true;
                labels.push_back(zub::core::append_new_node(tree->root(), std::move(node)));
            }
        }
        ~Fixture()
        {
            zub::reactive::Scope::dispose(scope);
            zub::reactive::restore_owner(zub::reactive::root_scope());
            zub::core::install_tree(nullptr);
        }
    };

    std::string text_of(int label, int64_t count)
    {
        return label % 2 == 0 ? "label " + std::to_string(label) + " shows " + std::to_string(count)
                              : "label " + std::to_string(label) + " stays";
    }

    void BM_BoundLabels(benchmark::State& state)
    {
        Fixture f;
        zub::reactive::Signal<int64_t> count = zub::reactive::Signal<int64_t>::create(0);
        for (int i = 0; i < LABELS; ++i) {
            zub::core::NodeId node = f.labels[size_t(i)];
            bind<std::string>([count, i] { return text_of(i, count.get()); },
                [node](const std::string& text) {
                    zub::core::with_tree_update_node_relayout(
                        node, zub::spec::LabelUpdate::text(text), false);
                });
        }
        int64_t n = 0;
        f.updates = 0;
        for (auto _ : state) {
            count.set(++n);
            zub::reactive::drain_effects();
        }
        state.counters["tree_calls"] = benchmark::Counter(double(f.updates) / double(state.iterations()));
    }
    BENCHMARK(BM_BoundLabels)->Unit(benchmark::kMicrosecond);

    void BM_DirectUpdates(benchmark::State& state)
    {
        Fixture f;
        int64_t n = 0;
        f.updates = 0;
        for (auto _ : state) {
            ++n;
            for (int i = 0; i < LABELS; i += 2)
                zub::core::with_tree_update_node_relayout(
                    f.labels[size_t(i)], zub::spec::LabelUpdate::text(text_of(i, n)), false);
        }
        state.counters["tree_calls"] = benchmark::Counter(double(f.updates) / double(state.iterations()));
    }
    BENCHMARK(BM_DirectUpdates)->Unit(benchmark::kMicrosecond);

}
}

BENCHMARK_MAIN();
