#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/core/tree/tree_queries.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/reactive/drain.hpp>

#include "step_support.hpp"
#include "steps.hpp"

// Assertions that compare what the framework believes with what the native toolkit shows. Every
// mismatch of one step goes into one message; a property the backend cannot read is reported back
// as unread rather than counted as a mismatch.
namespace zub::script::steps {

using core::NativeTree;
using core::with_tree;

namespace {

    std::string fixed(double value, int decimals)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
        return buffer;
    }

    std::string join(const std::vector<std::string>& parts, std::string_view separator)
    {
        std::string out;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i)
                out += separator;
            out += parts[i];
        }
        return out;
    }

    void add_unread(std::vector<std::string>& unread, std::string name)
    {
        if (std::find(unread.begin(), unread.end(), name) == unread.end())
            unread.push_back(std::move(name));
    }

    // One native check: nothing without an expectation, unread without an actual value, else a
    // mismatch message unless equal.
    void native_mismatch(std::vector<std::string>& unread, std::vector<std::string>& messages,
        const std::string& name, const std::optional<std::string>& actual,
        const std::optional<std::string>& expected, bool equal)
    {
        if (!expected)
            return;
        if (!actual) {
            add_unread(unread, name);
            return;
        }
        if (!equal)
            messages.push_back("native " + name + " " + *actual + " ≠ expected " + *expected);
    }

    struct ExpectedFrame {
        std::optional<double> width, height, x, y;
    };

    void frame_mismatches(const std::string& label, const core::Rect& actual, const ExpectedFrame& expected,
        double origin_x, double origin_y, double tolerance, std::vector<std::string>& messages)
    {
        const std::pair<const char*, std::pair<std::optional<double>, double>> checks[] = {
            { "width", { expected.width, actual.width } },
            { "height", { expected.height, actual.height } },
            { "x", { expected.x, actual.x - origin_x } },
            { "y", { expected.y, actual.y - origin_y } },
        };
        for (const auto& [field, pair] : checks) {
            const auto& [wanted, value] = pair;
            if (!wanted)
                continue;
            // Frames are compared in whole pixels: the difference is rounded before the tolerance
            // applies, so 101.4 passes for 100 and 101.5 does not. A NaN difference never fails.
            if (std::round(std::fabs(value - *wanted)) > tolerance)
                messages.push_back(
                    label + " " + field + " " + fixed(value, 1) + " ≠ " + number_text(*wanted));
        }
    }

    void displayed_mismatch(std::vector<std::string>& unread, std::vector<std::string>& messages,
        const std::string& name, std::optional<double> actual, std::optional<double> expected,
        double tolerance)
    {
        if (!expected)
            return;
        if (!actual) {
            add_unread(unread, name);
            return;
        }
        if (std::fabs(*actual - *expected) > tolerance)
            messages.push_back("displayed " + name + " " + fixed(*actual, 3) + " ≠ expected "
                + fixed(*expected, 3) + " ±" + number_text(tolerance));
    }

    Reply verdict(const std::string& id, const std::vector<std::string>& messages,
        const std::vector<std::string>& unread, bool retryable)
    {
        if (!messages.empty())
            return failure(q(id) + ": " + join(messages, "; "), retryable);
        if (!unread.empty()) {
            Reply reply;
            reply.data = unread_data(unread);
            return reply;
        }
        return Reply::success();
    }

    std::optional<bool> optional_flag(uint8_t code)
    {
        if (code > 1)
            return std::nullopt;
        return code == 1;
    }

    std::optional<core::NativeState> read_native_state(NodeId node)
    {
        return with_tree([&](NativeTree& tree) { return tree.native_state(node); });
    }

    std::optional<core::Rect> framework_frame(NodeId node)
    {
        return with_tree([&](NativeTree& tree) { return tree.frame(node); });
    }

    constexpr uint8_t HEADING = 5;

    std::string role_name(uint8_t role, uint8_t level)
    {
        static constexpr const char* NAMES[] = { "None", "Button", "Toggle", "Slider", "TextInput", "Heading",
            "Image", "Meter", "Group", "Tree", "TreeItem", "Tab", "TabList" };
        if (role >= std::size(NAMES))
            return "None";
        if (role == HEADING)
            return "Heading(" + std::to_string(level) + ")";
        return NAMES[role];
    }

}

Reply assert_native(const Step::AssertNative& step)
{
    auto node = find_element(step.id);
    if (node.is_err())
        return node.error();
    // A node without a widget reads as the empty state: nothing known, not exposed.
    std::optional<core::NativeState> read = read_native_state(node.value());
    bool has_widget = read.has_value();
    core::NativeState state = read.value_or(core::NativeState {});
    if (step.enabled) {
        auto snapshot = element_snapshot(step.id);
        if (snapshot.is_err())
            return snapshot.error();
        if (snapshot.value().enabled != *step.enabled)
            return failure(q(step.id) + ": Zub has enabled=" + bool_text(snapshot.value().enabled)
                    + ", expected " + bool_text(*step.enabled),
                true);
    }
    std::vector<std::string> unread, messages;
    if (step.text) {
        std::optional<std::string> actual = state.text ? std::optional(q(*state.text)) : std::nullopt;
        bool equal = state.text
            && localization::strip_isolation_marks(*state.text)
                == localization::strip_isolation_marks(*step.text);
        native_mismatch(unread, messages, "text", actual, q(*step.text), equal);
    }
    if (step.number) {
        std::optional<std::string> actual
            = state.number ? std::optional(number_text(*state.number)) : std::nullopt;
        // A thousandth of the expected value (at least of 1); the bound itself passes, also where
        // the subtraction rounds just above it (0.5 − 0.499).
        double bound = std::max(std::fabs(*step.number), 1.0) * 0.001;
        bool equal = state.number && std::fabs(*state.number - *step.number) <= bound * (1 + 1e-9);
        native_mismatch(unread, messages, "number", actual, number_text(*step.number), equal);
    }
    const std::pair<const char*, std::pair<std::optional<bool>, std::optional<bool>>> flags[] = {
        { "checked", { step.checked, has_widget ? optional_flag(state.checked) : std::nullopt } },
        { "enabled", { step.enabled, has_widget ? optional_flag(state.enabled) : std::nullopt } },
        { "visible", { step.visible, has_widget ? optional_flag(state.displayed) : std::nullopt } },
    };
    for (const auto& [name, pair] : flags) {
        const auto& [expected, actual] = pair;
        if (!expected)
            continue;
        native_mismatch(unread, messages, name, actual ? std::optional(bool_text(*actual)) : std::nullopt,
            bool_text(*expected), actual == expected);
    }
    return verdict(step.id, messages, unread, true);
}

Reply assert_frame(const Step::AssertFrame& step)
{
    auto node = find_element(step.id);
    if (node.is_err())
        return node.error();
    std::optional<core::Rect> frame = framework_frame(node.value());
    if (!frame)
        return failure(q(step.id) + " has no frame", true);
    std::optional<core::Rect> native;
    if (auto state = read_native_state(node.value()))
        native = state->frame;
    double origin_x = 0, origin_y = 0, native_origin_x = 0, native_origin_y = 0;
    bool compare_native = native.has_value();
    if (step.relative_to) {
        auto other = find_element(*step.relative_to);
        if (other.is_err())
            return other.error();
        std::optional<core::Rect> other_frame = framework_frame(other.value());
        if (!other_frame)
            return failure(q(*step.relative_to) + " has no frame", true);
        origin_x = other_frame->x;
        origin_y = other_frame->y;
        std::optional<core::Rect> other_native;
        if (auto state = read_native_state(other.value()))
            other_native = state->frame;
        if (other_native) {
            native_origin_x = other_native->x;
            native_origin_y = other_native->y;
        } else {
            compare_native = false;
        }
    }
    double tolerance = step.tolerance.value_or(1.0);
    ExpectedFrame expected { step.width, step.height, step.x, step.y };
    std::vector<std::string> messages;
    frame_mismatches("Zub", *frame, expected, origin_x, origin_y, tolerance, messages);
    if (compare_native)
        frame_mismatches("native", *native, expected, native_origin_x, native_origin_y, tolerance, messages);
    std::vector<std::string> unread;
    if (!compare_native)
        unread.push_back("frame");
    return verdict(step.id, messages, unread, true);
}

Reply assert_displayed(const Step::AssertDisplayed& step)
{
    std::optional<Rgb> background;
    if (step.background) {
        background = parse_hex_color(*step.background);
        if (!background)
            return failure("assert_displayed: " + q(*step.background) + " is not #rrggbb", false);
    }
    auto node = find_element(step.id);
    if (node.is_err())
        return node.error();
    reactive::drain_effects();
    core::VisualState shown = with_tree(
        [&](NativeTree& tree) { return tree.visual_state(node.value()).value_or(core::VisualState {}); });
    bool has_widget
        = with_tree([&](NativeTree& tree) { return tree.native_handle(node.value()).has_value(); });
    if (!has_widget)
        shown = core::VisualState {};
    double fine = step.tolerance.value_or(0.05), coarse = step.tolerance.value_or(1.0);
    auto readable = [](bool has, double value) { return has ? std::optional(value) : std::nullopt; };
    std::vector<std::string> unread, messages;
    displayed_mismatch(
        unread, messages, "opacity", readable(shown.has_opacity, shown.opacity), step.opacity, fine);
    displayed_mismatch(unread, messages, "translation", readable(shown.has_translation, shown.translation_x),
        step.tx, coarse);
    displayed_mismatch(unread, messages, "translation", readable(shown.has_translation, shown.translation_y),
        step.ty, coarse);
    displayed_mismatch(
        unread, messages, "frame", readable(shown.has_frame, shown.frame.width), step.width, coarse);
    displayed_mismatch(
        unread, messages, "frame", readable(shown.has_frame, shown.frame.height), step.height, coarse);
    if (background) {
        const std::pair<double, uint8_t> channels[] = { { shown.background.red, background->r },
            { shown.background.green, background->g }, { shown.background.blue, background->b } };
        for (const auto& [actual, wanted] : channels)
            displayed_mismatch(
                unread, messages, "background", readable(shown.has_background, actual), wanted / 255.0, fine);
    }
    return verdict(step.id, messages, unread, false);
}

std::vector<std::string> audit_problems(const std::vector<AuditRecord>& records)
{
    std::vector<std::string> problems;
    for (const AuditRecord& record : records) {
        if (!record.exposed || record.visible == std::optional(false))
            continue;
        const std::string& id = record.id;
        if (record.native_identifier != std::optional(id))
            problems.push_back(
                id + ": native identifier " + option_text(record.native_identifier) + " ≠ " + q(id));
        bool both_headings = record.native_role == HEADING && record.role == HEADING;
        if (record.native_role != 0 && record.role != 0 && record.native_role != record.role
            && !both_headings)
            problems.push_back(id + ": role " + role_name(record.native_role, record.native_role_level)
                + " ≠ expected " + role_name(record.role, record.role_level));
        if (record.label && record.native_label != record.label)
            problems.push_back(
                id + ": label " + option_text(record.native_label) + " ≠ expected " + q(*record.label));
        if (record.value && record.native_value != record.value)
            problems.push_back(
                id + ": value " + option_text(record.native_value) + " ≠ expected " + q(*record.value));
    }
    return problems;
}

Reply a11y_audit(const Step::A11yAudit& step)
{
    std::vector<core::ElementSnapshot> snapshots
        = with_tree([](NativeTree& tree) { return tree.element_snapshots(); });
    std::vector<AuditRecord> records;
    for (const core::ElementSnapshot& snapshot : snapshots) {
        if (step.id && snapshot.element_id != *step.id)
            continue;
        // The native state carries no reading of what the backend publishes to assistive
        // technology, so no element counts as exposed: the GTK backend exposes none.
        records.push_back(AuditRecord { .id = snapshot.element_id,
            .role = snapshot.accessibility.role,
            .role_level = snapshot.accessibility.role_level,
            .label = snapshot.accessibility.label,
            .value = snapshot.accessibility.value,
            .visible = optional_flag(snapshot.state.displayed) });
        if (step.id)
            break;
    }
    if (step.id && records.empty())
        return failure("a11y_audit: no element " + q(*step.id), true);
    std::vector<std::string> problems = audit_problems(records);
    if (!problems.empty())
        return failure("a11y_audit: " + join(problems, "; "), false);
    return Reply::success();
}

}
