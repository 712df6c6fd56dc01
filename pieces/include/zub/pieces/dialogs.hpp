#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zub/core/dialogs/present.hpp>
#include <zub/core/dialogs/present_spec.hpp>
#include <zub/pieces/text.hpp>
#include <zub/reactive/waker.hpp>

// Asking the user without blocking the UI thread: an alert to confirm, a prompt for one line of
// text, a panel to open one or several files and a panel to save bytes into a file. Each dialog is
// a builder value whose texts are evaluated once, untracked, when they are given; its request is
// awaited by a task on the UI thread and completes with the answer mapped to what the caller
// wants. Nothing is shown until the request is first polled, so a request never awaited shows
// nothing.
namespace zub::pieces {

using zub::core::FileFilter;

// A dialog waiting to be presented, then waiting for its answer. Awaited (or polled) on the UI
// thread; polling it again after it completed is a programming error.
template <class T> class DialogRequest {
public:
    // What the first poll presents; none ends the request at once with `T {}` (nothing chosen).
    using Start = std::function<std::optional<zub::core::PresentSpec>()>;
    // The answer turned into the request's result.
    using Finish = std::function<T(const zub::core::Answer&)>;

    DialogRequest(Start start, Finish finish)
        : m_start(std::move(start))
        , m_finish(std::move(finish))
    {
    }

    // The result once the answer arrived; the first poll presents the dialog.
    std::optional<T> poll(const Waker& waker);

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<>);
    T await_resume();

private:
    enum class State : uint8_t { NotStarted, Waiting, Done };

    Start m_start;
    Finish m_finish;
    std::optional<zub::core::Presentation> m_presentation;
    std::optional<T> m_ready;
    State m_state { State::NotStarted };
};

namespace detail {
    [[noreturn]] void panic_request_polled_after_done();
    [[noreturn]] void panic_request_awaited_outside_poll();
    [[noreturn]] void panic_request_resumed_early();
}

template <class T> std::optional<T> DialogRequest<T>::poll(const Waker& waker)
{
    if (m_state == State::Done)
        detail::panic_request_polled_after_done();
    if (m_state == State::NotStarted) {
        m_state = State::Waiting;
        std::optional<zub::core::PresentSpec> spec = std::exchange(m_start, nullptr)();
        if (!spec) {
            m_state = State::Done;
            m_finish = nullptr;
            return T {};
        }
        m_presentation.emplace(std::move(*spec));
    }
    std::optional<zub::core::Answer> answer = m_presentation->poll(waker);
    if (!answer)
        return std::nullopt;
    m_presentation.reset();
    m_state = State::Done;
    return std::exchange(m_finish, nullptr)(*answer);
}

template <class T> bool DialogRequest<T>::await_suspend(std::coroutine_handle<>)
{
    const Waker& waker = current_waker();
    if (!waker)
        detail::panic_request_awaited_outside_poll();
    m_ready = poll(waker);
    return !m_ready;
}

template <class T> T DialogRequest<T>::await_resume()
{
    if (!m_ready)
        m_ready = poll(current_waker());
    if (!m_ready)
        detail::panic_request_resumed_early();
    return std::move(*std::exchange(m_ready, std::nullopt));
}

extern template class DialogRequest<bool>;
extern template class DialogRequest<std::optional<std::string>>;
extern template class DialogRequest<std::vector<std::string>>;

// A confirmation: a cancel button (index 0) and a confirm button (index 1).
class Alert {
public:
    explicit Alert(TextArg title);

    Alert&& confirm_label(TextArg text) &&;
    // The text under the title (body and message are one field).
    Alert&& message(TextArg text) &&;
    Alert&& body(TextArg text) && { return std::move(*this).message(std::move(text)); }
    // Shows the confirm button as destructive.
    Alert&& destructive() &&;

    // True only when the confirm button was chosen.
    DialogRequest<bool> into_request() &&;

    // The alert as presented: cancel first, then confirm.
    zub::core::PresentSpec spec() const;

private:
    std::string m_title;
    std::string m_confirm_label;
    std::string m_cancel_label;
    std::optional<std::string> m_message;
    bool m_destructive { false };
};

// A question answered with one line of text.
class Prompt {
public:
    explicit Prompt(TextArg title);

    Prompt&& placeholder(TextArg text) &&;
    // The entry's text when the prompt opens.
    Prompt&& text(TextArg text) &&;
    Prompt&& message(TextArg text) &&;

    // The text confirmed (empty when the entry was empty); none when cancelled.
    DialogRequest<std::optional<std::string>> into_request() &&;

    zub::core::PresentSpec spec() const;

private:
    std::string m_title;
    std::string m_placeholder;
    std::string m_text;
    std::string m_confirm_label;
    std::string m_cancel_label;
    std::optional<std::string> m_message;
};

class OpenPanel {
public:
    OpenPanel();

    OpenPanel&& title(TextArg text) &&;
    // Adds a file type: its name and the extensions (without the dot) it covers.
    OpenPanel&& filter(TextArg name, std::vector<std::string> extensions) &&;

    // The first file chosen; none when nothing was.
    DialogRequest<std::optional<std::string>> into_request() &&;
    // Every file chosen, in the order the panel gave them; empty when nothing was.
    DialogRequest<std::vector<std::string>> into_request_many() &&;

    zub::core::PresentSpec spec(bool several) const;

private:
    std::string m_title;
    std::vector<FileFilter> m_filters;
};

// An alert whose buttons carry answers of one type, in the order they were added; a cancel button
// answers none, wherever it stands.
template <class T> class ChoiceAlert {
public:
    struct Response {
        std::string label;
        // 0 an ordinary response, 1 the cancel response.
        uint8_t role { 0 };
        std::optional<T> answer;
    };

    explicit ChoiceAlert(TextArg title)
        : m_title(std::move(title.source).evaluate_untracked())
    {
    }

    ChoiceAlert&& body(TextArg text) &&
    {
        m_body = text.source.evaluate_untracked();
        return std::move(*this);
    }
    ChoiceAlert&& response(TextArg label, T answer) &&
    {
        m_responses.push_back(Response { label.source.evaluate_untracked(), 0, std::move(answer) });
        return std::move(*this);
    }
    ChoiceAlert&& cancel(TextArg label) &&
    {
        m_responses.push_back(Response { label.source.evaluate_untracked(), 1, std::nullopt });
        return std::move(*this);
    }

    const std::string& title() const { return m_title; }
    const std::optional<std::string>& body_text() const { return m_body; }
    const std::vector<Response>& responses() const { return m_responses; }

    // The alert as presented: one button per response, in order.
    zub::core::PresentSpec spec() const
    {
        zub::core::PresentSpec::Alert alert { m_title, {}, m_body };
        for (const Response& r : m_responses)
            alert.buttons.push_back(
                { r.label, r.role == 1 ? zub::core::ButtonRole::Cancel : zub::core::ButtonRole::Default });
        return zub::core::PresentSpec { std::move(alert) };
    }

    // The chosen response's answer; none for a cancel response or when nothing was chosen.
    DialogRequest<std::optional<T>> into_request() &&
    {
        return DialogRequest<std::optional<T>>(
            [spec = spec()]() -> std::optional<zub::core::PresentSpec> { return spec; },
            [responses = std::move(m_responses)](const zub::core::Answer& answer) -> std::optional<T> {
                if (answer.tag != zub::core::Answer::Button || answer.button >= responses.size())
                    return std::nullopt;
                return responses[answer.button].answer;
            });
    }

private:
    std::string m_title;
    std::vector<Response> m_responses;
    std::optional<std::string> m_body;
};

// Saves `data` where the user chooses. The bytes are first written to a temporary file of the
// user's private folder; the panel then asks for the destination, and the bytes are copied there
// before the request completes. The temporary file is always removed.
class SavePanel {
public:
    explicit SavePanel(std::vector<uint8_t> data);

    SavePanel&& title(TextArg text) &&;
    // The name the panel suggests, as given; the temporary file carries it made safe.
    SavePanel&& suggested_name(TextArg text) &&;
    SavePanel&& filter(TextArg name, std::vector<std::string> extensions) &&;

    // The destination chosen, as the panel answered it, once the bytes are there; none when
    // nothing was chosen, and none (with a warning) when the bytes could not be written to the
    // temporary file or copied to the destination. A destination that is no local file is
    // answered without a copy: it is the caller's to write.
    DialogRequest<std::optional<std::string>> into_request() &&;

private:
    std::string m_title;
    std::string m_suggested_name;
    std::vector<FileFilter> m_filters;
    std::vector<uint8_t> m_data;
};

// The temporary file's name for a suggested name: "zub-save-" and the process id, then a unique
// part ("XXXXXX" here, filled in when the file is made), then the safe name (at most its last 200
// bytes, so the name stays a file name).
std::string save_staging_template(std::string_view suggested_name);

}
