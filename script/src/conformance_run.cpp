#include <zub/script/conformance.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <coroutine>
#include <limits>

#include <zub/core/runtime/delays.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/log.hpp>
#include <zub/spec/placeholder.hpp>

#include "step_support.hpp"

// The conformance run: the run_tests and tests steps, the run kept per UI thread, and the task that
// runs the selected tests one after another.
namespace zub::script {

namespace {

    constexpr std::string_view LOG_TARGET = "zub_script::conformance";
    constexpr double DEFAULT_LIMIT_SECS = 30;

    struct ConformanceRun {
        ConformanceReport report;
        bool done { false };
    };

    std::shared_ptr<ConformanceRun>& current_run()
    {
        thread_local std::shared_ptr<ConformanceRun> run;
        return run;
    }

    // A registry with two tests of one name runs nothing: the table's own check first, then the
    // same rule over everything listed (tests registered at run time included).
    std::optional<std::string> invalid_registry(const std::vector<core::TestDescriptor>& listed)
    {
        if (auto checked = core::check_conformance_names(); checked.is_err())
            return checked.error();
        for (size_t i = 1; i < listed.size(); ++i)
            if (listed[i].name == listed[i - 1].name)
                return "duplicate conformance test name " + listed[i].name + "; rename one before running";
        return std::nullopt;
    }

    uint32_t limit_ms(double secs)
    {
        double ms = secs * 1000.0;
        if (std::isnan(ms) || ms <= 0)
            return 0;
        if (ms >= double(std::numeric_limits<uint32_t>::max()))
            return std::numeric_limits<uint32_t>::max();
        return uint32_t(ms);
    }

    zub::Task<TestOutcome> case_steps(core::TestDescriptor test, std::shared_ptr<TestContext> context)
    {
        if (!test.headless) {
            if (!core::begin_conformance_test(test))
                co_return "the app shows no test host: root its test build in `zub::test_host(..)` "
                          "(docs/testing.md)";
            reactive::drain_effects();
            // Actions are made before they are awaited, never as temporaries of the awaiting
            // expression.
            TestAction idle = TestAction::wait_idle();
            if (TestOutcome failed = co_await context->perform(std::move(idle)))
                co_return failed;
            if (std::optional<std::string> panic = core::take_test_failure())
                co_return "the page panicked: " + *panic;
            for (const std::string& name : test.initial_shots) {
                TestAction shot = TestAction::shot(name);
                if (TestOutcome failed = co_await context->perform(std::move(shot)))
                    co_return failed;
            }
        }
        std::unique_ptr<core::BoxedFuture> body = core::test_body(test, context);
        while (!body->poll(current_waker()))
            co_await std::suspend_always {};
        co_return context->outcome().value_or(std::nullopt);
    }

    // The whole of one test under its limit: the page shown, then the body.
    zub::LocalTask run_case(core::TestDescriptor test, std::shared_ptr<TestContext> context)
    {
        TestOutcome outcome = co_await case_steps(std::move(test), context);
        context->set_outcome(std::move(outcome));
    }

    std::vector<std::string> without_repeats(std::vector<std::string> entries)
    {
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
        return entries;
    }

    std::optional<std::string> skip_reason(const core::TestDescriptor& test)
    {
        for (core::Cap cap : test.needs) {
            core::Support support
                = core::with_tree([&](core::NativeTree& tree) { return tree.native_support(cap); });
            if (support == core::Support::Unsupported)
                return "Cap::" + std::string(core::cap_name(uint8_t(cap)).value_or(""))
                    + " is Unsupported on this toolkit";
        }
        for (const core::FeatureCheck& feature : test.feature_checks)
            if (feature.check && feature.check() == core::Support::Unsupported)
                return feature.name + " is Unsupported on this toolkit";
        return std::nullopt;
    }

    std::optional<std::string> placeholder_kind(const core::TestDescriptor& test)
    {
        std::vector<std::string_view> drawn = spec::placeholder_kinds();
        for (const std::string& entry : test.proves) {
            if (entry.rfind("kind:", 0) != 0)
                continue;
            std::string_view kind = std::string_view(entry).substr(5);
            if (std::find(drawn.begin(), drawn.end(), kind) != drawn.end())
                return std::string(kind);
        }
        return std::nullopt;
    }

    zub::LocalTask conformance_run_task(std::optional<double> case_timeout_secs,
        std::vector<std::string> filter, ShotPolicy policy, std::shared_ptr<ConformanceRun> run)
    {
        std::vector<core::TestDescriptor> selected;
        for (core::TestDescriptor& test : core::list_conformance_tests())
            if (matches_filter(filter, test.name))
                selected.push_back(std::move(test));
        bool used_host = false;
        for (size_t i = 0; i < selected.size(); ++i) {
            const core::TestDescriptor& test = selected[i];
            if (!test.headless)
                used_host = true;
            log::info(LOG_TARGET, "conformance: {} ({}/{})", test.name, i + 1, selected.size());
            const auto start = std::chrono::steady_clock::now();
            TestRecord record = TestRecord::start(test);
            std::vector<ShotRecord> kept;
            if (std::optional<std::string> reason = skip_reason(test)) {
                record.verdict = "skip";
                record.reason = std::move(reason);
            } else {
                auto context = TestContext::create();
                TimeLimited limited(core::box_future(run_case(test, context)), context,
                    test_time_limit(test, case_timeout_secs));
                std::optional<TestOutcome> outcome;
                while (!(outcome = limited.poll(current_waker())))
                    co_await std::suspend_always {};
                auto elapsed = [&] {
                    auto spent = std::chrono::steady_clock::now() - start;
                    auto secs = std::chrono::duration_cast<std::chrono::seconds>(spent);
                    return uint64_t(secs.count()) * 1000
                        + uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(spent - secs).count())
                        / 1000000;
                };
                if (std::optional<std::string> kind = placeholder_kind(test)) {
                    record.verdict = "skip";
                    record.reason = "no " + *kind + " renderer on this toolkit";
                    record.ms = elapsed();
                } else {
                    bool failed = outcome->has_value();
                    if (failed) {
                        record.verdict = "fail";
                        record.message = **outcome;
                        if (policy != ShotPolicy::Never) {
                            TestAction shot = TestAction::shot("failed");
                            (void)co_await context->perform(std::move(shot));
                        }
                    }
                    record.ms = elapsed();
                    record.native_unread = without_repeats(context->take_native_unread());
                    bool keep = policy == ShotPolicy::Always || (policy == ShotPolicy::OnFailure && failed);
                    for (TestContext::Shot& shot : context->take_shots()) {
                        if (!keep)
                            continue;
                        record.shots.push_back(shot.name);
                        kept.push_back({ test.name, shot.name, steps::encode_base64(shot.png) });
                    }
                }
            }
            run->report.tests.push_back(std::move(record));
            for (ShotRecord& shot : kept)
                run->report.shots.push_back(std::move(shot));
        }
        if (used_host)
            core::end_conformance_test();
        core::set_test_recording(false);
        run->done = true;
    }

}

struct TimeLimited::Sleep {
    core::DelayFuture future;
};

TimeLimited::TimeLimited(std::unique_ptr<core::BoxedFuture> body, std::shared_ptr<TestContext> context,
    std::optional<double> limit_secs)
    : m_body(std::move(body))
    , m_context(std::move(context))
    , m_limit_secs(limit_secs)
{
}

TimeLimited::~TimeLimited() = default;
TimeLimited::TimeLimited(TimeLimited&&) noexcept = default;

std::optional<TestOutcome> TimeLimited::poll(const Waker& waker)
{
    // The body is polled only when it asked to be: a coroutine body resumes wherever it waits, so
    // a wake meant for the limit must not reach it.
    bool finished = false;
    try {
        if (m_body_woken->exchange(false)) {
            auto woken = m_body_woken;
            finished = m_body->poll(Waker([woken, waker] {
                woken->store(true);
                waker.wake();
            }));
        }
    } catch (...) {
        return TestOutcome("panicked: " + core::panic_message_text(std::current_exception()));
    }
    if (finished)
        return m_context->outcome().value_or(std::nullopt);
    if (!m_limit_secs)
        return std::nullopt;
    if (!m_sleep)
        m_sleep = std::make_unique<Sleep>(Sleep { core::DelayFuture(limit_ms(*m_limit_secs)) });
    if (m_sleep->future.poll(waker))
        return TestOutcome("timed out after " + steps::number_text(*m_limit_secs) + " s");
    return std::nullopt;
}

std::optional<double> test_time_limit(
    const core::TestDescriptor& test, std::optional<double> case_timeout_secs)
{
    if (case_timeout_secs && !(*case_timeout_secs > 0))
        return std::nullopt;
    if (test.timeout_secs)
        return test.timeout_secs;
    if (case_timeout_secs)
        return case_timeout_secs;
    return DEFAULT_LIMIT_SECS;
}

Reply run_tests_step(const Step::RunTests& step)
{
    if (std::optional<std::string> invalid = invalid_registry(core::list_conformance_tests()))
        return steps::failure(*invalid, false);
    std::shared_ptr<ConformanceRun>& slot = current_run();
    if (slot && !slot->done)
        return steps::failure("tests running", true);
    if (slot) {
        std::shared_ptr<ConformanceRun> finished = std::move(slot);
        slot.reset();
        ConformanceReport report = std::exchange(finished->report, ConformanceReport {});
        auto json = report.to_json();
        if (json.is_err())
            return steps::failure("test report: " + json.error(), false);
        Reply reply;
        reply.data = std::move(json.value());
        return reply;
    }
    auto run = std::make_shared<ConformanceRun>();
    run->report.caps = capability_support_map();
    slot = run;
    core::set_test_recording(true);
    core::spawn_task(conformance_run_task(step.case_timeout_secs, step.filter, step.shots, run));
    return steps::failure("tests running", true);
}

Reply tests_step()
{
    std::vector<core::TestDescriptor> listed = core::list_conformance_tests();
    if (std::optional<std::string> invalid = invalid_registry(listed))
        return steps::failure(*invalid, false);
    Reply reply;
    reply.data = test_entries_json(listed);
    return reply;
}

}
