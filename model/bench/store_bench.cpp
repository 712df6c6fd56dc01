#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/track.hpp"
#include <zub/model/field_binding.hpp>
#include <zub/model/store.hpp>
#include <zub/model/undo.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

// A field write and the drain that re-runs its one reader, through a store of 10,000 tracks and
// through one signal per title, in the same run; a bound title edit key by key; one move among
// 10,000 records and the key-index rebuild it needs.
namespace zub::model {
namespace {

    using vitrello::Track;
    constexpr size_t TRACKS = 10000;
    // Writes go to the tracks in this stride, which visits all 10,000 in an order no prefetcher
    // follows (7919 is prime, so coprime with the count). The ratio is also measured in order
    // (stride 1), which shows how much of the difference is memory traffic.
    constexpr size_t STRIDE = 7919;

    std::vector<Track> tracks()
    {
        std::vector<Track> out;
        out.reserve(TRACKS);
        for (uint32_t id = 1; id <= TRACKS; ++id)
            out.push_back(Track { id, "Track " + std::to_string(id), 0, false, 0.0, 0.0 });
        return out;
    }

    const char* text_of(size_t i) { return (i & 1) ? "odd" : "even"; }

    struct StoreSide {
        Store<Track> store = Store<Track>::create(StoreData<Track>::from_records(tracks()));
        std::vector<FieldRef<Track, std::string>> titles;
        size_t reads { 0 };
        size_t stride { STRIDE };
        StoreSide()
        {
            titles.reserve(TRACKS);
            for (uint32_t id = 1; id <= TRACKS; ++id) {
                titles.push_back(vitrello::track_title(store, Key(id)));
                auto title = titles.back();
                reactive::Effect::create_in_phase(
                    [this, title] { reads += store.read_field_tracked(title).size(); }, 1);
            }
            reactive::drain_effects();
        }
        // Out of line, so that a profiler can single out the measured step.
        [[gnu::noinline]] void write(size_t i)
        {
            store.set_field(titles[(i * stride) % TRACKS], std::string(text_of(i)));
            reactive::drain_effects();
        }
    };

    struct SignalSide {
        std::vector<reactive::Signal<std::string>> titles;
        size_t reads { 0 };
        size_t stride { STRIDE };
        SignalSide()
        {
            titles.reserve(TRACKS);
            for (uint32_t id = 1; id <= TRACKS; ++id) {
                titles.push_back(reactive::Signal<std::string>::create("Track " + std::to_string(id)));
                auto title = titles.back();
                reactive::Effect::create_in_phase([this, title] { reads += title.get().size(); }, 1);
            }
            reactive::drain_effects();
        }
        [[gnu::noinline]] void write(size_t i)
        {
            titles[(i * stride) % TRACKS].set(std::string(text_of(i)));
            reactive::drain_effects();
        }
    };

    // The calling thread's processor time: other processes on a busy machine do not count.
    double thread_seconds()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }

    template <class Side> double nanoseconds_per_write(Side& side, size_t& next, size_t writes)
    {
        double start = thread_seconds();
        for (size_t k = 0; k < writes; ++k)
            side.write(next++);
        return (thread_seconds() - start) * 1e9 / double(writes);
    }

    double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    void BM_StoreFieldWriteAndDrain(benchmark::State& state)
    {
        StoreSide side;
        size_t i = 0;
        for (auto _ : state)
            side.write(i++);
        benchmark::DoNotOptimize(side.reads);
    }
    BENCHMARK(BM_StoreFieldWriteAndDrain);

    void BM_SignalWriteAndDrain(benchmark::State& state)
    {
        SignalSide side;
        size_t i = 0;
        for (auto _ : state)
            side.write(i++);
        benchmark::DoNotOptimize(side.reads);
    }
    BENCHMARK(BM_SignalWriteAndDrain);

    // Both sides in one run (the argument is the stride): each iteration is one round of 2,000
    // writes on either side, the side
    // that goes first alternating. The counters are the medians over the rounds of the time per
    // write on each side and of the store's time over the signals' in the same round.
    void BM_StoreOverSignalRatio(benchmark::State& state)
    {
        StoreSide store;
        SignalSide signals;
        store.stride = signals.stride = size_t(state.range(0));
        size_t store_next = 0;
        size_t signal_next = 0;
        std::vector<double> store_ns;
        std::vector<double> signal_ns;
        std::vector<double> ratios;
        constexpr size_t WRITES = 2000;
        for (auto _ : state) {
            double s;
            double g;
            if (ratios.size() % 2 == 0) {
                s = nanoseconds_per_write(store, store_next, WRITES);
                g = nanoseconds_per_write(signals, signal_next, WRITES);
            } else {
                g = nanoseconds_per_write(signals, signal_next, WRITES);
                s = nanoseconds_per_write(store, store_next, WRITES);
            }
            store_ns.push_back(s);
            signal_ns.push_back(g);
            ratios.push_back(s / g);
        }
        state.counters["store_ns"] = median(store_ns);
        state.counters["signal_ns"] = median(signal_ns);
        state.counters["store_over_signal"] = median(ratios);
        benchmark::DoNotOptimize(store.reads + signals.reads);
    }
    BENCHMARK(BM_StoreOverSignalRatio)->Arg(STRIDE)->Arg(1)->Iterations(31)->Unit(benchmark::kMillisecond);

    // A bound title edit of `keys` keystrokes (one character more each), then Enter, with an undo
    // history installed as on the model page. The time per key stays flat from 10 to 1,000 keys;
    // the only part that grows is the copy of the widget's text that each keystroke hands over.
    void BM_BoundEditPerKeystroke(benchmark::State& state)
    {
        auto history = UndoStack::install(100);
        Store<Track> store = Store<Track>::create(StoreData<Track>::from_records(tracks()));
        history->register_store(store);
        auto scope = reactive::Scope::new_child();
        auto binding = reactive::with_scope(scope, [&] {
            return TextFieldBinding<Track>::bind(
                vitrello::track_title(store, Key(5000)), std::nullopt, [](const std::string&, bool) {});
        });
        reactive::drain_effects();
        int64_t keys = state.range(0);
        std::string text;
        text.reserve(size_t(keys));
        for (auto _ : state) {
            text.clear();
            for (int64_t k = 0; k < keys; ++k) {
                text += 'x';
                binding->text_changed(text);
                reactive::drain_effects();
            }
            binding->submit();
            reactive::drain_effects();
        }
        state.SetItemsProcessed(state.iterations() * keys);
        state.counters["ns_per_key"] = benchmark::Counter(
            double(state.iterations() * keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        reactive::Scope::dispose(scope);
        history.reset();
    }
    BENCHMARK(BM_BoundEditPerKeystroke)->Arg(10)->Arg(100)->Arg(1000);

    // One move in 10,000 records through the store (the labelled edit with its change records and
    // the key-index rebuild).
    void BM_MoveIn10000(benchmark::State& state)
    {
        Store<Track> store = Store<Track>::create(StoreData<Track>::from_records(tracks()));
        size_t i = 0;
        for (auto _ : state) {
            store.move_record(Key(uint32_t(1 + (i * STRIDE) % TRACKS)), (i * 104729) % TRACKS);
            ++i;
        }
    }
    BENCHMARK(BM_MoveIn10000);

    // The key-index rebuild alone after one row move in 10,000 records.
    void BM_IndexRebuildAfterMoveIn10000(benchmark::State& state)
    {
        StoreData<Track> data = StoreData<Track>::from_records(tracks());
        size_t i = 0;
        for (auto _ : state) {
            state.PauseTiming();
            data.move_row((i * STRIDE) % TRACKS, (i * 104729) % TRACKS);
            ++i;
            state.ResumeTiming();
            data.rebuild_index();
        }
        benchmark::DoNotOptimize(data.find(Key(1)));
    }
    BENCHMARK(BM_IndexRebuildAfterMoveIn10000);

}
}

BENCHMARK_MAIN();
