#include <zub/script/conformance.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <zub/core/runtime/delays.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/script/bridge.hpp>
#include <zub/script/executor.hpp>

#include "step_support.hpp"

// Performing one action of a conformance test: its step is attempted on the UI thread as an
// automation request would be, and attempted again while it fails retryably, within 5 s.
namespace zub::script {

namespace {

    constexpr uint32_t RETRY_BUDGET_MS = 5000;
    constexpr uint32_t RETRY_WAIT_MS = 100;
    constexpr uint32_t QUICK_RETRY_WAIT_MS = 16;

    uint32_t pause_ms(double secs)
    {
        double ms = secs * 1000.0;
        if (std::isnan(ms) || ms <= 0)
            return 0;
        if (ms >= double(std::numeric_limits<uint32_t>::max()))
            return std::numeric_limits<uint32_t>::max();
        return uint32_t(ms);
    }

    bool reports_unread(ActionKind kind)
    {
        return kind == ActionKind::AssertNative || kind == ActionKind::AssertFrame
            || kind == ActionKind::AssertDisplayed || kind == ActionKind::SamplePixel;
    }

    void collect(TestContext& context, const TestAction& action, const Reply& reply)
    {
        if (action.kind() == ActionKind::Shot && reply.png_base64)
            context.add_shot({ action.shot_name(), steps::decode_base64(*reply.png_base64) });
        if (!reports_unread(action.kind()) || !reply.data || !reply.data->is_object())
            return;
        auto unread = reply.data->find("unread");
        if (unread == reply.data->end() || !unread->is_array())
            return;
        for (const Json& name : *unread)
            if (name.is_string())
                context.add_native_unread(action.element_id() + " " + name.get<std::string>());
    }

    zub::Task<TestOutcome> perform_action(std::shared_ptr<TestContext> context, TestAction action)
    {
        if (action.kind() == ActionKind::Pause) {
            co_await core::delay_for(pause_ms(action.pause_secs()));
            co_return std::nullopt;
        }
        if (TestOutcome failed = co_await run_step_with_retry(context, action))
            co_return failed;
        // A passing text or value assertion is checked against the native widget as well.
        NativeExpectation expected;
        switch (action.kind()) {
        case ActionKind::AssertText:
            expected.text = action.asserted_text();
            break;
        case ActionKind::AssertNumber:
            expected.number = action.asserted_number();
            break;
        case ActionKind::AssertChecked:
            expected.checked = action.asserted_flag();
            break;
        default:
            co_return std::nullopt;
        }
        TestAction cross_check = TestAction::assert_native(action.element_id(), std::move(expected));
        co_return co_await run_step_with_retry(context, std::move(cross_check));
    }

    zub::LocalTask run_body(ConformanceBody body, std::shared_ptr<TestContext> context)
    {
        TestOutcome outcome = co_await body(*context);
        context->set_outcome(std::move(outcome));
    }

}

zub::Task<TestOutcome> TestContext::perform(TestAction action)
{
    return perform_action(shared_from_this(), std::move(action));
}

zub::Task<TestOutcome> run_step_with_retry(std::shared_ptr<TestContext> context, TestAction action)
{
    auto translated = action_to_step(action);
    if (translated.is_err())
        co_return translated.error();
    const Step step = std::move(translated.value());
    const auto start = std::chrono::steady_clock::now();
    const uint32_t number = agent::next_step_sequence();
    uint32_t slept = 0;
    for (;;) {
        Reply reply = run_step_with_evidence(step, number);
        if (reply.ok) {
            collect(*context, action, reply);
            co_return std::nullopt;
        }
        std::string last = reply.error.value_or("failed");
        auto elapsed
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                  .count();
        if (reply.retryable && elapsed >= 0 && uint64_t(elapsed) <= std::numeric_limits<uint32_t>::max()
            && std::max(uint32_t(elapsed), slept) < RETRY_BUDGET_MS) {
            uint32_t wait = reply.quick_retry ? QUICK_RETRY_WAIT_MS : RETRY_WAIT_MS;
            slept += wait;
            co_await core::delay_for(wait);
            continue;
        }
        co_return action.description() + ": " + last;
    }
}

std::function<std::unique_ptr<core::BoxedFuture>(std::shared_ptr<core::TestDriver>)> conformance_body(
    ConformanceBody body)
{
    return [body = std::move(body)](std::shared_ptr<core::TestDriver> driver) {
        std::shared_ptr<TestContext> context = std::dynamic_pointer_cast<TestContext>(driver);
        if (!context)
            context = TestContext::create();
        return core::box_future(run_body(body, std::move(context)));
    };
}

}
