// The assertions on elements and on what the application did: absence, text, value and focus of
// an element, the announcements and opened URLs the core captured, and placeholder pieces. They
// change nothing; every mismatch is retryable, so a caller polls until the UI gets there. Texts
// are compared without the isolation marks localized messages put around their arguments.

#include <algorithm>
#include <cmath>

#include <zub/core/automation/conformance.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/script_protocol/json.hpp>
#include <zub/spec/placeholder.hpp>

#include "step_support.hpp"
#include "steps.hpp"

namespace zub::script::steps {

namespace {
    std::string stripped(std::string_view text) { return localization::strip_isolation_marks(text); }

    bool value_matches(const Json& value, const ElementSnapshot& snapshot)
    {
        if (value.is_string())
            return stripped(value.get<std::string>()) == stripped(snapshot.text);
        if (value.is_number())
            return std::abs(snapshot.number - value.get<double>()) < 0.5;
        if (value.is_boolean())
            return value.get<bool>() == snapshot.flag;
        return false;
    }
}

Reply assert_missing(const Step::AssertMissing& step)
{
    if (lookup_element(step.id))
        return failure("element " + q(step.id) + " is present", true);
    return Reply::success();
}

Reply assert_hidden(const Step::AssertHidden& step)
{
    std::optional<NodeId> node = lookup_element(step.id);
    if (!node)
        return Reply::success();
    std::optional<core::Rect> frame = node_frame(*node);
    if (!frame || !(frame->width > 0) || !(frame->height > 0))
        return Reply::success();
    return failure("element " + q(step.id) + " is shown", true);
}

Reply assert_text(const Step::AssertText& step)
{
    auto snapshot = element_snapshot(step.id);
    if (!snapshot)
        return snapshot.error();
    std::string found = stripped(snapshot->text);
    std::string expected
        = stripped(step.key ? resolve_message(*step.key, step.args) : step.text.value_or(""));
    if (found == expected)
        return Reply::success();
    return failure(q(step.id) + ": expected " + q(expected) + ", found " + q(found), true);
}

Reply assert_value(const Step::AssertValue& step)
{
    auto snapshot = element_snapshot(step.id);
    if (!snapshot)
        return snapshot.error();
    if (value_matches(step.value, *snapshot))
        return Reply::success();
    std::string expected;
    (void)write_json(step.value, expected);
    return failure(q(step.id) + ": expected " + expected + ", probe text=" + q(snapshot->text)
            + " value=" + number_text(snapshot->number) + " flag=" + bool_text(snapshot->flag),
        true);
}

Reply assert_focused(const Step::AssertFocused& step)
{
    auto snapshot = element_snapshot(step.id);
    if (!snapshot)
        return snapshot.error();
    bool expected = step.focused.value_or(true);
    if (snapshot->focused == expected)
        return Reply::success();
    return failure(q(step.id) + ": expected focused=" + bool_text(expected)
            + ", found focused=" + bool_text(snapshot->focused),
        true);
}

Reply assert_announced(const Step::AssertAnnounced& step)
{
    std::vector<std::string> announced = core::recorded_announcements();
    if (any_equal_ignoring_isolates(announced, step.text))
        return Reply::success();
    return failure(q(step.text) + " was not announced (announced: " + list_text(announced) + ")", true);
}

Reply assert_opened_url(const Step::AssertOpenedUrl& step)
{
    std::vector<std::string> opened = core::recorded_open_urls();
    if (std::find(opened.begin(), opened.end(), step.url) != opened.end())
        return Reply::success();
    return failure(q(step.url) + " was not opened (opened: " + list_text(opened) + ")", true);
}

Reply assert_no_placeholders(const Step::AssertNoPlaceholders& step)
{
    std::string kinds;
    for (std::string_view kind : spec::placeholder_kinds()) {
        if (std::find(step.allow.begin(), step.allow.end(), kind) != step.allow.end())
            continue;
        if (!kinds.empty())
            kinds += ", ";
        kinds += kind;
    }
    if (kinds.empty())
        return Reply::success();
    return failure("rendered a placeholder for " + kinds
            + " — no renderer on this backend. Enable the piece's feature for this toolkit, or add the "
              "kind to `allow:` if the gap is intended.",
        true);
}

}
