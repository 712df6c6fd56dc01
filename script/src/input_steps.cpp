// The verbs that feed keys, text and values into elements and move the focus.

#include <atomic>

#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/spec/keys.hpp>

#include "step_support.hpp"
#include "steps.hpp"

namespace zub::script::steps {

namespace {

    using core::EventKind;
    using core::NativeEvent;
    namespace payload = core::payload;

    // Consecutive focus steps the toolkit did not confirm.
    std::atomic<uint32_t> g_unconfirmed_focus { 0 };

    bool is_named_key(std::string_view key)
    {
        static constexpr std::string_view NAMED[] = { "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9",
            "F10", "F11", "F12", "Tab", "End", "Home", "Enter", "Escape", "Delete", "Insert", "PageUp",
            "PageDown", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Backspace" };
        for (std::string_view name : NAMED)
            if (name == key)
                return true;
        return false;
    }

}

Reply key(const Step::Key& step)
{
    std::optional<NodeId> target;
    if (step.id) {
        auto node = find_element(*step.id);
        if (!node.is_ok())
            return node.error();
        target = node.value();
    } else {
        target = core::focused_node();
        if (!target)
            return failure("nothing has focus — name an `id`, or `focus:` a piece first", true);
    }
    uint8_t phase = 0;
    if (step.phase) {
        if (*step.phase == "down")
            phase = 0;
        else if (*step.phase == "repeat")
            phase = 1;
        else if (*step.phase == "up")
            phase = 2;
        else
            return failure("unknown key phase " + q(*step.phase) + " (down, repeat or up)", false);
    }
    bool control = names_include_control(step.modifiers);
    uint8_t bits = uint8_t(modifier_bits(step.modifiers) | (control ? 8 : 0));
    NodeId node = *target;
    bool takes_text = core::with_tree([&](core::NativeTree& tree) { return tree.takes_text_input(node); });
    spec::KeyEvent event;
    event.key = spec::KeyboardKey::parse(step.key);
    event.modifiers = bits;
    if ((bits & (2 | 4)) == 0 && !control && takes_text && !is_named_key(step.key))
        event.text = step.key;
    event = event.with_phase(phase);
    post_and_drain(node,
        NativeEvent { EventKind::Key,
            payload::Key { event.text, spec::key_code(event.key), event.phase, event.modifiers } });
    return Reply::success();
}

Reply input(const Step::Input& step)
{
    std::string text = step.key ? resolve_message(*step.key, step.args) : step.text.value_or("");
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    core::with_tree_set_input_text(node.value(), std::move(text));
    reactive::drain_effects();
    return Reply::success();
}

Reply submit(const Step::Submit& step)
{
    std::optional<Reply> failed = post_to_element(step.id, NativeEvent::submitted());
    return failed ? *failed : Reply::success();
}

Reply set_value(const Step::SetValue& step)
{
    if (std::optional<Reply> failed = post_to_element(step.id, NativeEvent::value_changed(step.value)))
        return *failed;
    if (std::optional<Reply> failed
        = post_to_element(step.id, NativeEvent { EventKind::ValueCommitted, payload::Real { step.value } }))
        return *failed;
    return Reply::success();
}

Reply toggle(const Step::Toggle& step)
{
    bool on;
    if (step.value) {
        on = *step.value;
    } else {
        auto snapshot = element_snapshot(step.id);
        if (!snapshot.is_ok())
            return snapshot.error();
        on = !snapshot.value().flag;
    }
    std::optional<Reply> failed = post_to_element(step.id, NativeEvent::toggled(on));
    return failed ? *failed : Reply::success();
}

Reply activate(const Step::Activate& step)
{
    std::optional<Reply> failed
        = post_to_element(step.id, NativeEvent { EventKind::Activated, payload::Unsigned { step.index } });
    return failed ? *failed : Reply::success();
}

Reply select(const Step::Select& step)
{
    if (step.if_present) {
        if (std::optional<Reply> settling = settle_gate())
            return *settling;
        if (!lookup_element(step.id))
            return Reply::success();
    }
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    auto snapshot = element_snapshot(step.id);
    if (!snapshot.is_ok())
        return snapshot.error();
    NodeId found = node.value();
    std::optional<std::string_view> kind
        = core::with_tree([&](core::NativeTree& tree) { return tree.kind(found); });
    uint64_t count = snapshot.value().option_count;
    if (kind && *kind == "zub.picker" && (step.index < 0 || uint64_t(step.index) >= count))
        return failure("select " + q(step.id) + ": index " + std::to_string(step.index)
                + " is out of range for " + std::to_string(count) + " options",
            false);
    std::optional<Reply> failed = post_to_element(step.id, NativeEvent::selected(step.index));
    return failed ? *failed : Reply::success();
}

Reply focus(const Step::Focus& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    bool wanted = step.focused.value_or(true);
    NodeId found = node.value();
    core::with_tree([&](core::NativeTree& tree) { tree.focus(found, wanted); });
    reactive::drain_effects();
    auto snapshot = element_snapshot(step.id);
    if (!snapshot.is_ok())
        return snapshot.error();
    if (snapshot.value().focused == wanted) {
        g_unconfirmed_focus.store(0);
        return Reply::success();
    }
    if (g_unconfirmed_focus.fetch_add(1) > 9) {
        g_unconfirmed_focus.store(0);
        return Reply::success();
    }
    return failure(
        q(step.id) + ": waiting for the toolkit to report focused=" + (wanted ? "true" : "false"), true);
}

}
