#pragma once

// The store side of a text field bound to one record's text field: what it does with its native
// events. It writes each keystroke silently and commits the whole edit as one change record (one
// undo step) on Enter, on focus loss and when its scope goes; a change of the field from elsewhere
// (an undo) while an edit is open abandons the edit, so the next keystroke starts a new one from
// the new value. (A switch over a record's flag is the pieces' record_toggle.)

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <zub/model/store.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::model {

// The first `max_chars` characters (code points) of `text`; the text itself when it is not longer.
inline std::string limit_characters(const std::string& text, size_t max_chars)
{
    size_t at = 0;
    for (size_t count = 0; count < max_chars && at < text.size(); ++count)
        process::utf8::next(text, at);
    return text.substr(0, at);
}

template <class R> class TextFieldBinding {
public:
    // Hands a text to the native widget; `echo` when it is what the user just typed.
    using Push = std::function<void(const std::string& text, bool echo)>;

    // Binds under the current scope: the display effect pushes the field's value now and whenever it
    // changes, and disposing the scope commits an edit still waiting.
    static std::shared_ptr<TextFieldBinding> bind(FieldRef<R, std::string> field,
        std::optional<size_t> max_chars, Push push, std::function<void()> on_submit = {})
    {
        auto binding = std::shared_ptr<TextFieldBinding>(
            new TextFieldBinding(std::move(field), max_chars, std::move(push), std::move(on_submit)));
        // The cleanup keeps the binding: the effect (and its share) may be released before it runs.
        reactive::Scope::on_cleanup(reactive::current_scope(), [binding] { binding->commit_waiting(); });
        reactive::Effect::create_in_phase(
            [binding] { binding->display(); }, 0, std::source_location::current());
        return binding;
    }

    // The native text changed (typing, a paste): cut to the limit (pushing the cut text back), then
    // one live write.
    void text_changed(std::string text)
    {
        if (m_max_chars) {
            std::string cut = limit_characters(text, *m_max_chars);
            if (cut.size() != text.size()) {
                text = std::move(cut);
                m_push(text, false);
            }
        }
        m_last_reported = text;
        m_waiting = text;
        m_field.store.edit_field(m_field, std::move(text));
    }

    // Enter: commits the waiting text, then calls the submit callback.
    void submit()
    {
        commit_waiting();
        if (m_on_submit)
            m_on_submit();
    }

    void focus_lost() { commit_waiting(); }

    bool has_waiting_text() const { return m_waiting.has_value(); }

private:
    TextFieldBinding(FieldRef<R, std::string> field, std::optional<size_t> max_chars, Push push,
        std::function<void()> on_submit)
        : m_field(std::move(field))
        , m_max_chars(max_chars)
        , m_push(std::move(push))
        , m_on_submit(std::move(on_submit))
    {
    }

    void commit_waiting()
    {
        if (std::optional<std::string> text = std::exchange(m_waiting, std::nullopt))
            m_field.store.commit_field_edit(m_field, std::move(*text));
    }

    void display()
    {
        std::string value = m_field.store.read_field_tracked(m_field);
        if (m_last_pushed && *m_last_pushed == value)
            return;
        std::optional<std::string> reported = std::exchange(m_last_reported, std::nullopt);
        bool echo = reported && *reported == value;
        if (!echo && m_waiting) {
            // The field changed from elsewhere while the user was editing it.
            m_waiting.reset();
            m_field.store.discard_field_edit(m_field);
        }
        reactive::untrack([&] { m_push(value, echo); });
        m_last_pushed = std::move(value);
    }

    FieldRef<R, std::string> m_field;
    std::optional<size_t> m_max_chars;
    Push m_push;
    std::function<void()> m_on_submit;
    std::optional<std::string> m_last_reported; // the last text the widget reported
    std::optional<std::string> m_waiting; // the text waiting to be committed
    std::optional<std::string> m_last_pushed;
};

}
