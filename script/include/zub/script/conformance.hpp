#pragma once

// Conformance tests driven through the step executor: a test's body performs actions through its
// context, the runner walks the selected tests as one UI task, and the run_tests step hands the
// report to the automation client. A test is declared in `TESTS` (core) with a body made by
// conformance_body:
//
//     zub::core::TestDescriptor describe_slider(const zub::core::ConformanceTest&)
//     {
//         zub::core::TestDescriptor test;
//         test.proves = { "kind:zub.slider" };
//         test.body = zub::script::conformance_body(
//             [](zub::script::TestContext& context) -> zub::Task<zub::script::TestOutcome> {
//                 co_return co_await context.perform(zub::script::TestAction::set_value("volume", 3));
//             });
//         return test;
//     }

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/core/automation/conformance.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/task.hpp>
#include <zub/script/test_action.hpp>
#include <zub/script_protocol/json.hpp>
#include <zub/script_protocol/reply.hpp>
#include <zub/script_protocol/step.hpp>

namespace zub::script {

// None: success; otherwise the failure text.
using TestOutcome = std::optional<std::string>;

// The context of one running test: what its actions collected for the report. UI thread only.
class TestContext final : public core::TestDriver, public std::enable_shared_from_this<TestContext> {
public:
    struct Shot {
        std::string name;
        std::string png;
    };

    static std::shared_ptr<TestContext> create() { return std::shared_ptr<TestContext>(new TestContext()); }

    // Performs the action: translated into its step, attempted on this thread and attempted again
    // while it fails retryably, for up to 5 s. Nothing happens before the task is first polled.
    zub::Task<TestOutcome> perform(TestAction action);

    const std::vector<Shot>& shots() const { return m_shots; }
    const std::vector<std::string>& native_unread() const { return m_native_unread; }
    std::vector<Shot> take_shots() { return std::exchange(m_shots, {}); }
    std::vector<std::string> take_native_unread() { return std::exchange(m_native_unread, {}); }
    void add_shot(Shot shot) { m_shots.push_back(std::move(shot)); }
    void add_native_unread(std::string entry) { m_native_unread.push_back(std::move(entry)); }

    // How the body ended; set by the body conformance_body made.
    const std::optional<TestOutcome>& outcome() const { return m_outcome; }
    void set_outcome(TestOutcome outcome) { m_outcome = std::move(outcome); }

private:
    TestContext() = default;
    std::vector<Shot> m_shots;
    std::vector<std::string> m_native_unread;
    std::optional<TestOutcome> m_outcome;
};

// One action with its retries (the body of TestContext::perform): success, or the failure text.
zub::Task<TestOutcome> run_step_with_retry(std::shared_ptr<TestContext> context, TestAction action);

using ConformanceBody = std::function<zub::Task<TestOutcome>(TestContext& context)>;

// The descriptor body for a test written against a TestContext.
std::function<std::unique_ptr<core::BoxedFuture>(std::shared_ptr<core::TestDriver>)> conformance_body(
    ConformanceBody body);

// The report of one run.
struct TestRecord {
    std::string name {};
    std::string kind {}; // "headless" or "gui"
    std::string verdict { "pass" }; // "pass", "fail" or "skip"
    std::optional<std::string> message {};
    std::optional<std::string> reason {};
    uint64_t ms { 0 };
    std::vector<std::string> proves {};
    std::vector<std::string> shots {};
    std::vector<std::string> native_unread {};

    static TestRecord start(const core::TestDescriptor& test);
    Json to_json() const;
};

struct ShotRecord {
    std::string test;
    std::string name;
    std::string png_base64;
    Json to_json() const;
};

struct ConformanceReport {
    std::vector<TestRecord> tests;
    std::vector<ShotRecord> shots;
    std::map<std::string, std::string> caps;
    zub::Result<Json, std::string> to_json() const;
};

// The capability support table: each capability's name and "N", "E" or "-" as the installed
// backend answers now. UI thread, tree installed.
std::map<std::string, std::string> capability_support_map();

// The tests listing: one object per test, in the order given.
Json test_entries_json(const std::vector<core::TestDescriptor>& tests);

// Whether the run's filter selects the name: no patterns select everything; a pattern without
// '*' selects only that name; with '*', the text before the first '*' is a prefix, the pieces
// between stars follow at their leftmost places, and a last piece the pattern does not end with
// '*' is a suffix of what is left.
bool matches_filter(const std::vector<std::string>& patterns, std::string_view name);

// A test body with its time limit: the limit's sleep starts at the first poll that finds the body
// pending. Ready with the body's outcome (also when the limit passed in the same poll), with
// "panicked: {message}" when the body panicked, or "timed out after {secs} s".
class TimeLimited {
public:
    TimeLimited(std::unique_ptr<core::BoxedFuture> body, std::shared_ptr<TestContext> context,
        std::optional<double> limit_secs);
    ~TimeLimited();
    TimeLimited(TimeLimited&&) noexcept;
    std::optional<TestOutcome> poll(const Waker& waker);

private:
    struct Sleep;
    std::unique_ptr<core::BoxedFuture> m_body;
    std::shared_ptr<TestContext> m_context;
    std::optional<double> m_limit_secs;
    std::unique_ptr<Sleep> m_sleep;
    std::shared_ptr<std::atomic<bool>> m_body_woken { std::make_shared<std::atomic<bool>>(true) };
};

// The time limit of a test in a run: none when the run's case limit is given and not above 0;
// else the test's own, else the run's, else 30 s.
std::optional<double> test_time_limit(
    const core::TestDescriptor& test, std::optional<double> case_timeout_secs);

// The step handlers of run_tests and tests. UI thread, tree installed.
Reply run_tests_step(const Step::RunTests& step);
Reply tests_step();

}
