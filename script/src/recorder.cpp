#include <zub/script/recorder.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <zub/core/automation/node_lookups.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/script_protocol/json.hpp>
#include <zub/script_protocol/script_document.hpp>

#include "recorder_state.hpp"

namespace zub::script {

namespace {

    constexpr const char* TARGET = "zub_script::record";

    struct RecorderState {
        std::optional<uint64_t> input_gen;
        std::vector<Step> steps;
        std::string ignore_prefix;
        std::vector<std::optional<std::string>> labels;
        std::optional<std::string> record_path;
        std::optional<std::string> last_tap_id;
        std::optional<zub::reactive::Signal<std::string>> publish_to;
        bool recording { false };
        bool log_actions { false };
    };

    thread_local zub::core::BorrowCell<RecorderState> t_state;
    thread_local std::optional<zub::reactive::Signal<bool>> t_recording_signal;
    thread_local std::optional<zub::reactive::Signal<uint64_t>> t_revision_signal;

    template <class T>
    zub::reactive::Signal<T> filled(std::optional<zub::reactive::Signal<T>>& cell, T initial,
        std::source_location site = std::source_location::current())
    {
        if (cell)
            return *cell;
        auto signal
            = zub::reactive::Signal<T>::create_in(std::move(initial), zub::reactive::root_scope(), site);
        if (cell)
            zub::panic("reentrant init");
        cell = signal;
        return signal;
    }

    void bump_revision()
    {
        filled(t_revision_signal, uint64_t(0)).update([](uint64_t& n) { ++n; });
    }

    // --- echo ---

    // The length of the Unicode white-space character at `i`, or 0.
    size_t space_at(std::string_view s, size_t i)
    {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            return 1;
        auto next = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
        if (c == 0xC2 && (next(1) == 0x85 || next(1) == 0xA0))
            return 2;
        if (c == 0xE1 && next(1) == 0x9A && next(2) == 0x80)
            return 3;
        if (c == 0xE2 && next(1) == 0x80
            && ((next(2) >= 0x80 && next(2) <= 0x8A) || next(2) == 0xA8 || next(2) == 0xA9
                || next(2) == 0xAF))
            return 3;
        if (c == 0xE2 && next(1) == 0x81 && next(2) == 0x9F)
            return 3;
        if (c == 0xE3 && next(1) == 0x80 && next(2) == 0x80)
            return 3;
        return 0;
    }

    // Runs of white space as one space, none at either end; `drop_quotes` also removes '"'.
    std::string tidy_label(std::string_view label, bool drop_quotes)
    {
        std::string out;
        bool pending_space = false;
        for (size_t i = 0; i < label.size();) {
            if (size_t n = space_at(label, i)) {
                pending_space = !out.empty();
                i += n;
                continue;
            }
            if (drop_quotes && label[i] == '"') {
                ++i;
                continue;
            }
            if (pending_space)
                out.push_back(' ');
            pending_space = false;
            out.push_back(label[i++]);
        }
        return out;
    }

    // Plain decimal, the fewest digits that read back, a whole number without a fraction.
    std::string plain_number(double value)
    {
        if (std::isnan(value))
            return "NaN";
        if (std::isinf(value))
            return value < 0 ? "-inf" : "inf";
        std::string text;
        write_plain_number(value, text);
        if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
            text.resize(text.size() - 2);
        return text;
    }

    std::optional<std::string> echo_body(const Step& step)
    {
        if (const auto* s = step.get_if<Step::Tap>())
            return "tap " + s->id;
        if (const auto* s = step.get_if<Step::Input>())
            return "input " + s->id + " = " + s->text.value_or("");
        if (const auto* s = step.get_if<Step::SetValue>())
            return "set_value " + s->id + " = " + plain_number(s->value);
        if (const auto* s = step.get_if<Step::Activate>())
            return "activate " + s->id + " = " + std::to_string(s->index);
        if (const auto* s = step.get_if<Step::Select>())
            return "select " + s->id + " = " + std::to_string(s->index);
        if (const auto* s = step.get_if<Step::Navigate>())
            return "navigate → " + (s->route.empty() ? std::string("/") : s->route);
        if (const auto* s = step.get_if<Step::NavBack>())
            return std::string("nav_back") + (s->native ? ": { native: true }" : "");
        return std::nullopt;
    }

    void echo(const Step& step, const std::optional<std::string>& label, bool recording)
    {
        if (std::optional<std::string> line = Recorder::echo_line(step, label, recording))
            std::fwrite(line->data(), 1, line->size(), stderr);
    }

    // --- publishing ---

    std::string folder_of(const std::string& path)
    {
        size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : path.substr(0, slash);
    }

    // Writes the text to a unique temporary file beside `path` and renames it into place, so that
    // a reader never sees half a script.
    bool write_record_file(const std::string& path, const std::string& text, std::string& error)
    {
        std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        std::string temporary = folder_of(path) + "/." + name + ".XXXXXX";
        int fd = ::mkstemp(temporary.data());
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        size_t written = 0;
        while (written < text.size()) {
            ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = std::strerror(errno);
                ::close(fd);
                ::unlink(temporary.c_str());
                return false;
            }
            written += size_t(n);
        }
        if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
            error = std::strerror(errno);
            ::unlink(temporary.c_str());
            return false;
        }
        return true;
    }

    struct Publication {
        std::string text;
        std::optional<zub::reactive::Signal<std::string>> signal;
        std::optional<std::string> path;
    };

    Publication publication(const RecorderState& state)
    {
        return Publication { Recorder::labelled_text(state.steps, state.labels), state.publish_to,
            state.record_path };
    }

    // Runs once the state is given back: the signal's subscribers may read the recorder.
    void publish(Publication out)
    {
        if (out.signal)
            out.signal->set(out.text);
        if (out.path) {
            std::string error;
            if (!write_record_file(*out.path, out.text, error))
                zub::log::warn(
                    TARGET, "zub-script: could not write the recording to {}: {}", *out.path, error);
        }
    }

    // --- observers ---

    struct ActionObserver final : zub::core::EventInterceptor {
        void observe(uint64_t node_key, const zub::core::NativeEvent& event) override
        {
            Recorder::on_action(node_key, event);
        }
    };

    void install_observers()
    {
        zub::core::set_event_interceptor(std::make_shared<ActionObserver>());
        zub::core::set_nav_observer(
            zub::core::RouteObserver([](const std::string& route, const std::optional<std::string>& label) {
                Recorder::on_route(route, label);
            }));
    }

    void remove_observers()
    {
        zub::core::set_event_interceptor(nullptr);
        zub::core::set_nav_observer(std::nullopt);
    }

    bool is_tap_or_select(const Step& step)
    {
        return step.get_if<Step::Tap>() || step.get_if<Step::Select>();
    }

    // Appends, or replaces the last step where a new one only updates it: consecutive navigations,
    // selections in one list, inputs into one field.
    void push_step(RecorderState& state, Step step, std::optional<std::string> label)
    {
        if (!state.steps.empty()) {
            const Step& last = state.steps.back();
            bool replaces = (last.get_if<Step::Navigate>() && step.get_if<Step::Navigate>())
                || (last.get_if<Step::Select>() && step.get_if<Step::Select>()
                    && last.get_if<Step::Select>()->id == step.get_if<Step::Select>()->id)
                || (last.get_if<Step::Input>() && step.get_if<Step::Input>()
                    && last.get_if<Step::Input>()->id == step.get_if<Step::Input>()->id);
            if (replaces) {
                state.steps.back() = std::move(step);
                state.labels.back() = std::move(label);
                return;
            }
        }
        state.steps.push_back(std::move(step));
        state.labels.push_back(std::move(label));
    }

    // Starts (or continues) a recording into the given targets and publishes.
    void begin(std::optional<std::string> path, std::optional<zub::reactive::Signal<std::string>> signal)
    {
        Publication out;
        {
            auto state = t_state.borrow_mut();
            if (!state->recording) {
                state->steps.clear();
                state->labels.clear();
                state->input_gen.reset();
                state->publish_to.reset();
                state->record_path.reset();
                state->recording = true;
            }
            if (signal)
                state->publish_to = std::move(signal);
            if (path)
                state->record_path = std::move(path);
            out = publication(*state);
        }
        publish(std::move(out));
    }

    std::atomic<bool> g_playing { false };
    std::atomic<bool> g_paused { false };
    thread_local std::optional<zub::reactive::Signal<bool>> t_playing_signal;
    thread_local std::optional<zub::reactive::Signal<bool>> t_paused_signal;

}

// --- recording ---

void Recorder::install(std::string path)
{
    begin(std::move(path), std::nullopt);
    install_observers();
    recording_signal().set_if_changed(true);
    bump_revision();
}

void Recorder::start_recording(std::optional<zub::reactive::Signal<std::string>> text_signal)
{
    begin(std::nullopt, std::move(text_signal));
    install_observers();
    recording_signal().set_if_changed(true);
    bump_revision();
}

void Recorder::stop_recording()
{
    bool keep_observers;
    {
        auto state = t_state.borrow_mut();
        state->recording = false;
        keep_observers = state->log_actions;
    }
    if (!keep_observers)
        remove_observers();
    recording_signal().set_if_changed(false);
}

void Recorder::clear()
{
    Publication out;
    {
        auto state = t_state.borrow_mut();
        state->steps.clear();
        state->labels.clear();
        state->input_gen.reset();
        out = publication(*state);
    }
    publish(std::move(out));
    bump_revision();
}

bool Recorder::is_recording() { return t_state.borrow()->recording; }

void Recorder::set_action_logging(bool on)
{
    bool recording;
    {
        auto state = t_state.borrow_mut();
        state->log_actions = on;
        recording = state->recording;
    }
    if (on)
        install_observers();
    else if (!recording)
        remove_observers();
}

bool Recorder::action_logging() { return t_state.borrow()->log_actions; }

void Recorder::ignore_prefix(std::string prefix) { t_state.borrow_mut()->ignore_prefix = std::move(prefix); }

std::string Recorder::ignored_prefix() { return t_state.borrow()->ignore_prefix; }

std::string Recorder::document() { return write_script(t_state.borrow()->steps); }

std::vector<Step> Recorder::steps() { return t_state.borrow()->steps; }

std::vector<std::optional<std::string>> Recorder::labels() { return t_state.borrow()->labels; }

zub::reactive::Signal<bool> Recorder::recording_signal() { return filled(t_recording_signal, false); }
zub::reactive::Signal<bool> Recorder::playing_signal() { return filled(t_playing_signal, false); }
zub::reactive::Signal<bool> Recorder::paused_signal() { return filled(t_paused_signal, false); }
zub::reactive::Signal<uint64_t> Recorder::revision_signal() { return filled(t_revision_signal, uint64_t(0)); }

void Recorder::on_action(uint64_t node_key, const zub::core::NativeEvent& event)
{
    using zub::core::EventKind;
    {
        auto state = t_state.borrow();
        if (!state->recording && !state->log_actions)
            return;
    }
    switch (event.kind) {
    case EventKind::Tap:
    case EventKind::TapAt:
    case EventKind::TextChanged:
    case EventKind::Toggled:
    case EventKind::ValueCommitted:
    case EventKind::Selected:
    case EventKind::Activated:
        break;
    default:
        return;
    }
    std::optional<zub::core::RecordedNode> node = zub::core::recorded_node(node_key);
    if (!node || !node->element_id)
        return;
    const std::string& id = *node->element_id;
    auto index_of = [&]() -> int64_t {
        if (const auto* s = event.as<zub::core::payload::Signed>())
            return s->value;
        if (const auto* u = event.as<zub::core::payload::Unsigned>())
            return int64_t(u->value);
        return 0;
    };
    Step step;
    switch (event.kind) {
    case EventKind::Tap:
    case EventKind::TapAt: {
        Step::Tap tap;
        tap.id = id;
        step.value = std::move(tap);
        break;
    }
    case EventKind::TextChanged: {
        const auto* text = event.as<zub::core::payload::Text>();
        std::string typed = node->secure ? std::string(zub::core::REDACTED_TEXT) : (text ? text->text : "");
        Step::Input input;
        input.id = id;
        input.text = std::move(typed);
        step.value = std::move(input);
        break;
    }
    case EventKind::Toggled:
        step.value = Step::Toggle { id, event.byte() != 0 };
        break;
    case EventKind::ValueCommitted: {
        const auto* real = event.as<zub::core::payload::Real>();
        step.value = Step::SetValue { id, real ? real->value : 0.0 };
        break;
    }
    case EventKind::Selected: {
        Step::Select select;
        select.id = id;
        select.index = index_of();
        step.value = std::move(select);
        break;
    }
    default: {
        int64_t index = index_of();
        step.value = Step::Activate { id, index < 0 ? 0 : uint64_t(index) };
        break;
    }
    }
    record_input(std::move(step), node->label, id, event.kind);
    bump_revision();
}

void Recorder::on_route(const std::string& route, const std::optional<std::string>& label)
{
    {
        auto state = t_state.borrow();
        if (!state->recording && !state->log_actions)
            return;
    }
    Step step;
    step.value = Step::Navigate { route };
    record_navigation(std::move(step), label);
    bump_revision();
}

void Recorder::record_navigation(Step step, std::optional<std::string> label)
{
    Publication out;
    {
        auto state = t_state.borrow_mut();
        if (!state->recording) {
            echo(step, label, false);
            return;
        }
        uint64_t now = zub::core::pump_pass_count();
        bool replaces = state->input_gen && (now > *state->input_gen ? now - *state->input_gen : 0) <= 1
            && !state->steps.empty() && is_tap_or_select(state->steps.back());
        echo(step, label, true);
        if (replaces) {
            if (state->steps.empty())
                zub::panic("input_gen implies a last step");
            if (state->labels.empty())
                zub::panic("labels align with steps");
            state->steps.back() = std::move(step);
            state->labels.back() = std::move(label);
        } else {
            push_step(*state, std::move(step), std::move(label));
        }
        state->input_gen.reset();
        out = publication(*state);
    }
    publish(std::move(out));
}

void Recorder::record_input(Step step, std::optional<std::string> label,
    std::optional<std::string> element_id, zub::core::EventKind event)
{
    using zub::core::EventKind;
    Publication out;
    {
        auto state = t_state.borrow_mut();
        if (element_id && !state->ignore_prefix.empty() && element_id->starts_with(state->ignore_prefix))
            return;
        const Step::Tap* tap = step.get_if<Step::Tap>();
        if (event == EventKind::TapAt && tap && state->last_tap_id && tap->id == *state->last_tap_id)
            return;
        if (event == EventKind::Tap && tap)
            state->last_tap_id = tap->id;
        else
            state->last_tap_id.reset();
        echo(step, label, state->recording);
        if (!state->recording)
            return;
        bool marks = is_tap_or_select(step);
        push_step(*state, std::move(step), std::move(label));
        if (marks)
            state->input_gen = zub::core::pump_pass_count();
        else
            state->input_gen.reset();
        out = publication(*state);
    }
    publish(std::move(out));
}

std::optional<std::string> Recorder::echo_line(
    const Step& step, const std::optional<std::string>& label, bool recording)
{
    std::optional<std::string> body = echo_body(step);
    if (!body)
        return std::nullopt;
    std::string line = recording ? "zub record ▸ " : "zubscript ▸ ";
    line += *body;
    if (label)
        line += "  \"" + tidy_label(*label, false) + "\"";
    line.push_back('\n');
    return line;
}

std::string Recorder::labelled_text(
    const std::vector<Step>& steps, const std::vector<std::optional<std::string>>& labels)
{
    std::string text = write_script(steps);
    std::string out;
    out.reserve(text.size() + 64);
    std::optional<size_t> current;
    bool placed = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("- ")) {
            current = current ? *current + 1 : 0;
            placed = false;
        }
        if (current && *current < steps.size() && *current < labels.size() && labels[*current] && !placed) {
            const Step& step = steps[*current];
            const char* key = nullptr;
            if (step.get_if<Step::WaitFor>() || step.get_if<Step::Tap>() || step.get_if<Step::Input>()
                || step.get_if<Step::Activate>() || step.get_if<Step::Select>())
                key = "id:";
            else if (step.get_if<Step::Navigate>())
                key = "route:";
            size_t first = line.find_first_not_of(" \t");
            if (key && first != std::string::npos && std::string_view(line).substr(first).starts_with(key)) {
                line += " # \"" + tidy_label(*labels[*current], true) + "\"";
                placed = true;
            }
        }
        out += line;
        out.push_back('\n');
    }
    return out;
}

// --- playing ---

bool Recorder::is_playing() { return g_playing.load(); }
bool Recorder::is_paused() { return g_paused.load(); }

void publish_playing(bool on) { Recorder::playing_signal().set_if_changed(on); }
void publish_paused(bool on) { Recorder::paused_signal().set_if_changed(on); }

std::atomic<bool>& playing_flag() { return g_playing; }
std::atomic<bool>& paused_flag() { return g_paused; }

bool script_has_steps(std::string_view text)
{
    auto steps = parse_script(text);
    return steps.is_ok() && !steps.value().empty();
}

}
