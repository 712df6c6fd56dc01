#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/track.hpp"
#include <zub/model/field_binding.hpp>
#include <zub/model/store.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

// A field write and the drain that re-runs its one reader, through a store of 10,000 tracks and
// through one signal per title, in the same run.
namespace zub::model {
namespace {

    using vitrello::Track;
    constexpr size_t TRACKS = 10000;

    std::vector<Track> tracks()
    {
        std::vector<Track> out;
        out.reserve(TRACKS);
        for (uint32_t id = 1; id <= TRACKS; ++id)
            out.push_back(Track { id, "Track " + std::to_string(id), 0, false, 0.0, 0.0 });
        return out;
    }

    struct StoreSide {
        Store<Track> store = Store<Track>::create(StoreData<Track>::from_records(tracks()));
        std::vector<FieldRef<Track, std::string>> titles;
        size_t reads { 0 };
        StoreSide()
        {
            for (uint32_t id = 1; id <= TRACKS; ++id) {
                titles.push_back(vitrello::track_title(store, Key(id)));
                auto title = titles.back();
                reactive::Effect::create_in_phase(
                    [this, title] { reads += store.read_field_tracked(title).size(); }, 1);
            }
            reactive::drain_effects();
        }
        void write(size_t i, std::string text)
        {
            store.set_field(titles[i % TRACKS], std::move(text));
            reactive::drain_effects();
        }
    };

    struct SignalSide {
        std::vector<reactive::Signal<std::string>> titles;
        size_t reads { 0 };
        SignalSide()
        {
            for (uint32_t id = 1; id <= TRACKS; ++id) {
                titles.push_back(reactive::Signal<std::string>::create("Track " + std::to_string(id)));
                auto title = titles.back();
                reactive::Effect::create_in_phase([this, title] { reads += title.get().size(); }, 1);
            }
            reactive::drain_effects();
        }
        void write(size_t i, std::string text)
        {
            titles[i % TRACKS].set(std::move(text));
            reactive::drain_effects();
        }
    };

    template <class Side> double seconds_per_write(Side& side, size_t writes)
    {
        auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < writes; ++i)
            side.write(i * 7919, (i & 1) ? "odd" : "even");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
            / double(writes);
    }

    void BM_StoreFieldWriteAndDrain(benchmark::State& state)
    {
        StoreSide side;
        size_t i = 0;
        for (auto _ : state)
            side.write(i++ * 7919, (i & 1) ? "odd" : "even");
        benchmark::DoNotOptimize(side.reads);
    }
    BENCHMARK(BM_StoreFieldWriteAndDrain);

    void BM_SignalWriteAndDrain(benchmark::State& state)
    {
        SignalSide side;
        size_t i = 0;
        for (auto _ : state)
            side.write(i++ * 7919, (i & 1) ? "odd" : "even");
        benchmark::DoNotOptimize(side.reads);
    }
    BENCHMARK(BM_SignalWriteAndDrain);

    // Both sides in one run, alternating rounds; the counter is the store's time over the signals'.
    void BM_StoreOverSignalRatio(benchmark::State& state)
    {
        StoreSide store;
        SignalSide signals;
        double store_time = 0;
        double signal_time = 0;
        for (auto _ : state) {
            store_time += seconds_per_write(store, 2000);
            signal_time += seconds_per_write(signals, 2000);
        }
        state.counters["store_over_signal"] = store_time / signal_time;
    }
    BENCHMARK(BM_StoreOverSignalRatio)->Iterations(10)->Unit(benchmark::kMillisecond);

    // One keystroke of a bound title edit; the time per key stays flat as the edit grows.
    void BM_BoundEditPerKeystroke(benchmark::State& state)
    {
        Store<Track> store = Store<Track>::create(StoreData<Track>::from_records(tracks()));
        auto scope = reactive::Scope::new_child();
        auto binding = reactive::with_scope(scope, [&] {
            return TextFieldBinding<Track>::bind(
                vitrello::track_title(store, Key(5000)), std::nullopt, [](const std::string&, bool) {});
        });
        int64_t keys = state.range(0);
        for (auto _ : state) {
            std::string text;
            for (int64_t k = 0; k < keys; ++k) {
                text += 'x';
                binding->text_changed(text);
                reactive::drain_effects();
            }
            binding->submit();
            reactive::drain_effects();
        }
        state.SetItemsProcessed(state.iterations() * keys);
        reactive::Scope::dispose(scope);
    }
    BENCHMARK(BM_BoundEditPerKeystroke)->Arg(100)->Arg(1000);

    // One move in 10,000 records, with the rebuild of the key index it needs.
    void BM_MoveIn10000(benchmark::State& state)
    {
        Store<Track> store = Store<Track>::create(StoreData<Track>::from_records(tracks()));
        size_t i = 0;
        for (auto _ : state) {
            store.move_record(Key(uint32_t(1 + (i * 7919) % TRACKS)), (i * 104729) % TRACKS);
            ++i;
        }
    }
    BENCHMARK(BM_MoveIn10000);

}
}

BENCHMARK_MAIN();
