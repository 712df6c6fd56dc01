#include <zub/core/dialogs/present.hpp>

#include <cstdlib>
#include <map>

#include "runtime/thread_record.hpp"
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core {

namespace {

    struct PendingPresentation {
        PresentSpec spec;
        std::shared_ptr<AnswerSlot> slot;
        bool native { false };
    };

    enum : uint8_t { Undecided = 2 };

    struct PresentState {
        BorrowCell<std::map<uint64_t, PendingPresentation>> pending;
        uint64_t next_presentation_id { 1 };
        uint8_t mode { Undecided };
    };

    using Record = detail::ThreadRecord<PresentState>;

    DialogMode mode_from_environment()
    {
        const char* value = std::getenv("ZUB_TEST_DIALOGS");
        return value && std::string_view(value) == "scripted" ? DialogMode::Scripted : DialogMode::Native;
    }

}

Presentation::Presentation(PresentSpec spec)
    : m_spec(std::move(spec))
    , m_slot(std::make_shared<AnswerSlot>())
    , m_id(Record::require().next_presentation_id++)
{
}

std::optional<Answer> Presentation::poll(const Waker& waker)
{
    if (m_slot->answer)
        return std::exchange(m_slot->answer, std::nullopt);
    if (!m_presented) {
        m_presented = true;
        if (!m_spec)
            zub::panic("present spec");
        PresentSpec spec = std::move(*m_spec);
        m_spec.reset();
        bool native = dialog_mode() == DialogMode::Native;
        PresentState& state = Record::require();
        std::optional<PendingPresentation> replaced;
        {
            auto pending = state.pending.borrow_mut();
            auto [it, inserted] = pending->try_emplace(m_id);
            if (!inserted)
                replaced = std::move(it->second);
            it->second = PendingPresentation { spec, m_slot, native };
        }
        replaced.reset();
        if (native)
            with_tree([&](NativeTree& tree) { tree.present_alert(m_id, spec); });
    }
    Waker previous = std::exchange(m_slot->waker, waker);
    return std::nullopt;
}

void Presentation::await_suspend(std::coroutine_handle<>)
{
    // An answer that arrived during the first poll (a backend that answers at once) resumes the
    // task through the waker it stored.
    if (std::optional<Answer> early = poll(current_waker()))
        m_slot->answer = std::move(early);
    if (m_slot->answer)
        current_waker().wake();
}

Answer Presentation::await_resume()
{
    if (!m_slot->answer)
        zub::panic("zub: a presentation resumed without an answer");
    return *std::exchange(m_slot->answer, std::nullopt);
}

DialogMode dialog_mode()
{
    PresentState& state = Record::require();
    if (state.mode == Undecided)
        state.mode = uint8_t(mode_from_environment());
    return DialogMode(state.mode);
}

zub::Result<void, std::string> set_dialog_mode(DialogMode mode)
{
    DialogMode current = dialog_mode();
    PresentState& state = Record::require();
    if (mode != current && !state.pending.borrow()->empty())
        return zub::Err(std::string("answer pending dialogs with respond before changing dialog_mode"));
    state.mode = uint8_t(mode);
    return {};
}

void deliver_answer(uint64_t id, Answer answer)
{
    PresentState* state = Record::get();
    if (!state)
        return;
    std::optional<PendingPresentation> entry;
    {
        auto pending = state->pending.borrow_mut();
        auto found = pending->find(id);
        if (found == pending->end())
            return; // never registered or already answered
        entry = std::move(found->second);
        pending->erase(found);
    }
    entry->slot->answer = std::move(answer);
    Waker waker = std::exchange(entry->slot->waker, Waker());
    waker.wake();
}

bool respond(uint64_t id, Answer answer)
{
    bool native;
    {
        auto pending = Record::require().pending.borrow();
        auto found = pending->find(id);
        if (found == pending->end())
            return false;
        native = found->second.native;
    }
    deliver_answer(id, std::move(answer));
    if (native)
        with_tree([&](NativeTree& tree) { tree.close_dialog(id); });
    return true;
}

std::optional<std::pair<uint64_t, PresentSpec>> current_presentation()
{
    auto pending = Record::require().pending.borrow();
    if (pending->empty())
        return std::nullopt;
    const auto& newest = *pending->rbegin();
    return std::make_pair(newest.first, newest.second.spec);
}

size_t pending_presentation_count() { return Record::require().pending.borrow()->size(); }

Answer answer_from_event(const payload::PresentationAnswer& event)
{
    switch (event.kind) {
    case 0:
        return Answer::chosen(event.index);
    case 1:
        return Answer::entered(event.texts.empty() ? std::string() : event.texts.front());
    case 2:
        return Answer::chose_files(event.texts);
    default:
        return Answer::dismissed();
    }
}

NativeEvent presentation_answer_event(uint64_t id, const Answer& answer)
{
    payload::PresentationAnswer data;
    data.kind = uint8_t(answer.tag);
    data.index = answer.button;
    if (answer.tag == Answer::Text)
        data.texts = { answer.text };
    else if (answer.tag == Answer::Files)
        data.texts = answer.files;
    data.presentation = id;
    return NativeEvent { EventKind::PresentationAnswer, std::move(data) };
}

}
