#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <zub/core/tree/widget_settings.hpp>
#include <zub/pieces/input_bindings.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/trigger.hpp>

// The input pieces: text field, text area, toggle, slider and search field. Each builds one node
// under its parent, binds what follows reactive state, and installs one node handler, owned by the
// scope current at the build, that writes what the user does back into the bound value.
namespace zub::pieces {

// What a text field holds, for the platform's input method: its purpose and hints.
enum class TextContentType : uint8_t {
    Plain = 0,
    Name = 1,
    Email = 2,
    Url = 3,
    Phone = 4,
    WholeNumber = 5, // with secure set: a PIN
    Decimal = 6,
    Verbatim = 7, // no emoji, no spell-check
    Password = 8,
    NewPassword = 9,
    OneTimeCode = 10,
    Other = 11,
};

// What a text field edits. `read` is tracked (the field's value binding depends on what it reads),
// `read_untracked` is not; `live_write` stores each text the user types, `commit` ends an edit
// (submit, focus loss, and disposal of the field's scope when `commits_on_dispose`), `abandon`
// forgets an edit that a change from elsewhere replaced.
template <class B>
concept TextFieldValue = requires(const B& binding, const std::string& text)
{
    {
        binding.read()
        } -> std::same_as<std::string>;
    {
        binding.read_untracked()
        } -> std::same_as<std::string>;
    binding.live_write(text);
    binding.commit(text);
    binding.abandon();
    {
        B::commits_on_dispose
        } -> std::convertible_to<bool>;
};

// A text signal: every keystroke is stored; a commit stores the edit again; an edit still open
// when the scope goes was stored already.
struct SignalText {
    zub::reactive::Signal<std::string> signal;

    static constexpr bool commits_on_dispose = false;
    std::string read() const { return signal.get(); }
    std::string read_untracked() const { return signal.get_untracked(); }
    void live_write(const std::string& text) const { signal.set(text); }
    void commit(const std::string& text) const { signal.set(text); }
    void abandon() const { }
};

// A number shown as text: read as the number clamped to [min, max] and formatted (by `formatter`,
// else with `digits` fraction digits); a typed text is parsed (by `parser`, else as a decimal
// number, surrounding white space ignored) and, when it gives a finite number, clamped and
// stored. Text that gives no number, an infinite one or NaN changes nothing. min > max or a NaN
// bound panics with the clamp message on the first read or write.
struct NumberText {
    zub::reactive::Signal<double> value;
    double min { 0.0 };
    double max { 0.0 };
    std::shared_ptr<const std::function<std::string(double)>> formatter {};
    std::shared_ptr<const std::function<std::optional<double>(const std::string&)>> parser {};
    uint32_t digits { 0 };

    static constexpr bool commits_on_dispose = true;
    std::string read() const;
    std::string read_untracked() const;
    void live_write(const std::string& text) const;
    void commit(const std::string& text) const { live_write(text); }
    void abandon() const { }

private:
    std::string format(double number) const;
};

// The decimal number a text spells: optional sign, digits with an optional fraction and exponent,
// or inf, infinity and nan in any letter case, with white space around it ignored.
std::optional<double> parse_decimal(const std::string& text);

// The first `limit` characters (code points) of `text`, or none when it is not longer.
std::optional<std::string> cut_to_characters(const std::string& text, uint32_t limit);

// A selection the owner asks the field to show: each notification of `trigger` selects the range
// (in characters) that `range` gives, after the current turn.
struct SelectionRequest {
    zub::reactive::Trigger trigger;
    std::shared_ptr<const std::function<std::pair<uint64_t, uint64_t>()>> range;
};

namespace detail {
    // The untyped parts of a text field's build.
    struct TextFieldSettings {
        std::optional<TextSource> placeholder;
        std::optional<uint32_t> max_length;
        std::shared_ptr<const std::function<void()>> on_submit;
        BoolSource secure { false };
        BoolSource read_only { false };
        BoolSource enabled { true };
        std::optional<SelectionRequest> selection;
        uint8_t platform_hint { 0 };
        TextContentType content_type { TextContentType::Plain };
    };

    // The typed half: how an edit reaches the binding.
    struct TextFieldEdits {
        std::function<std::string()> read;
        std::function<std::string()> read_untracked;
        std::function<void(const std::string&)> live_write;
        std::function<void(const std::string&)> commit;
        std::function<void()> abandon;
        bool commits_on_dispose { false };
    };
    NodeId build_text_field(NodeId parent, TextFieldSettings settings, TextFieldEdits edits);
}

// The single-line text field ("zub.text_field"). Typing writes through the binding at once and
// is not sent back to the entry; Enter and focus loss commit the edit; a change of the value
// from elsewhere replaces the entry's text and abandons an open edit. With a maximum length the
// text is cut to that many characters (the entry shows the cut text).
template <TextFieldValue B> class TextField final : public Piece {
public:
    explicit TextField(B value)
        : m_value(std::move(value))
    {
    }
    TextField&& placeholder(TextSource text) &&
    {
        m_settings.placeholder = std::move(text);
        return std::move(*this);
    }
    TextField&& max_length(uint32_t characters) &&
    {
        m_settings.max_length = characters;
        return std::move(*this);
    }
    TextField&& on_submit(std::function<void()> callback) &&
    {
        m_settings.on_submit = std::make_shared<const std::function<void()>>(std::move(callback));
        return std::move(*this);
    }
    TextField&& secure(BoolSource on) &&
    {
        m_settings.secure = std::move(on);
        return std::move(*this);
    }
    TextField&& read_only(BoolSource on) &&
    {
        m_settings.read_only = std::move(on);
        return std::move(*this);
    }
    TextField&& enabled(BoolSource on) &&
    {
        m_settings.enabled = std::move(on);
        return std::move(*this);
    }
    TextField&& selection(SelectionRequest request) &&
    {
        m_settings.selection = std::move(request);
        return std::move(*this);
    }
    TextField&& platform_hint(uint8_t hint) &&
    {
        m_settings.platform_hint = hint;
        return std::move(*this);
    }
    TextField&& content_type(TextContentType type) &&
    {
        m_settings.content_type = type;
        return std::move(*this);
    }

    NodeId build(NodeId parent) override
    {
        if (std::exchange(m_built, true))
            panic_built_twice("TextField");
        auto value = std::make_shared<const B>(std::move(m_value));
        detail::TextFieldEdits edits {
            [value] { return value->read(); },
            [value] { return value->read_untracked(); },
            [value](const std::string& text) { value->live_write(text); },
            [value](const std::string& text) { value->commit(text); },
            [value] { value->abandon(); },
            bool(B::commits_on_dispose),
        };
        return detail::build_text_field(parent, std::move(m_settings), std::move(edits));
    }

private:
    B m_value;
    detail::TextFieldSettings m_settings;
    bool m_built { false };
};

inline TextField<SignalText> text_field(zub::reactive::Signal<std::string> text)
{
    return TextField<SignalText>(SignalText { text });
}
inline TextField<NumberText> number_field(NumberText number)
{
    return TextField<NumberText>(std::move(number));
}

// The multi-line text area ("zub.text_area") over a text signal: every change the user makes is
// written at once and not sent back; a change from elsewhere replaces the area's text.
class TextArea final : public Piece {
public:
    explicit TextArea(zub::reactive::Signal<std::string> text)
        : m_text(text)
    {
    }
    // Shown while the area is empty; read once, at the build.
    TextArea&& placeholder(TextSource text) &&;
    TextArea&& editable(BoolSource on) &&;
    TextArea&& selectable(BoolSource on) &&;
    TextArea&& spell_check(BoolSource on) &&;
    // Enter (without Shift) calls it instead of breaking the line.
    TextArea&& on_submit(std::function<void()> callback) &&;
    TextArea&& lines(uint32_t min_lines, uint32_t max_lines) &&;

    NodeId build(NodeId parent) override;

private:
    zub::reactive::Signal<std::string> m_text;
    std::optional<TextSource> m_placeholder;
    BoolSource m_editable { true };
    BoolSource m_selectable { true };
    BoolSource m_spell_check { false };
    std::shared_ptr<const std::function<void()>> m_on_submit;
    uint32_t m_min_lines { 1 };
    uint32_t m_max_lines { 0 };
    bool m_built { false };
};

// The on/off switch ("zub.toggle"): follows the binding; a flip the user makes is written only
// when it differs from the bound value.
class Toggle final : public Piece {
public:
    explicit Toggle(Binding<bool> value)
        : m_value(std::move(value))
    {
    }
    explicit Toggle(zub::reactive::Signal<bool> value)
        : m_value(Binding<bool>::from_signal(value))
    {
    }
    Toggle&& enabled(BoolSource on) &&
    {
        m_enabled = std::move(on);
        return std::move(*this);
    }
    NodeId build(NodeId parent) override;

private:
    Binding<bool> m_value;
    BoolSource m_enabled { true };
    bool m_built { false };
};

// The slider ("zub.slider") over [min, max]: follows the binding; the positions the user moves it
// to are written as reported, or, with a step above 0, snapped to min + n × step (halves away
// from zero) and clamped to the range (min > max or a NaN bound panics with the clamp message).
class Slider final : public Piece {
public:
    Slider(Binding<double> value, double min, double max)
        : m_value(std::move(value))
        , m_min(min)
        , m_max(max)
    {
    }
    Slider(zub::reactive::Signal<double> value, double min, double max)
        : Slider(Binding<double>::from_signal(value), min, max)
    {
    }
    Slider&& step(double step) &&
    {
        m_step = step;
        return std::move(*this);
    }
    Slider&& enabled(BoolSource on) &&
    {
        m_enabled = std::move(on);
        return std::move(*this);
    }
    NodeId build(NodeId parent) override;

private:
    Binding<double> m_value;
    double m_min;
    double m_max;
    std::optional<double> m_step;
    BoolSource m_enabled { true };
    bool m_built { false };
};

// A reported slider position as the slider stores it (see Slider).
double slider_position(double reported, std::optional<double> step, double min, double max);

// The search field ("zub.piece.searchfield"), its text bound both ways to the signal: each edit
// is written once and not sent back; a write from elsewhere replaces the control's text.
class SearchField final : public Piece {
public:
    explicit SearchField(zub::reactive::Signal<std::string> text)
        : m_text(text)
    {
    }
    // Read once, at the build.
    SearchField&& placeholder(TextSource text) &&
    {
        m_placeholder = std::move(text);
        return std::move(*this);
    }
    NodeId build(NodeId parent) override;

private:
    zub::reactive::Signal<std::string> m_text;
    std::optional<TextSource> m_placeholder;
    bool m_built { false };
};

}
