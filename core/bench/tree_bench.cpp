#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>

// Counts heap allocations, so the update benchmark can show that an update allocates nothing.
static std::atomic<uint64_t> g_allocations { 0 };
static void* counted_alloc(std::size_t size, std::size_t alignment)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    size = size ? size : 1;
    void* p = alignment > alignof(std::max_align_t)
        ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
        : std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t size) { return counted_alloc(size, 0); }
void* operator new[](std::size_t size) { return counted_alloc(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return counted_alloc(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return counted_alloc(size, std::size_t(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace zub::core {
namespace {

    struct LabelText {
        uint8_t tag { 3 };
        std::string text;
        static void note_piece_state(const LabelText& p, PieceState& s)
        {
            if (p.tag == 3)
                s.text = p.text;
        }
    };

    class CountingHandler final : public NodeHandler {
    public:
        uint64_t seen { 0 };
        void call(const NativeEvent&) override { ++seen; }
    };

    NativeTree* install_headless()
    {
        auto tree = make_headless_tree(800, 600);
        NativeTree* raw = tree.get();
        install_tree(std::move(tree));
        return raw;
    }

    NodeId new_node(NativeTree& tree, std::string_view kind, bool native)
    {
        NewNode spec;
        spec.kind = kind;
        spec.create_native = native;
        return tree.create_node(std::move(spec));
    }

    // Create, attach and remove 10,000 nodes (labels in containers of ten), then the layout pass
    // that releases their widgets.
    void create_attach_remove_10k(benchmark::State& state)
    {
        install_headless();
        for (auto _ : state) {
            with_tree([](NativeTree& tree) {
                NodeId box = new_node(tree, "zub.container", true);
                tree.append_child(tree.root(), box);
                for (int group = 0; group < 1000; ++group) {
                    NodeId row = new_node(tree, "zub.layout", false);
                    tree.append_child(box, row);
                    for (int i = 0; i < 9; ++i)
                        tree.append_child(row, new_node(tree, "zub.label", true));
                }
                tree.remove_node(box);
                tree.flush_layout();
            });
        }
        state.SetItemsProcessed(state.iterations() * 10001);
        install_tree(nullptr);
    }
    BENCHMARK(create_attach_remove_10k)->Unit(benchmark::kMillisecond);

    // One label text update through the accessor, the piece-state cache and the widget hook.
    void label_update(benchmark::State& state)
    {
        install_headless();
        NodeId label = with_tree([](NativeTree& tree) {
            NodeId id = new_node(tree, "zub.label", true);
            tree.append_child(tree.root(), id);
            return id;
        });
        const std::string text = "Seven apples";
        with_tree_update_node(label, LabelText { 3, text });
        uint64_t before = g_allocations.load();
        for (auto _ : state)
            with_tree_update_node(label, LabelText { 3, text });
        state.counters["allocs/update"]
            = benchmark::Counter(double(g_allocations.load() - before) / double(state.iterations()));
        install_tree(nullptr);
    }
    BENCHMARK(label_update);

    // The pump delivering 1,000 queued events to one handler (posted inside one operation).
    void pump_1000_events(benchmark::State& state)
    {
        install_headless();
        auto handler = std::make_shared<CountingHandler>();
        NodeId target = with_tree([&](NativeTree& tree) {
            NodeId id = new_node(tree, "zub.button", true);
            tree.append_child(tree.root(), id);
            tree.add_event_handler(id, handler);
            return id;
        });
        for (auto _ : state) {
            with_tree([&](NativeTree&) {
                for (int i = 0; i < 1000; ++i)
                    post_event(target.key(), NativeEvent::tap());
            });
        }
        if (handler->seen != uint64_t(state.iterations()) * 1000)
            state.SkipWithError("events were lost");
        state.SetItemsProcessed(state.iterations() * 1000);
        install_tree(nullptr);
    }
    BENCHMARK(pump_1000_events)->Unit(benchmark::kMicrosecond);

}
}

BENCHMARK_MAIN();
