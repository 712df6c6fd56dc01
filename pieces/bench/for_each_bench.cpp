#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/for_each.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

// Repeated content over 10,000 items, each a label: one run that reverses the items, one that
// inserts an item at the front, one that removes an item. "created" and "removed" count the child
// nodes made and taken away per run (0, 1 and 0, 1 are the ideal).
namespace zub::pieces {
namespace {

    constexpr uint64_t ITEMS = 10000;

    struct Fixture {
        zub::core::NativeTree* tree { nullptr };
        zub::reactive::ScopeKey scope;
        zub::reactive::Signal<std::vector<uint64_t>> items;
        uint64_t created { 0 };
        uint64_t removed { 0 };

        Fixture()
        {
            auto made = zub::core::make_headless_tree(800, 600);
            zub::core::headless_toolkit(*made).on_create = [this](zub::core::HeadlessWidget&) { ++created; };
            tree = made.get();
            zub::core::install_tree(std::move(made));
            scope = zub::reactive::Scope::new_child();
            zub::reactive::restore_owner(scope);
            std::vector<uint64_t> start(ITEMS);
            for (uint64_t i = 0; i < ITEMS; ++i)
                start[i] = i;
            items = zub::reactive::Signal<std::vector<uint64_t>>::create(start);
            auto source = items;
            build_piece(boxed(ForEach<uint64_t, uint64_t>([source] { return source.get(); },
                            [](const uint64_t& item) { return item; },
                            [this](zub::reactive::Signal<uint64_t>, zub::reactive::Signal<uint64_t>) {
                                return make_piece([this](NodeId parent) {
                                    zub::core::NewNode node;
                                    node.kind = "zub.label";
                                    node.layout = std::make_shared<zub::core::NativeSizeLayout>();
                                    node.create_native = true;
                                    NodeId id = zub::core::append_new_node(parent, std::move(node));
                                    zub::reactive::Scope::on_cleanup(
                                        zub::reactive::current_scope(), [this] { ++removed; });
                                    return id;
                                });
                            })),
                tree->root());
            zub::reactive::drain_effects();
            created = 0;
        }
        ~Fixture()
        {
            zub::reactive::Scope::dispose(scope);
            zub::reactive::restore_owner(zub::reactive::root_scope());
            zub::core::install_tree(nullptr);
        }

        template <class Edit> void run(benchmark::State& state, Edit edit)
        {
            std::vector<uint64_t> now = items.get_untracked();
            uint64_t next = ITEMS;
            for (auto _ : state) {
                edit(now, next);
                items.set(now);
                zub::reactive::drain_effects();
            }
            double runs = double(state.iterations());
            state.counters["created"] = double(created) / runs;
            state.counters["removed"] = double(removed) / runs;
        }
    };

    void BM_ForEachReverse(benchmark::State& state)
    {
        Fixture f;
        f.run(state, [](std::vector<uint64_t>& now, uint64_t&) { std::reverse(now.begin(), now.end()); });
    }
    BENCHMARK(BM_ForEachReverse)->Unit(benchmark::kMicrosecond);

    void BM_ForEachInsertAtFront(benchmark::State& state)
    {
        Fixture f;
        f.run(state, [](std::vector<uint64_t>& now, uint64_t& next) { now.insert(now.begin(), next++); });
    }
    BENCHMARK(BM_ForEachInsertAtFront)->Unit(benchmark::kMicrosecond);

    void BM_ForEachRemoveOne(benchmark::State& state)
    {
        Fixture f;
        // The middle item goes; a fixed number of runs keeps the collection near 10,000 items.
        f.run(state,
            [](std::vector<uint64_t>& now, uint64_t&) { now.erase(now.begin() + long(now.size() / 2)); });
    }
    BENCHMARK(BM_ForEachRemoveOne)->Unit(benchmark::kMicrosecond)->Iterations(500);

}
}

BENCHMARK_MAIN();
