#pragma once

// Presenting dialogs: a caller wraps a PresentSpec in a Presentation and awaits it inside a UI
// task. The first poll enters it in the thread's presentation registry and, unless the thread is
// in scripted dialog mode (ZUB_TEST_DIALOGS exactly "scripted"), shows it through the tree; it
// completes with the Answer delivered for its id — by the native dialog (a presentation-answer
// event through the pump) or by automation (respond) — exactly once.

#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <zub/core/dialogs/present_spec.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/waker.hpp>

namespace zub::core {

enum class DialogMode : uint8_t {
    Native = 0,
    Scripted = 1,
};

// Shared by a presentation and its registry entry.
struct AnswerSlot {
    std::optional<Answer> answer;
    Waker waker;
};

class Presentation {
public:
    // Takes the next presentation id (1, 2, …); nothing is registered or shown yet.
    explicit Presentation(PresentSpec spec);

    uint64_t id() const { return m_id; }

    // Ready with the answer once one was delivered. The first poll registers the presentation and,
    // in Native mode, asks the tree to show it; every pending poll stores its waker.
    std::optional<Answer> poll(const Waker& waker);

    bool await_ready() const noexcept { return m_slot->answer.has_value(); }
    void await_suspend(std::coroutine_handle<>);
    Answer await_resume();

private:
    std::optional<PresentSpec> m_spec;
    std::shared_ptr<AnswerSlot> m_slot;
    uint64_t m_id;
    bool m_presented { false };
};

// The thread's dialog mode, decided from ZUB_TEST_DIALOGS on first use (read once per thread).
DialogMode dialog_mode();
// Refused with "answer pending dialogs with respond before changing dialog_mode" when the mode
// would change while presentations are pending; setting the current mode always succeeds.
zub::Result<void, std::string> set_dialog_mode(DialogMode mode);

// Answers a pending presentation (true) and closes its native dialog when it was shown natively;
// false, the answer dropped, when the id is not pending.
bool respond(uint64_t id, Answer answer);
// Completes a pending presentation and wakes its task; an id that is not pending drops the answer.
void deliver_answer(uint64_t id, Answer answer);
// The newest pending presentation (highest id) with a copy of its spec.
std::optional<std::pair<uint64_t, PresentSpec>> current_presentation();
size_t pending_presentation_count();

// Conversions between an Answer and the payload of a presentation-answer event.
Answer answer_from_event(const payload::PresentationAnswer& event);
NativeEvent presentation_answer_event(uint64_t id, const Answer& answer);

}
