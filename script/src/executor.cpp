#include <zub/script/executor.hpp>

#include <string>
#include <utility>

#include <zub/core/automation/element_ids.hpp>
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/script/conformance.hpp>
#include <zub/script/memory.hpp>
#include <zub/script_protocol/element_key.hpp>

#include "step_support.hpp"
#include "steps.hpp"

namespace zub::script {

namespace {

    using steps::failure;

    Reply success() { return Reply::success(); }

    Reply or_success(std::optional<Reply> failed) { return failed ? std::move(*failed) : success(); }

    // One branch per verb; a verb without a branch of its own answers that it is not available.
    struct Dispatch {
        std::string_view verb;
        uint32_t sequence { 0 };

        Reply operator()(const Step::Pause&) const { return success(); }
        Reply operator()(const Step::ExpectExit&) const { return success(); }
        Reply operator()(const Step::IdCatalog&) const { return steps::id_catalog(); }
        Reply operator()(const Step::IdMounted&) const
        {
            std::vector<std::string> ids
                = core::with_tree([](core::NativeTree& tree) { return tree.element_ids(); });
            Reply reply;
            reply.data = Json(ids);
            return reply;
        }
        Reply operator()(const Step::WaitFor& s) const { return or_success(steps::require_visible(s.id)); }
        Reply operator()(const Step::AssertVisible& s) const
        {
            return or_success(steps::require_visible(s.id));
        }
        Reply operator()(const Step::WaitIdle&) const { return or_success(steps::settle_gate()); }
        Reply operator()(const Step::MemoryUsage& s) const { return sample_memory(s.fail_if_above); }
        Reply operator()(const Step::MemoryWatch&) const
        {
            return failure("memory_watch requires a transport connection", false);
        }

        Reply operator()(const Step::Tap& s) const { return steps::tap(s); }
        Reply operator()(const Step::Press& s) const { return steps::press(s); }
        Reply operator()(const Step::LongPress& s) const { return steps::long_press(s); }
        Reply operator()(const Step::DoubleTap& s) const { return steps::double_tap(s); }
        Reply operator()(const Step::Hover& s) const { return steps::hover(s); }
        Reply operator()(const Step::Touches& s) const { return steps::touches(s); }
        Reply operator()(const Step::Pointer& s) const { return steps::pointer(s); }
        Reply operator()(const Step::Drag& s) const { return steps::drag(s); }
        Reply operator()(const Step::Pan& s) const { return steps::pan(s); }
        Reply operator()(const Step::Pinch& s) const { return steps::pinch(s); }
        Reply operator()(const Step::Rotate& s) const { return steps::rotate(s); }
        Reply operator()(const Step::ScrollTo& s) const { return steps::scroll_to(s); }

        Reply operator()(const Step::Key& s) const { return steps::key(s); }
        Reply operator()(const Step::Input& s) const { return steps::input(s); }
        Reply operator()(const Step::Submit& s) const { return steps::submit(s); }
        Reply operator()(const Step::SetValue& s) const { return steps::set_value(s); }
        Reply operator()(const Step::Toggle& s) const { return steps::toggle(s); }
        Reply operator()(const Step::Activate& s) const { return steps::activate(s); }
        Reply operator()(const Step::Select& s) const { return steps::select(s); }
        Reply operator()(const Step::Focus& s) const { return steps::focus(s); }

        Reply operator()(const Step::DeepLink& s) const { return steps::deep_link(s); }
        Reply operator()(const Step::OpenUrl& s) const { return steps::open_url(s); }
        Reply operator()(const Step::Navigate& s) const { return steps::navigate(s); }
        Reply operator()(const Step::NavBack& s) const { return steps::nav_back(s); }
        Reply operator()(const Step::AssertRoute& s) const { return steps::assert_route(s); }
        Reply operator()(const Step::DialogMode& s) const { return steps::dialog_mode(s); }
        Reply operator()(const Step::SizeClass& s) const { return steps::size_class(s); }
        Reply operator()(const Step::Resize& s) const { return steps::resize(s); }

        Reply operator()(const Step::Drop& s) const { return steps::drop(s); }
        Reply operator()(const Step::Reorder& s) const { return steps::reorder(s); }
        Reply operator()(const Step::DeleteRow& s) const { return steps::delete_row(s); }
        Reply operator()(const Step::SwipeRow& s) const { return steps::swipe_row(s); }
        Reply operator()(const Step::Expand& s) const { return steps::expand(s); }
        Reply operator()(const Step::TreeMove& s) const { return steps::tree_move(s); }
        Reply operator()(const Step::Undo&) const { return steps::undo_or_redo(false); }
        Reply operator()(const Step::Redo&) const { return steps::undo_or_redo(true); }
        Reply operator()(const Step::Menu& s) const { return steps::menu(s); }
        Reply operator()(const Step::ContextMenu& s) const { return steps::context_menu(s); }
        Reply operator()(const Step::Toolbar& s) const { return steps::toolbar(s); }
        Reply operator()(const Step::AssertNotPresented&) const { return steps::assert_not_presented(); }
        Reply operator()(const Step::AssertPresented& s) const { return steps::assert_presented(s); }
        Reply operator()(const Step::Respond& s) const { return steps::respond(s); }
        Reply operator()(const Step::CloseWindow& s) const { return steps::close_window(s); }

        Reply operator()(const Step::AssertMissing& s) const { return steps::assert_missing(s); }
        Reply operator()(const Step::AssertHidden& s) const { return steps::assert_hidden(s); }
        Reply operator()(const Step::AssertText& s) const { return steps::assert_text(s); }
        Reply operator()(const Step::AssertValue& s) const { return steps::assert_value(s); }
        Reply operator()(const Step::AssertFocused& s) const { return steps::assert_focused(s); }
        Reply operator()(const Step::AssertAnnounced& s) const { return steps::assert_announced(s); }
        Reply operator()(const Step::AssertOpenedUrl& s) const { return steps::assert_opened_url(s); }
        Reply operator()(const Step::AssertNoPlaceholders& s) const
        {
            return steps::assert_no_placeholders(s);
        }
        Reply operator()(const Step::Screenshot& s) const { return steps::screenshot(s, sequence); }
        Reply operator()(const Step::SamplePixel& s) const { return steps::sample_pixel(s, sequence); }
        Reply operator()(const Step::WebEval& s) const { return steps::web_eval(s); }
        Reply operator()(const Step::AssertNative& s) const { return steps::assert_native(s); }
        Reply operator()(const Step::AssertFrame& s) const { return steps::assert_frame(s); }
        Reply operator()(const Step::AssertDisplayed& s) const { return steps::assert_displayed(s); }
        Reply operator()(const Step::A11yAudit& s) const { return steps::a11y_audit(s); }
        Reply operator()(const Step::Tests&) const { return tests_step(); }
        Reply operator()(const Step::RunTests& s) const { return run_tests_step(s); }

        template <class Other> Reply operator()(const Other&) const
        {
            return failure(std::string(verb) + ": this step is not available in this build", false);
        }
    };

    bool if_present_of(const Step& step, std::string& id)
    {
        if (const auto* s = step.get_if<Step::Tap>(); s && s->if_present) {
            id = s->id;
            return true;
        }
        if (const auto* s = step.get_if<Step::Select>(); s && s->if_present) {
            id = s->id;
            return true;
        }
        if (const auto* s = step.get_if<Step::ContextMenu>(); s && s->if_present) {
            id = s->id;
            return true;
        }
        return false;
    }

}

Reply execute_step(Step step, uint32_t sequence)
{
    Dispatch dispatch { step.verb_name(), sequence };
    return std::visit(dispatch, step.value);
}

std::optional<EvidenceClass> evidence_class(const Step& step)
{
    using E = EvidenceClass;
    if (const auto* web = step.get_if<Step::WebEval>())
        return web->contains || web->text ? E::Assertion : E::Observed;
    static constexpr std::pair<std::string_view, E> CLASSES[] = {
        { "scroll_to", E::Interaction },
        { "tap", E::Interaction },
        { "key", E::Interaction },
        { "drag", E::Interaction },
        { "hover", E::Interaction },
        { "pan", E::Interaction },
        { "pinch", E::Interaction },
        { "rotate", E::Interaction },
        { "submit", E::Interaction },
        { "input", E::Interaction },
        { "set_value", E::Interaction },
        { "toggle", E::Interaction },
        { "select", E::Interaction },
        { "reorder", E::Interaction },
        { "expand", E::Interaction },
        { "tree_move", E::Interaction },
        { "delete_row", E::Interaction },
        { "swipe_row", E::Interaction },
        { "context_menu", E::Interaction },
        { "menu", E::Interaction },
        { "toolbar", E::Interaction },
        { "focus", E::Interaction },
        { "assert_visible", E::Assertion },
        { "assert_text", E::Assertion },
        { "assert_value", E::Assertion },
        { "assert_frame", E::Assertion },
        { "assert_displayed", E::Assertion },
        { "assert_native", E::Assertion },
        { "assert_focused", E::Assertion },
        { "wait_for", E::Observed },
        { "assert_missing", E::Negative },
        { "assert_hidden", E::Negative },
    };
    std::string_view verb = step.verb_name();
    for (const auto& [name, evidence] : CLASSES)
        if (name == verb)
            return evidence;
    return std::nullopt;
}

Reply run_step_with_evidence(Step step, uint32_t sequence)
{
    std::optional<EvidenceClass> evidence = evidence_class(step);
    std::vector<std::string> targets = step.element_ids();
    std::optional<std::string> first_target;
    if (!targets.empty())
        first_target = targets.front();
    bool gate_open = true;
    std::string present_id;
    if (if_present_of(step, present_id))
        gate_open = steps::lookup_element(present_id).has_value();
    Reply reply = execute_step(std::move(step), sequence);
    if (gate_open && reply.ok && evidence && first_target) {
        auto catalog = core::element_catalog();
        if (catalog.is_ok()) {
            auto entry = parse_element_key(catalog.value(), *first_target);
            if (entry.is_ok())
                reply.id_evidence = { IdEvidence { entry.value()->family, *evidence } };
        }
    }
    reply.fast_animations = core::reduce_motion();
    return reply;
}

}
