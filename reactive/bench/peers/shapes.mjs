// The shapes of ../propagation_bench.cpp and ../node_lifetime_bench.cpp on JavaScript signal
// libraries. A propagation op is the write or batch of writes at the head, with the effects it
// re-runs; a lifetime op creates a shape's nodes and disposes them, every node kept reachable
// until it is disposed (otherwise the engine may drop the allocation).
// Prints one JSON object: { library: { shape: [nanoseconds per op of each round] }, memory: { library: { shape:
// bytes per node } } }; the memory figures need `node --expose-gc`.
import * as alien from 'alien-signals';
import * as preact from '@preact/signals-core';

const libraries = {
  'alien-signals': {
    signal: (v) => { const s = alien.signal(v); return { get: () => s(), set: (x) => s(x) }; },
    computed: (fn) => { const c = alien.computed(fn); return { get: () => c() }; },
    effect: (fn) => alien.effect(fn),
    batch: (fn) => { alien.startBatch(); try { fn(); } finally { alien.endBatch(); } },
  },
  '@preact/signals-core': {
    signal: (v) => { const s = preact.signal(v); return { get: () => s.value, set: (x) => { s.value = x; } }; },
    computed: (fn) => { const c = preact.computed(fn); return { get: () => c.value }; },
    effect: (fn) => preact.effect(fn),
    batch: (fn) => preact.batch(fn),
  },
};

// Everything a shape creates stays reachable here, so the engine cannot drop the work.
const keep = [];
let sink = 0;
const busy = () => { let a = 0; for (let i = 0; i < 100; i++) a++; return a; };

const shapes = {
  deep_propagation(L) {
    const head = L.signal(0);
    let current = L.computed(() => head.get());
    for (let i = 0; i < 50; i++) { const previous = current; current = L.computed(() => previous.get() + 1); }
    const tip = current;
    keep.push(head, L.effect(() => { sink += tip.get(); }));
    let i = 0;
    return () => head.set(++i);
  },
  broad_propagation(L) {
    const head = L.signal(0);
    for (let i = 0; i < 1000; i++) {
      const current = L.computed(() => head.get() + i);
      const current2 = L.computed(() => current.get() + 1);
      keep.push(L.effect(() => { sink += current2.get(); }));
    }
    let i = 0;
    return () => head.set(++i);
  },
  diamond(L) {
    const head = L.signal(0);
    const sides = [];
    for (let i = 0; i < 5; i++) sides.push(L.computed(() => head.get() + 1));
    const sum = L.computed(() => sides.reduce((a, s) => a + s.get(), 0));
    keep.push(L.effect(() => { sink += sum.get(); }));
    let i = 0;
    return () => head.set(++i);
  },
  triangle(L) {
    const head = L.signal(0);
    const list = [];
    let current = L.computed(() => head.get());
    list.push(current);
    for (let i = 1; i < 10; i++) { const previous = current; current = L.computed(() => previous.get() + 1); list.push(current); }
    const sum = L.computed(() => list.reduce((a, s) => a + s.get(), 0));
    keep.push(L.effect(() => { sink += sum.get(); }));
    let i = 0;
    return () => head.set(++i);
  },
  mux(L) {
    const heads = [];
    for (let i = 0; i < 100; i++) heads.push(L.signal(i));
    const muxed = L.computed(() => heads.map((h) => h.get()));
    for (let i = 0; i < 100; i++) {
      const split = L.computed(() => muxed.get()[i]);
      const plus = L.computed(() => split.get() + 1);
      keep.push(L.effect(() => { sink += plus.get(); }));
    }
    let i = 0;
    return () => { ++i; heads[i % 100].set(i); };
  },
  repeated_observers(L) {
    const head = L.signal(0);
    const current = L.computed(() => { let r = 0; for (let i = 0; i < 30; i++) r += head.get(); return r; });
    keep.push(L.effect(() => { sink += current.get(); }));
    let i = 0;
    return () => head.set(++i);
  },
  unstable(L) {
    const head = L.signal(0);
    const doubled = L.computed(() => head.get() * 2);
    const inverse = L.computed(() => -head.get());
    const current = L.computed(() => {
      let r = 0;
      for (let i = 0; i < 20; i++) r += head.get() % 2 ? doubled.get() : inverse.get();
      return r;
    });
    keep.push(L.effect(() => { sink += current.get(); }));
    let i = 0;
    return () => head.set(++i);
  },
  avoidable_propagation(L) {
    const head = L.signal(0);
    const c1 = L.computed(() => head.get());
    const c2 = L.computed(() => (c1.get(), 0));
    const c3 = L.computed(() => (busy(), c2.get() + 1));
    const c4 = L.computed(() => c3.get() + 2);
    const c5 = L.computed(() => c4.get() + 3);
    keep.push(L.effect(() => { sink += c5.get(); busy(); }));
    let i = 0;
    return () => head.set(++i);
  },
  cellx_1000(L) {
    const start = [L.signal(1), L.signal(2), L.signal(3), L.signal(4)];
    let layer = start.map((s) => L.computed(() => s.get()));
    for (let i = 0; i < 1000; i++) {
      const m = layer;
      layer = [
        L.computed(() => m[1].get()),
        L.computed(() => m[0].get() - m[2].get()),
        L.computed(() => m[1].get() + m[3].get()),
        L.computed(() => m[2].get()),
      ];
      for (const cell of layer) keep.push(L.effect(() => { sink += cell.get(); }));
    }
    const end = layer;
    let flip = 0;
    return () => {
      flip ^= 1;
      L.batch(() => {
        start[0].set(flip ? 4 : 1); start[1].set(flip ? 3 : 2);
        start[2].set(flip ? 2 : 3); start[3].set(flip ? 1 : 4);
      });
      for (const cell of end) sink += cell.get();
    };
  },
  batch_100_writes(L) {
    const heads = [];
    for (let i = 0; i < 100; i++) {
      const head = L.signal(i);
      heads.push(head);
      const plus = L.computed(() => head.get() + 1);
      keep.push(L.effect(() => { sink += plus.get(); }));
    }
    const sum = L.computed(() => heads.reduce((a, h) => a + h.get(), 0));
    keep.push(L.effect(() => { sink += sum.get(); }));
    let i = 0;
    return () => { ++i; L.batch(() => { for (const head of heads) head.set(i); }); };
  },
};

// Five rounds of about 0.2 s each after a warm-up; the time per op of each round.
function measure(op) {
  for (let i = 0; i < 200; i++) op();
  const rounds = [];
  for (let round = 0; round < 5; round++) {
    let ops = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0n;
    while (elapsed < 200_000_000n) {
      for (let i = 0; i < 16; i++) op();
      ops += 16;
      elapsed = process.hrtime.bigint() - start;
    }
    rounds.push(Number(elapsed) / ops);
  }
  return rounds;
}

// The lifetime shapes call each library directly (no wrappers), as a page would. The disposal of
// a signal or memo is dropping the last reference; of an effect or scope, calling its stop.
const lifetimes = {
  'alien-signals': {
    create_1000_signals() {
      return () => { const list = []; for (let i = 0; i < 1000; i++) list.push(alien.signal(i)); keep[0] = list; };
    },
    create_1000_memo_effect_pairs() {
      const head = alien.signal(0);
      keep.push(head);
      return () => {
        const list = [];
        const stops = [];
        for (let i = 0; i < 1000; i++) {
          const memo = alien.computed(() => head() + i);
          list.push(memo);
          stops.push(alien.effect(() => { sink += memo(); }));
        }
        for (const stop of stops) stop();
        keep[0] = list;
      };
    },
    scope_of_100_each() {
      return () => {
        const list = [];
        const stop = alien.effectScope(() => {
          for (let i = 0; i < 100; i++) {
            const signal = alien.signal(i);
            const memo = alien.computed(() => signal() + 1);
            list.push(signal, memo);
            alien.effect(() => { sink += memo(); });
          }
        });
        stop();
        keep[0] = list;
      };
    },
  },
  '@preact/signals-core': {
    create_1000_signals() {
      return () => { const list = []; for (let i = 0; i < 1000; i++) list.push(preact.signal(i)); keep[0] = list; };
    },
    create_1000_memo_effect_pairs() {
      const head = preact.signal(0);
      keep.push(head);
      return () => {
        const list = [];
        const stops = [];
        for (let i = 0; i < 1000; i++) {
          const memo = preact.computed(() => head.value + i);
          list.push(memo);
          stops.push(preact.effect(() => { sink += memo.value; }));
        }
        for (const stop of stops) stop();
        keep[0] = list;
      };
    },
    // preact has no scopes: the scope is the list of its effects' stops.
    scope_of_100_each() {
      return () => {
        const list = [];
        const stops = [];
        for (let i = 0; i < 100; i++) {
          const signal = preact.signal(i);
          const memo = preact.computed(() => signal.value + 1);
          list.push(signal, memo);
          stops.push(preact.effect(() => { sink += memo.value; }));
        }
        for (const stop of stops) stop();
        keep[0] = list;
      };
    },
  },
};

// Heap bytes per node of 100,000 live nodes: the heap grown between two forced collections.
const memoryShapes = {
  'alien-signals': {
    memory_100000_signals: () => ({ make: (i) => alien.signal(i) }),
    memory_100000_memo_effect_pairs: () => {
      const head = alien.signal(0);
      return { make: (i) => { const memo = alien.computed(() => head() + i); return [memo, alien.effect(() => { sink += memo(); })]; }, head };
    },
  },
  '@preact/signals-core': {
    memory_100000_signals: () => ({ make: (i) => preact.signal(i) }),
    memory_100000_memo_effect_pairs: () => {
      const head = preact.signal(0);
      return { make: (i) => { const memo = preact.computed(() => head.value + i); return [memo, preact.effect(() => { sink += memo.value; })]; }, head };
    },
  },
};

function heapPerNode(shape, count = 100000) {
  const { make } = shape();
  globalThis.gc(); globalThis.gc();
  const before = process.memoryUsage().heapUsed;
  const list = [];
  for (let i = 0; i < count; i++) list.push(make(i));
  globalThis.gc(); globalThis.gc();
  const after = process.memoryUsage().heapUsed;
  for (const made of list) if (Array.isArray(made)) made[1]();
  return (after - before) / count;
}

// Arguments: a shape to run alone (empty: all), a library to run alone (empty: both). The peer
// script runs each library in its own process, so that neither inherits the other's heap.
const only = process.argv[2];
const onlyLibrary = process.argv[3];
const results = {};
for (const [library, L] of Object.entries(libraries)) {
  if (onlyLibrary && library !== onlyLibrary) continue;
  results[library] = {};
  // The lifetime shapes first, while the heap holds nothing of the propagation shapes.
  for (const [name, shape] of Object.entries(lifetimes[library])) {
    if (only && name !== only) continue;
    results[library][name] = measure(shape());
  }
  for (const [name, shape] of Object.entries(shapes)) {
    if (only && name !== only) continue;
    results[library][name] = measure(shape(L));
  }
}
if (typeof globalThis.gc === 'function') {
  results.memory = {};
  for (const [library, shapes] of Object.entries(memoryShapes)) {
    if (onlyLibrary && library !== onlyLibrary) continue;
    results.memory[library] = {};
    for (const [name, shape] of Object.entries(shapes)) {
      if (only && name !== only) continue;
      results.memory[library][name] = heapPerNode(shape);
    }
  }
}
results.sink = sink;
console.log(JSON.stringify(results));
