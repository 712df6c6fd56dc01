// AsyncData over the test task table: one table of scenarios through its state transitions.
#include <zub/reactive/async_data.hpp>

#include "reactive_fixture.hpp"
#include "test_host.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zub::reactive;

namespace {

using Data = AsyncData<int, int, std::string>;
using Kind = Data::Kind;

// A fetch that waits until the test completes it.
struct FetchGate {
    std::optional<zub::Result<int, std::string>> outcome;
    zub::Waker waker;
    void succeed(int value)
    {
        outcome.emplace(value);
        waker.wake();
    }
    void fail(std::string why)
    {
        outcome.emplace(zub::Err<std::string> { std::move(why) });
        waker.wake();
    }
};

// Holds a plain pointer: g++ 12 destroys an aggregate temporary of a co_await expression twice,
// so an awaiter with an owning member would release it twice.
struct FetchGateAwaiter {
    FetchGate* gate;
    bool await_ready() const { return gate->outcome.has_value(); }
    void await_suspend(std::coroutine_handle<>) { gate->waker = zub::current_waker(); }
    void await_resume() const { }
};

zub::Task<zub::Result<int, std::string>> gated(std::shared_ptr<FetchGate> gate)
{
    co_await FetchGateAwaiter { gate.get() };
    co_return *gate->outcome;
}

struct Harness {
    ScopeKey owner;
    Signal<std::optional<int>> key;
    Data data;
    std::vector<std::shared_ptr<FetchGate>> requests;
    bool instant { false }; // fetches that are complete before their first poll

    Harness(std::optional<int> first_key, bool keep_previous)
    {
        owner = Scope::new_child();
        restore_owner(owner);
        key = Signal<std::optional<int>>::create(first_key);
        data = Data::create([k = key] { return k.get(); },
            [this](int requested) {
                auto gate = std::make_shared<FetchGate>();
                if (instant)
                    gate->outcome.emplace(requested * 10);
                requests.push_back(gate);
                return gated(gate);
            },
            keep_previous);
        restore_owner(root_scope());
    }
    void settle()
    {
        zub::testing::run_posted_jobs();
        drain_effects();
    }
    void succeed(size_t request, int value)
    {
        requests.at(request)->succeed(value);
        settle();
    }
    void fail(size_t request, std::string why)
    {
        requests.at(request)->fail(std::move(why));
        settle();
    }
    void set_key(std::optional<int> k)
    {
        key.set(k);
        settle();
    }
    void refresh()
    {
        data.refresh();
        settle();
    }
    Data::Status status() const { return data.status_signal().get_untracked(); }
};

struct Expected {
    Kind kind;
    std::optional<int> value;
    bool stale;
    size_t fetches;
    std::optional<std::string> error;
};

struct Case {
    const char* name;
    std::optional<int> first_key;
    bool keep_previous;
    std::function<void(Harness&)> script;
    Expected expected;
};

class AsyncDataTest : public ReactiveTest {
protected:
    zub::testing::TestHost m_host;
};

TEST_F(AsyncDataTest, StateTable)
{
    const Case cases[] = {
        { "no key: idle and nothing fetched", std::nullopt, false, [](Harness&) {},
            { Kind::Idle, {}, false, 0, {} } },
        { "first load shows loading", 1, false, [](Harness&) {}, { Kind::Loading, {}, false, 1, {} } },
        { "first load succeeds", 1, false, [](Harness& h) { h.succeed(0, 10); },
            { Kind::Ready, 10, false, 1, {} } },
        { "refresh shows the value while refreshing", 1, false,
            [](Harness& h) {
                h.succeed(0, 10);
                h.refresh();
            },
            { Kind::Refreshing, 10, false, 2, {} } },
        { "refresh twice keeps only the second result", 1, false,
            [](Harness& h) {
                h.succeed(0, 10);
                h.refresh();
                h.refresh();
                h.succeed(2, 30);
                h.succeed(1, 20); // superseded: cancelled, and harmless if it completes anyway
            },
            { Kind::Ready, 30, false, 3, {} } },
        { "cancel during the first load returns to idle", 1, false,
            [](Harness& h) {
                h.data.cancel();
                h.settle();
                h.succeed(0, 10);
            },
            { Kind::Idle, {}, false, 1, {} } },
        { "cancel during a refresh keeps the old value", 1, false,
            [](Harness& h) {
                h.succeed(0, 10);
                h.refresh();
                h.data.cancel();
                h.settle();
                h.succeed(1, 20);
            },
            { Kind::Ready, 10, false, 2, {} } },
        { "cancel with nothing in flight changes nothing", 1, false,
            [](Harness& h) {
                h.succeed(0, 10);
                h.data.cancel();
                h.settle();
            },
            { Kind::Ready, 10, false, 1, {} } },
        { "a failed refresh keeps the value", 1, false,
            [](Harness& h) {
                h.succeed(0, 10);
                h.refresh();
                h.fail(1, "offline");
            },
            { Kind::Failed, 10, false, 2, "offline" } },
        { "key change without keep_previous drops the value", 1, false,
            [](Harness& h) {
                h.succeed(0, 10);
                h.set_key(2);
            },
            { Kind::Loading, {}, false, 2, {} } },
        { "and a failure after it retains nothing", 1, false,
            [](Harness& h) {
                h.succeed(0, 10);
                h.set_key(2);
                h.fail(1, "gone");
            },
            { Kind::Failed, {}, false, 2, "gone" } },
        { "key change with keep_previous shows the old value as stale", 1, true,
            [](Harness& h) {
                h.succeed(0, 10);
                h.set_key(2);
            },
            { Kind::Refreshing, 10, true, 2, {} } },
        { "a failure with keep_previous keeps the old value stale", 1, true,
            [](Harness& h) {
                h.succeed(0, 10);
                h.set_key(2);
                h.fail(1, "gone");
            },
            { Kind::Failed, 10, true, 2, "gone" } },
        { "a success with keep_previous is fresh", 1, true,
            [](Harness& h) {
                h.succeed(0, 10);
                h.set_key(2);
                h.succeed(1, 20);
            },
            { Kind::Ready, 20, false, 2, {} } },
        { "key becomes absent: idle", 1, false,
            [](Harness& h) {
                h.succeed(0, 10);
                h.set_key(std::nullopt);
            },
            { Kind::Idle, {}, false, 1, {} } },
        { "an unrelated re-run starts no request", 1, false,
            [](Harness& h) {
                h.succeed(0, 10);
                h.set_key(1);
            },
            { Kind::Ready, 10, false, 1, {} } },
        { "a fetch complete on its first poll is final at once", std::nullopt, false,
            [](Harness& h) {
                h.instant = true;
                h.key.set(4);
                drain_effects();
            },
            { Kind::Ready, 40, false, 1, {} } },
    };
    for (const Case& c : cases) {
        Harness h(c.first_key, c.keep_previous);
        h.settle();
        c.script(h);
        Data::Status status = h.status();
        EXPECT_EQ(status.state.kind, c.expected.kind) << c.name;
        EXPECT_EQ(
            status.state.value ? std::optional<int>(*status.state.value) : std::nullopt, c.expected.value)
            << c.name;
        EXPECT_EQ(status.stale, c.expected.stale) << c.name;
        EXPECT_EQ(h.requests.size(), c.expected.fetches) << c.name;
        EXPECT_EQ(status.state.error ? std::optional<std::string>(*status.state.error) : std::nullopt,
            c.expected.error)
            << c.name;
        Scope::dispose(h.owner);
        EXPECT_EQ(zub::testing::task_count(), 0u) << c.name << ": every request task is gone";
    }
}

TEST_F(AsyncDataTest, OwnerDisposedMidFlightWritesNothing)
{
    Harness h(1, false);
    auto status = h.data.status_signal();
    Scope::dispose(h.owner);
    EXPECT_EQ(zub::testing::task_count(), 0u) << "disposal cancelled the request";
    h.requests[0]->outcome.emplace(5); // nobody is waiting any more
    h.settle();
    EXPECT_EQ(status.try_get_untracked(), std::nullopt);
    h.data.cancel(); // a disposed resource: nothing happens
    h.data.refresh(); // a dropped write
}

TEST_F(AsyncDataTest, StatusReadersReRunOnTransitions)
{
    Harness h(1, false);
    std::vector<Kind> seen;
    Effect::create_in_phase([&] { seen.push_back(h.data.get().kind); }, 1);
    h.succeed(0, 7);
    h.refresh();
    EXPECT_EQ(seen, (std::vector<Kind> { Kind::Loading, Kind::Ready, Kind::Refreshing }));
    Scope::dispose(h.owner);
}

}
