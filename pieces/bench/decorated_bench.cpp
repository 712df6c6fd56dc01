#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>

// 1,000 labels built under one container on the headless tree: plain labels, and labels in a
// decorated builder with 0, 1 (padding) and 3 (padding, flex, card) wrappers. Each iteration makes
// the pieces and builds them into a fresh container, then removes it (the removal is not timed).
// "us_per_piece" is the build time per label, "allocs_per_piece" the heap allocations per label
// (making and building the piece, nodes and widgets included).
namespace {

std::atomic<uint64_t> allocations { 0 };

}

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zub::pieces {
namespace {

    constexpr int LABELS = 1000;

    struct Fixture {
        zub::core::NativeTree* tree { nullptr };
        zub::reactive::ScopeKey scope;

        Fixture()
        {
            auto made = zub::core::make_headless_tree(800, 600);
            tree = made.get();
            zub::core::install_tree(std::move(made));
            scope = zub::reactive::Scope::new_child();
            zub::reactive::restore_owner(scope);
        }
        ~Fixture()
        {
            zub::reactive::Scope::dispose(scope);
            zub::reactive::restore_owner(zub::reactive::root_scope());
            zub::core::install_tree(nullptr);
        }
    };

    BoxedPiece make_label(int wrappers)
    {
        if (wrappers < 0)
            return boxed(label("Label"));
        Decorated decorated(label("Label"));
        if (wrappers >= 1)
            std::move(decorated).padding(Space::S);
        if (wrappers >= 3)
            std::move(decorated).flex().card();
        return std::move(decorated).into_piece();
    }

    // wrappers: -1 for plain labels.
    void build_labels(benchmark::State& state, int wrappers)
    {
        Fixture f;
        uint64_t counted = 0;
        double seconds = 0;
        for (auto _ : state) {
            state.PauseTiming();
            NodeId holder = zub::core::append_new_layout_node(
                f.tree->root(), std::make_shared<zub::core::PlainContainerLayout>());
            state.ResumeTiming();
            auto start = std::chrono::steady_clock::now();
            uint64_t before = allocations.load(std::memory_order_relaxed);
            for (int i = 0; i < LABELS; ++i)
                build_piece(make_label(wrappers), holder);
            counted += allocations.load(std::memory_order_relaxed) - before;
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
            zub::core::with_tree_call(&zub::core::NativeTree::remove_subtree, holder);
            state.ResumeTiming();
        }
        double pieces = double(state.iterations()) * LABELS;
        state.counters["us_per_piece"] = seconds * 1e6 / pieces;
        state.counters["allocs_per_piece"] = double(counted) / pieces;
    }

    void BM_PlainLabels(benchmark::State& state) { build_labels(state, -1); }
    void BM_DecoratedLabels(benchmark::State& state) { build_labels(state, int(state.range(0))); }

    BENCHMARK(BM_PlainLabels)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_DecoratedLabels)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}
}

BENCHMARK_MAIN();
