#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <zub/core/tree/piece_ops.hpp>
#include <zub/reactive/panic.hpp>

#include "step_support.hpp"
#include "steps.hpp"

// The web view evaluation verb. The engine answers later, but each attempt must answer at once: the
// first attempt sends the script and parks a slot, later attempts of the same step read it.
namespace zub::script::steps {

namespace {

    // Written once by the evaluation's completion, read by the attempt that finds it answered.
    struct EvalSlot {
        enum class State : uint8_t { Result = 0, Error = 1, Pending = 2 };
        State state { State::Pending };
        std::string text;
        bool borrowed { false };
    };

    struct PendingEval {
        std::shared_ptr<EvalSlot> slot;
        uint32_t polls { 0 };
    };

    // Pending evaluations of this (UI) thread, by element id and script.
    using PendingEvalTable = std::map<std::pair<std::string, std::string>, PendingEval>;

    PendingEvalTable& pending_evals()
    {
        thread_local PendingEvalTable table;
        return table;
    }

    // Polls after which an evaluation is given up and the next attempt sends the script again.
    constexpr uint32_t MAX_PENDING_POLLS = 25;

    // Holds the slot for the length of one check; a second hold at the same time is a bug.
    class SlotBorrow {
    public:
        explicit SlotBorrow(EvalSlot& slot)
            : m_slot(slot)
        {
            if (slot.borrowed)
                zub::panic("already borrowed");
            slot.borrowed = true;
        }
        ~SlotBorrow() { m_slot.borrowed = false; }
        SlotBorrow(const SlotBorrow&) = delete;
        SlotBorrow& operator=(const SlotBorrow&) = delete;
        EvalSlot* operator->() const { return &m_slot; }

    private:
        EvalSlot& m_slot;
    };

    // A result that is a JSON string is compared by its content; anything else as it came.
    std::string result_text(const std::string& raw)
    {
        Json parsed = Json::parse(raw, nullptr, false);
        if (!parsed.is_discarded() && parsed.is_string())
            return parsed.get<std::string>();
        return raw;
    }

}

Reply web_eval(const Step::WebEval& step)
{
    auto node = find_element(step.id);
    if (node.is_err())
        return node.error();
    const std::string prefix = "web_eval " + q(step.id) + ": ";
    Reply awaiting = failure(prefix + "awaiting the engine", true);
    PendingEvalTable& table = pending_evals();
    auto key = std::make_pair(step.id, step.script);
    auto found = table.find(key);
    if (found == table.end()) {
        auto slot = std::make_shared<EvalSlot>();
        core::PieceReply completion = [slot](core::PieceOutcome outcome) {
            SlotBorrow held(*slot);
            held->state = outcome.failed ? EvalSlot::State::Error : EvalSlot::State::Result;
            held->text = std::move(outcome.text);
        };
        if (!core::invoke_piece_op(node.value(), core::WEB_EVAL_OP, step.script, std::move(completion)))
            return failure(prefix + "not a web view (or no webview piece registered an evaluator)", false);
        pending_evals().insert_or_assign(std::move(key), PendingEval { std::move(slot), 0 });
        return awaiting;
    }
    std::shared_ptr<EvalSlot> slot = found->second.slot;
    EvalSlot::State state;
    std::string answer;
    {
        SlotBorrow held(*slot);
        state = held->state;
        answer = held->text;
    }
    if (state == EvalSlot::State::Pending) {
        if (++found->second.polls > MAX_PENDING_POLLS)
            table.erase(found);
        return awaiting;
    }
    table.erase(found);
    if (state == EvalSlot::State::Error)
        return failure(prefix + answer, true);
    std::string result = result_text(answer);
    if (step.contains && result.find(*step.contains) == std::string::npos)
        return failure(prefix + "result " + q(result) + " does not contain " + q(*step.contains), true);
    if (step.text && result != *step.text)
        return failure(prefix + "result " + q(result) + ", expected " + q(*step.text), true);
    return Reply::success();
}

}
