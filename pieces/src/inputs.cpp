#include <zub/pieces/inputs.hpp>

#include <charconv>
#include <cmath>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/text/text_metrics.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/datetime.hpp>
#include <zub/spec/native_controls.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/spec/selection.hpp>

namespace zub::pieces {

using zub::core::EventKind;
using zub::core::NativeEvent;
using zub::core::PropsValue;

namespace {

    bool is_space(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    const std::string* event_text(const NativeEvent& event)
    {
        const auto* text = event.as<zub::core::payload::Text>();
        return text ? &text->text : nullptr;
    }

    zub::core::LayoutTraits filling()
    {
        zub::core::LayoutTraits traits;
        traits.expand_width = true;
        return traits;
    }

    template <class Props>
    NodeId input_node(NodeId parent, std::string_view kind, Props props, zub::core::LayoutTraits traits = {})
    {
        return zub::core::append_new_text_node(parent, kind, PropsValue::make(std::move(props)), traits);
    }

    // The selection request's turn-end step: clamp the range to the text as it is then and post the
    // selection, so that it lands after the turn's own text update.
    void request_selection(zub::reactive::ScopeKey owner, NodeId node,
        const std::shared_ptr<const std::function<std::pair<uint64_t, uint64_t>()>>& range,
        const std::function<std::string()>& read_untracked)
    {
        if (!zub::reactive::Scope::is_alive(owner))
            return;
        auto [start, end] = (*range)();
        std::string text = read_untracked();
        auto [low, high] = zub::spec::clamp_selection(start, end, text);
        zub::reactive::post_to_main([node, low, high] {
            zub::core::with_tree_update_node(node, zub::spec::TextFieldUpdate::selection(low, high));
        });
    }

}

std::optional<double> parse_decimal(const std::string& text)
{
    size_t from = 0, to = text.size();
    while (from < to && is_space(text[from]))
        ++from;
    while (to > from && is_space(text[to - 1]))
        --to;
    // from_chars takes no plus sign; a second sign after it is still refused.
    if (from < to && text[from] == '+'
        && (from + 1 == to || (text[from + 1] != '-' && text[from + 1] != '+')))
        ++from;
    if (from == to)
        return std::nullopt;
    std::string_view word(text.data() + from, to - from);
    // The word forms, without from_chars's "nan(...)" payloads.
    if (word.find('(') != std::string_view::npos)
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error == std::errc::result_out_of_range) // beyond the doubles: infinite, or as good as 0
        return std::nullopt;
    if (error != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> cut_to_characters(const std::string& text, uint32_t limit)
{
    size_t at = 0;
    for (uint32_t count = 0; count < limit; ++count) {
        if (at >= text.size())
            return std::nullopt;
        auto lead = static_cast<unsigned char>(text[at]);
        at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    if (at >= text.size())
        return std::nullopt;
    return text.substr(0, at);
}

std::string NumberText::format(double number) const
{
    if (formatter)
        return (*formatter)(number);
    if (digits > 65535)
        zub::panic("Formatting argument out of range");
    return zub::spec::stepper_format(uint16_t(digits), number);
}

std::string NumberText::read() const { return format(clamp_number(value.get(), min, max)); }

std::string NumberText::read_untracked() const
{
    return format(clamp_number(value.get_untracked(), min, max));
}

void NumberText::live_write(const std::string& text) const
{
    std::optional<double> number = parser ? (*parser)(text) : parse_decimal(text);
    if (!number || !std::isfinite(*number))
        return;
    value.set(clamp_number(*number, min, max));
}

namespace detail {

    NodeId build_text_field(NodeId parent, TextFieldSettings settings, TextFieldEdits edits)
    {
        std::string initial = edits.read_untracked();
        std::string placeholder = settings.placeholder ? settings.placeholder->evaluate_untracked() : "";
        zub::spec::TextFieldProps props;
        props.text = initial;
        if (settings.placeholder)
            props.placeholder = placeholder;
        props.enabled = settings.enabled.evaluate_untracked();
        NodeId node = input_node(parent, "zub.text_field", std::move(props), filling());

        if (settings.enabled.is_dynamic())
            bind_text_field_enabled(node, settings.enabled);

        zub::core::TextEntryOptions traits;
        traits.has_max_length = settings.max_length.has_value();
        traits.max_length = settings.max_length.value_or(0);
        traits.secure = settings.secure.evaluate_untracked();
        traits.read_only = settings.read_only.evaluate_untracked();
        traits.content_kind = uint8_t(settings.content_type);
        // The platform hint is for platforms whose entries read it; none here does, but a field
        // that gives one still sends its record.
        if (traits != zub::core::TextEntryOptions {} || settings.platform_hint != 0)
            zub::core::with_tree_call(&zub::core::NativeTree::set_secure, node, traits);
        bind_text_field_config(node, settings.secure, settings.read_only, traits);

        auto shared = std::make_shared<const TextFieldEdits>(std::move(edits));
        auto slots = std::make_shared<TextInputSlots>();
        bind_text_input(
            node, TextInputKind::TextField, [shared] { return shared->read(); }, initial, slots,
            [shared] { shared->abandon(); });

        // An edit still open when the scope goes: written for a binding that commits, dropped for
        // one whose keystrokes were stored already.
        zub::reactive::Scope::on_cleanup(zub::reactive::current_scope(), [shared, slots] {
            std::optional<std::string> open = std::exchange(slots->uncommitted_text, std::nullopt);
            if (open && shared->commits_on_dispose)
                shared->commit(*open);
        });

        auto commit_open = [shared, slots] {
            if (std::optional<std::string> open = std::exchange(slots->uncommitted_text, std::nullopt))
                shared->commit(*open);
        };
        on_native_event(node,
            [node, shared, slots, commit_open, limit = settings.max_length, on_submit = settings.on_submit](
                const NativeEvent& event) {
                switch (event.kind) {
                case EventKind::TextChanged: {
                    const std::string* reported = event_text(event);
                    if (!reported)
                        return;
                    std::string text = *reported;
                    if (limit) {
                        if (std::optional<std::string> cut = cut_to_characters(text, *limit)) {
                            text = std::move(*cut);
                            zub::core::with_tree_update_node(
                                node, zub::spec::TextFieldUpdate::with_text(text, false));
                        }
                    }
                    note_native_text(TextInputKind::TextField, *slots, text);
                    shared->live_write(text);
                    // The echo is the text the binding reads back: a number binding formats what
                    // was typed ("4" as "4.0"), and the entry keeps the typed text while the edit
                    // lasts; the number is shown formatted again when the edit ends.
                    slots->last_native_text = shared->read_untracked();
                    return;
                }
                case EventKind::Submitted:
                    commit_open();
                    if (on_submit)
                        (*on_submit)();
                    return;
                case EventKind::Focus:
                    if (event.byte() == 0)
                        commit_open();
                    return;
                default:
                    return;
                }
            });

        if (settings.placeholder)
            bind_text_field_placeholder(node, *settings.placeholder, placeholder);

        if (settings.selection) {
            zub::reactive::ScopeKey owner = zub::reactive::current_scope();
            zub::reactive::Effect::create(
                [trigger = settings.selection->trigger] {
                    trigger.track();
                    return true;
                },
                [owner, node, shared, range = settings.selection->range](bool) {
                    std::function<void()> step = [owner, node, shared, range] {
                        request_selection(owner, node, range, [shared] { return shared->read_untracked(); });
                    };
                    if (std::optional<std::function<void()>> now
                        = zub::reactive::defer_if_busy(std::move(step)))
                        (*now)();
                });
        }
        return node;
    }

}

TextArea&& TextArea::placeholder(TextSource text) &&
{
    m_placeholder = std::move(text);
    return std::move(*this);
}
TextArea&& TextArea::editable(BoolSource on) &&
{
    m_editable = std::move(on);
    return std::move(*this);
}
TextArea&& TextArea::selectable(BoolSource on) &&
{
    m_selectable = std::move(on);
    return std::move(*this);
}
TextArea&& TextArea::spell_check(BoolSource on) &&
{
    m_spell_check = std::move(on);
    return std::move(*this);
}
TextArea&& TextArea::on_submit(std::function<void()> callback) &&
{
    m_on_submit = std::make_shared<const std::function<void()>>(std::move(callback));
    return std::move(*this);
}
TextArea&& TextArea::lines(uint32_t min_lines, uint32_t max_lines) &&
{
    m_min_lines = min_lines;
    m_max_lines = max_lines;
    return std::move(*this);
}

NodeId TextArea::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("TextArea");
    zub::reactive::Signal<std::string> text = m_text;
    std::string initial = text.get_untracked();
    zub::spec::TextAreaProps props;
    props.text = initial;
    props.placeholder = m_placeholder ? m_placeholder->evaluate_untracked() : "";
    props.min_lines = m_min_lines;
    props.max_lines = m_max_lines == 0 ? 0 : std::max(m_min_lines, m_max_lines);
    props.editable = m_editable.evaluate_untracked();
    props.selectable = m_selectable.evaluate_untracked();
    props.spellcheck = m_spell_check.evaluate_untracked();
    props.submit_on_enter = bool(m_on_submit);
    NodeId node = input_node(parent, "zub.text_area", std::move(props), filling());

    if (m_editable.is_dynamic())
        bind_text_area_option(node, TextAreaOption::Editable, m_editable);
    if (m_selectable.is_dynamic())
        bind_text_area_option(node, TextAreaOption::Selectable, m_selectable);
    if (m_spell_check.is_dynamic())
        bind_text_area_option(node, TextAreaOption::SpellCheck, m_spell_check);

    auto slots = std::make_shared<TextInputSlots>();
    bind_text_input(
        node, TextInputKind::TextArea, [text] { return text.get(); }, std::move(initial), slots);

    on_native_event(node, [node, text, slots, on_submit = m_on_submit](const NativeEvent& event) {
        if (event.kind == EventKind::Submitted) {
            if (on_submit)
                (*on_submit)();
            return;
        }
        if (event.kind != EventKind::TextChanged)
            return;
        const std::string* typed = event_text(event);
        if (!typed)
            return;
        zub::core::with_tree_call(&zub::core::NativeTree::set_piece_props, node, *typed, 0.0);
        note_native_text(TextInputKind::TextArea, *slots, *typed);
        text.set(*typed);
    });
    return node;
}

NodeId Toggle::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Toggle");
    auto value = std::make_shared<const Binding<bool>>(std::move(m_value));
    bool on = zub::reactive::untrack([&] { return value->get(); });
    NodeId node
        = input_node(parent, "zub.toggle", zub::spec::ToggleProps { on, m_enabled.evaluate_untracked() });
    bind_toggle_on(
        node, [value] { return value->get(); }, on);
    if (m_enabled.is_dynamic())
        bind_toggle_enabled(node, m_enabled);
    on_native_event(node, [value](const NativeEvent& event) {
        if (event.kind != EventKind::Toggled)
            return;
        bool flipped = event.byte() != 0;
        if (zub::reactive::untrack([&] { return value->get(); }) != flipped)
            value->set(flipped);
    });
    return node;
}

double slider_position(double reported, std::optional<double> step, double min, double max)
{
    if (!step || !(*step > 0))
        return reported;
    (void)clamp_number(min, min, max); // the range is checked before it is used
    double snapped = std::round((reported - min) / *step) * *step + min;
    return clamp_number(snapped, min, max);
}

NodeId Slider::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Slider");
    auto value = std::make_shared<const Binding<double>>(std::move(m_value));
    double initial = zub::reactive::untrack([&] { return value->get(); });
    zub::spec::SliderProps props;
    props.value = initial;
    props.min = m_min;
    props.max = m_max;
    if (m_step && *m_step > 0)
        props.step = m_step;
    props.enabled = m_enabled.evaluate_untracked();
    NodeId node = input_node(parent, "zub.slider", std::move(props), filling());
    if (m_enabled.is_dynamic())
        bind_slider_enabled(node, m_enabled);
    bind_slider_value(
        node, [value] { return value->get(); }, initial);
    on_native_event(node, [value, step = m_step, min = m_min, max = m_max](const NativeEvent& event) {
        if (event.kind != EventKind::ValueChanged && event.kind != EventKind::ValueCommitted)
            return;
        const auto* reported = event.as<zub::core::payload::Real>();
        if (!reported)
            return;
        value->set(slider_position(reported->value, step, min, max));
    });
    return node;
}

NodeId SearchField::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("SearchField");
    zub::reactive::Signal<std::string> text = m_text;
    std::string initial = text.get_untracked();
    std::string placeholder = m_placeholder ? m_placeholder->evaluate_untracked() : "";
    NodeId node = input_node(
        parent, zub::spec::SEARCH_FIELD_KIND, zub::spec::SearchProps { initial, placeholder }, filling());
    auto slots = std::make_shared<TextInputSlots>();
    bind_text_input(
        node, TextInputKind::SearchField, [text] { return text.get(); }, std::move(initial), slots);
    on_native_event(node, [text, slots](const NativeEvent& event) {
        if (event.kind != EventKind::TextChanged)
            return;
        if (const std::string* typed = event_text(event)) {
            note_native_text(TextInputKind::SearchField, *slots, *typed);
            text.set(*typed);
        }
    });
    return node;
}

}
