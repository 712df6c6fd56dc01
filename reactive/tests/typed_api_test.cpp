// The typed surface: effects with compute/apply, untracked reads, batches and memo comparison.
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/memo.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>

#include "reactive_fixture.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace zub::reactive;

namespace {

using TypedApi = ReactiveTest;

TEST_F(TypedApi, OrdinaryEffectSkipsItsFirstApplicationAndThenAlwaysApplies)
{
    auto source = Signal<int>::create(1);
    std::vector<int> applied;
    Effect::create([source] { return source.get() / 2; }, [&](const int& v) { applied.push_back(v); });
    EXPECT_TRUE(applied.empty()) << "the run at creation only records";
    source.set(3); // 3 / 2 == 1 / 2: still applied, there is no comparison
    drain_effects();
    source.set(4);
    drain_effects();
    EXPECT_EQ(applied, (std::vector<int> { 1, 2 }));
}

TEST_F(TypedApi, EarlyEffectsApplyOnChangeOnly)
{
    struct Case {
        const char* name;
        std::function<void(Signal<double>, std::vector<double>&)> make;
        std::vector<double> writes;
        std::vector<double> applied; // NaN compared by isnan
    } cases[] = {
        { "new_early applies at creation",
            [](Signal<double> s, std::vector<double>& out) {
                Effect::create_early([s] { return s.get(); }, [&out](const double& v) { out.push_back(v); });
            },
            { 1.0, 1.0, 2.0 }, { 0.0, 1.0, 2.0 } },
        { "seeded with the current value skips creation",
            [](Signal<double> s, std::vector<double>& out) {
                Effect::create_early_seeded(
                    0.0, [s] { return s.get(); }, [&out](const double& v) { out.push_back(v); });
            },
            { 5.0 }, { 5.0 } },
        { "seeded with another value applies at creation",
            [](Signal<double> s, std::vector<double>& out) {
                Effect::create_early_seeded(
                    9.0, [s] { return s.get(); }, [&out](const double& v) { out.push_back(v); });
            },
            {}, { 0.0 } },
        { "+0 to -0 is no change, NaN always is",
            [](Signal<double> s, std::vector<double>& out) {
                Effect::create_early_seeded(
                    0.0, [s] { return s.get(); }, [&out](const double& v) { out.push_back(v); });
            },
            { -0.0, std::nan(""), std::nan("") }, { std::nan(""), std::nan("") } },
    };
    for (const Case& c : cases) {
        auto signal = Signal<double>::create(0.0);
        std::vector<double> applied;
        c.make(signal, applied);
        for (double w : c.writes) {
            signal.set(w);
            drain_effects();
        }
        ASSERT_EQ(applied.size(), c.applied.size()) << c.name;
        for (size_t i = 0; i < applied.size(); ++i) {
            if (std::isnan(c.applied[i]))
                EXPECT_TRUE(std::isnan(applied[i])) << c.name;
            else
                EXPECT_EQ(applied[i], c.applied[i]) << c.name;
        }
    }
}

// An early effect created outside a drain whose apply drains effects (as a settle that pumps
// events does), while another effect writes the first one's source back: the nested run must
// compare with the value on its way, and the outer run must not store its older value over the
// nested run's. Afterwards the stored value is what was applied last.
TEST_F(TypedApi, AnEarlyEffectRunAgainInsideItsOwnApplyEndsOnTheLastValue)
{
    struct Case {
        const char* name;
        bool seeded;
        std::string answer; // written back when the first apply is seen
    } cases[] = {
        { "unseeded, written back to a new value", false, "two" },
        { "seeded, written back to the seed", true, "zero" },
        { "unseeded, written back to the seed's text", false, "zero" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Signal<std::string>::create("one");
        auto applies = Signal<int>::create(0);
        std::vector<std::string> applied;
        Effect::create_early([applies] { return applies.get(); },
            [source, answer = c.answer](const int& n) {
                if (n == 1 && source.get_untracked() == "one")
                    source.set(answer);
            });
        auto apply = [&](const std::string& text) {
            applied.push_back(text);
            applies.set(applies.get_untracked() + 1);
            drain_effects();
        };
        if (c.seeded)
            Effect::create_early_seeded<std::string>(
                "zero", [source] { return source.get(); }, apply);
        else
            Effect::create_early([source] { return source.get(); }, apply);
        drain_effects();
        ASSERT_FALSE(applied.empty());
        EXPECT_EQ(applied.back(), c.answer);
        size_t before = applied.size();
        source.set(c.answer);
        drain_effects();
        EXPECT_EQ(applied.size(), before) << "the stored value is the one applied last";
        source.set("one");
        drain_effects();
        EXPECT_EQ(applied.back(), "one");
    }
}

TEST_F(TypedApi, EarlyEffectsRunBeforeOrdinaryOnesAndApplyIsUntracked)
{
    auto source = Signal<int>::create(0);
    auto read_in_apply = Signal<int>::create(0);
    std::vector<std::string> order;
    Effect::create([source] { return source.get(); }, [&](const int&) { order.push_back("ordinary"); });
    ScopeKey deep = Scope::new_child_of(Scope::new_child());
    restore_owner(deep);
    Effect::create_early([source] { return source.get(); },
        [&](const int&) {
            read_in_apply.get();
            order.push_back("early");
        });
    restore_owner(m_scope);
    order.clear();
    source.set(1);
    drain_effects();
    EXPECT_EQ(order, (std::vector<std::string> { "early", "ordinary" }));
    read_in_apply.set(1);
    drain_effects();
    EXPECT_EQ(order.size(), 2u) << "a read inside apply is no dependency";
}

TEST_F(TypedApi, EffectUnderADisposedScopeNeverRuns)
{
    ScopeKey dead = Scope::new_child();
    Scope::dispose(dead);
    restore_owner(dead);
    int computed = 0;
    Effect::create_early([&] { return ++computed; }, [](const int&) {});
    restore_owner(m_scope);
    EXPECT_EQ(computed, 0);
}

TEST_F(TypedApi, UntrackedReadsAreNoDependencies)
{
    auto tracked = Signal<int>::create(0);
    auto hidden = Signal<std::string>::create("a");
    int runs = 0;
    Effect::create_in_phase(
        [&] {
            ++runs;
            untrack([&] {
                hidden.get();
                untrack([&] { hidden.with([](const std::string&) {}); });
                hidden.get(); // still untracked after the inner call
            });
            hidden.get_untracked();
            hidden.with_untracked([](const std::string& v) { return v.size(); });
            EXPECT_EQ(hidden.try_with_untracked([](const std::string& v) { return v.size(); }),
                std::optional<size_t>(1));
            tracked.get(); // tracked again after untrack returned
        },
        1);
    hidden.set("b");
    drain_effects();
    EXPECT_EQ(runs, 1);
    tracked.set(1);
    drain_effects();
    EXPECT_EQ(runs, 2);
}

TEST_F(TypedApi, ReadInsideAnUpdateClosurePanicsAsAlreadyBorrowed)
{
    auto signal = Signal<int>::create(0);
    auto other = Signal<int>::create(0);
    EXPECT_THROW(signal.update([&](int& v) { v = other.get_untracked(); }), zub::Panic);
    EXPECT_EQ(signal.get(), 0);
    signal.with_untracked([&](const int&) { other.set(1); }); // another signal is fine
    EXPECT_EQ(other.get(), 1);
}

TEST_F(TypedApi, BatchReturnsTheActionsValueAndAnEmptyBatchDoesNotDrain)
{
    int hooks = 0;
    add_turn_end_hook([&] { ++hooks; });
    EXPECT_EQ(batch([] { return std::string("result"); }), "result");
    EXPECT_EQ(hooks, 0) << "nothing written, nothing deferred: no drain";
}

bool never_equal(const int&, const int&) { return false; }
bool same_parity(const int& a, const int& b) { return (a % 2) == (b % 2); }

TEST_F(TypedApi, MemoComparisonFunctionsDecideWhatIsAChange)
{
    struct Case {
        const char* name;
        std::function<Memo<int>(Signal<int>)> make;
        std::vector<int> writes;
        int expected_runs;
    } cases[] = {
        { "default equality: equal results stop",
            [](Signal<int> s) { return Memo<int>::create([s] { return s.get() * 0; }); }, { 1, 2 }, 1 },
        { "a comparison that never finds equal always propagates",
            [](Signal<int> s) {
                return Memo<int>::create_compared<&never_equal>([s] { return s.get() * 0; });
            },
            { 1, 2 }, 3 },
        { "the memo's own comparison",
            [](Signal<int> s) { return Memo<int>::create_compared<&same_parity>([s] { return s.get(); }); },
            { 2, 3, 5 }, 2 },
    };
    for (const Case& c : cases) {
        auto source = Signal<int>::create(0);
        Memo<int> memo = c.make(source);
        int runs = 0;
        Effect::create_in_phase(
            [&runs, memo] {
                memo.get();
                ++runs;
            },
            1);
        for (int w : c.writes) {
            source.set(w);
            drain_effects();
        }
        EXPECT_EQ(runs, c.expected_runs) << c.name;
    }
    int a = 1, b = 1;
    TypedCell<int> left(a), right(b);
    TypedCell<std::string> other("1");
    EXPECT_FALSE((memo_values_compared<int, &same_parity>(left, other))) << "another type is a change";
    EXPECT_TRUE((memo_values_compared<int, &same_parity>(left, right)));
}

}
