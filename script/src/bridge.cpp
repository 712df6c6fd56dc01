#include <zub/script/bridge.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <zub/core/runtime/core_state.hpp>
#include <zub/reactive/host.hpp>
#include <zub/script/executor.hpp>

#include "bridge_runner.hpp"

namespace zub::script::agent {

namespace {

    std::atomic<uint32_t> g_sequence { 1 };
    std::atomic<StepRunner> g_runner { nullptr };

    // The reply of one attempt: at most one value, and a closed mark when the job went away
    // without sending (it was dropped unrun, or the step panicked).
    struct ReplyChannel {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<Reply> reply;
        bool closed { false };
    };

    class ChannelSender {
    public:
        explicit ChannelSender(std::shared_ptr<ReplyChannel> channel)
            : m_channel(std::move(channel))
        {
        }
        ChannelSender(ChannelSender&&) noexcept = default;
        ChannelSender& operator=(ChannelSender&&) = delete;
        ChannelSender(const ChannelSender&) = delete;
        ~ChannelSender() { finish(std::nullopt); }

        void send(Reply reply) { finish(std::move(reply)); }

    private:
        void finish(std::optional<Reply> reply)
        {
            auto channel = std::move(m_channel);
            if (!channel)
                return;
            {
                std::lock_guard lock(channel->mutex);
                if (reply)
                    channel->reply = std::move(reply);
                channel->closed = true;
            }
            channel->changed.notify_all();
        }
        std::shared_ptr<ReplyChannel> m_channel;
    };

    double clamp_secs(double secs) { return secs > LONGEST_WAIT_SECS ? LONGEST_WAIT_SECS : secs; }

    std::chrono::steady_clock::duration duration_of(double secs)
    {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(clamp_secs(secs)));
    }

    // The job posted to the UI thread for one attempt.
    void run_bridged_step(Step step, ChannelSender sender,
        const std::shared_ptr<std::atomic<bool>>& abandoned, uint32_t sequence)
    {
        if (abandoned->load())
            return;
        if (!core::tree_installed()) {
            Reply reply = Reply::failure("the app is still starting");
            reply.retryable = true;
            sender.send(std::move(reply));
            return;
        }
        StepRunner runner = g_runner.load();
        sender.send(
            runner ? runner(std::move(step), sequence) : run_step_with_evidence(std::move(step), sequence));
    }

    Reply attempt(const Step& step, uint32_t sequence, double wait_secs)
    {
        if (!reactive::main_poster_installed()) {
            Reply reply = Reply::failure("the app is still starting (its UI thread is not running yet)");
            reply.retryable = true;
            return reply;
        }
        auto channel = std::make_shared<ReplyChannel>();
        auto abandoned = std::make_shared<std::atomic<bool>>(false);
        reactive::post_to_main([step = step, sender = ChannelSender(channel), abandoned, sequence]() mutable {
            run_bridged_step(std::move(step), std::move(sender), abandoned, sequence);
        });
        std::unique_lock lock(channel->mutex);
        channel->changed.wait_for(lock, duration_of(wait_secs), [&] { return channel->closed; });
        if (channel->reply)
            return std::move(*channel->reply);
        lock.unlock();
        abandoned->exchange(true);
        return stalled_reply(wait_secs);
    }

}

void set_step_runner(StepRunner runner) { g_runner.store(runner); }

double main_thread_timeout_secs(std::optional<std::string_view> value)
{
    if (!value || value->empty())
        return DEFAULT_MAIN_TIMEOUT_SECS;
    std::string text(*value);
    char* end = nullptr;
    double secs = std::strtod(text.c_str(), &end);
    // strtod also reads "inf", "nan" and hexadecimal forms; only a finite positive number counts.
    if (end != text.c_str() + text.size() || !std::isfinite(secs) || secs <= 0)
        return DEFAULT_MAIN_TIMEOUT_SECS;
    return secs;
}

double step_budget_secs(const Step& step)
{
    std::optional<double> own;
    if (const auto* s = step.get_if<Step::WaitFor>())
        own = s->timeout_secs;
    else if (const auto* s = step.get_if<Step::AssertText>())
        own = s->timeout_secs;
    else if (const auto* s = step.get_if<Step::WebEval>())
        own = s->timeout_secs;
    else if (const auto* s = step.get_if<Step::Screenshot>())
        own = s->timeout_secs;
    else if (const auto* s = step.get_if<Step::RunTests>())
        own = s->timeout_secs;
    if (own && *own > 0)
        return clamp_secs(*own);
    return DEFAULT_STEP_BUDGET_SECS;
}

uint32_t next_step_sequence() { return g_sequence.fetch_add(1); }

double attempt_wait_secs(const BridgeTiming& timing)
{
    return clamp_secs(std::max(timing.step_budget_secs, timing.main_timeout_secs));
}

Reply stalled_reply(double wait_secs)
{
    char secs[64];
    std::snprintf(secs, sizeof secs, "%.0f", wait_secs);
    Reply reply = Reply::failure(std::string("main thread did not respond within ") + secs
        + "s — raise ZUB_SCRIPT_MAIN_TIMEOUT_SECS if this machine is just slow");
    reply.main_thread_stalled = true;
    return reply;
}

Reply run_on_main_thread(const Step& step)
{
    const char* value = std::getenv("ZUB_SCRIPT_MAIN_TIMEOUT_SECS");
    BridgeTiming timing;
    timing.step_budget_secs = step_budget_secs(step);
    timing.main_timeout_secs
        = main_thread_timeout_secs(value ? std::optional<std::string_view>(value) : std::nullopt);
    return run_on_main_thread(step, timing);
}

Reply run_on_main_thread(const Step& step, BridgeTiming timing)
{
    uint32_t sequence = next_step_sequence();
    const auto deadline = std::chrono::steady_clock::now() + duration_of(timing.step_budget_secs);
    double wait_secs = attempt_wait_secs(timing);
    while (true) {
        Reply reply = attempt(step, sequence, wait_secs);
        if (reply.ok || !reply.retryable)
            return reply;
        if (std::chrono::steady_clock::now() >= deadline)
            return reply;
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.quick_retry ? 16 : 100));
    }
}

}
