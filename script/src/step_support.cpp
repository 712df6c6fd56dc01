#include "step_support.hpp"

#include <cstdlib>

#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/process/quote.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/script_protocol/json.hpp>
#include <zub/spec/placeholder.hpp>

namespace zub::script::steps {

using core::NativeTree;
using core::with_tree;

Reply failure(std::string message, bool retryable)
{
    Reply reply = Reply::failure(std::move(message));
    reply.retryable = retryable;
    return reply;
}

std::string q(std::string_view text) { return process::quoted(text); }

std::string option_text(const std::optional<std::string>& text)
{
    return text ? "Some(" + q(*text) + ")" : std::string("None");
}

std::string list_text(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += q(items[i]);
    }
    return out + "]";
}

std::string number_text(double value)
{
    std::string out;
    write_plain_number(value, out);
    if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0)
        out.resize(out.size() - 2);
    return out;
}

const char* bool_text(bool value) { return value ? "true" : "false"; }

std::optional<NodeId> lookup_element(const std::string& id)
{
    return with_tree([&](NativeTree& tree) { return tree.find_by_id(id); });
}

zub::Result<NodeId, Reply> find_element(const std::string& id)
{
    if (std::optional<NodeId> node = lookup_element(id))
        return *node;
    return zub::Err { failure("no element " + q(id), true) };
}

zub::Result<ElementSnapshot, Reply> element_snapshot(const std::string& id)
{
    auto node = find_element(id);
    if (!node.is_ok())
        return zub::Err { node.error() };
    NodeId found = node.value();
    std::optional<NodeId> focused = core::focused_node();
    std::optional<ElementSnapshot> snapshot = with_tree(
        [&](NativeTree& tree) -> std::optional<ElementSnapshot> {
            if (!tree.contains_node(found))
                return std::nullopt;
            ElementSnapshot s;
            s.frame = tree.frame(found);
            std::optional<core::PieceState> piece = tree.piece_props(found);
            if (piece) {
                s.text = piece->text;
                s.option_count = piece->option_titles.size();
                s.number = piece->number;
                s.flag = piece->flag != 0;
            }
            if (s.text.empty())
                if (std::optional<core::AccessibilityProps> a11y = tree.a11y_info(found); a11y && a11y->value)
                    s.text = *a11y->value;
            s.enabled = !tree.is_disabled(found) && (!piece || piece->enabled != 0);
            s.focused = focused && *focused == found;
            return s;
        });
    if (!snapshot)
        return zub::Err { failure("element vanished", true) };
    return *snapshot;
}

std::optional<core::Rect> node_frame(NodeId node)
{
    return with_tree([&](NativeTree& tree) { return tree.frame(node); });
}

std::optional<Reply> require_visible(const std::string& id)
{
    std::optional<NodeId> node = lookup_element(id);
    if (!node)
        return failure("no element " + q(id), true);
    std::optional<core::Rect> frame = node_frame(*node);
    if (!frame || !(frame->width > 0) || !(frame->height > 0))
        return failure(q(id) + " has no visible frame", true);
    return std::nullopt;
}

std::optional<Reply> settle_gate()
{
    reactive::drain_effects();
    if (!with_tree([](NativeTree& tree) { return tree.transitions_settled(); }))
        return failure("ui transitions still settling", true);
    return std::nullopt;
}

Point element_point(NodeId node, const std::optional<Point>& at)
{
    if (at)
        return *at;
    if (std::optional<core::Rect> frame = node_frame(node))
        return Point { frame->width / 2, frame->height / 2 };
    return Point { 0, 0 };
}

void post_and_drain(NodeId node, core::NativeEvent event)
{
    core::post_event(node.key(), std::move(event));
    reactive::drain_effects();
}

std::optional<Reply> post_to_element(const std::string& id, core::NativeEvent event)
{
    auto node = find_element(id);
    if (!node.is_ok())
        return node.error();
    post_and_drain(node.value(), std::move(event));
    return std::nullopt;
}

namespace {
    std::string ascii_lower(std::string_view text)
    {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return out;
    }
}

uint8_t modifier_bits(const std::vector<std::string>& names)
{
    uint8_t bits = 0;
    for (const std::string& name : names) {
        std::string lower = ascii_lower(name);
        if (lower == "shift")
            bits |= 1;
        else if (lower == "cmd" || lower == "ctrl" || lower == "meta" || lower == "primary")
            bits |= 2;
        else if (lower == "alt" || lower == "option")
            bits |= 4;
    }
    return bits;
}

bool names_include_control(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (ascii_lower(name) == "control")
            return true;
    return false;
}

std::optional<uint8_t> pointer_kind(std::string_view name)
{
    if (name == "touch")
        return 0;
    if (name == "mouse")
        return 1;
    if (name == "stylus")
        return 2;
    return std::nullopt;
}

std::optional<uint8_t> width_class(std::string_view name)
{
    constexpr std::string_view NAMES[] = { "compact", "medium", "expanded", "large", "extra-large" };
    for (uint8_t i = 0; i < 5; ++i)
        if (name == NAMES[i])
            return i;
    return std::nullopt;
}

std::optional<uint8_t> height_class(std::string_view name)
{
    constexpr std::string_view NAMES[] = { "compact", "medium", "expanded" };
    for (uint8_t i = 0; i < 3; ++i)
        if (name == NAMES[i])
            return i;
    return std::nullopt;
}

namespace {
    constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::optional<Rgb> parse_hex_color(std::string_view text)
{
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        int high = process::utf8::hex_digit_value(text[size_t(1 + 2 * i)]);
        int low = process::utf8::hex_digit_value(text[size_t(2 + 2 * i)]);
        if (high < 0 || low < 0)
            return std::nullopt;
        channels[i] = uint8_t(high * 16 + low);
    }
    return Rgb { channels[0], channels[1], channels[2] };
}

bool any_equal_ignoring_isolates(const std::vector<std::string>& entries, std::string_view text)
{
    std::string wanted = localization::strip_isolation_marks(text);
    for (const std::string& entry : entries)
        if (localization::strip_isolation_marks(entry) == wanted)
            return true;
    return false;
}

std::optional<Reply> host_frame_pending()
{
    if (spec::hosts_idle())
        return std::nullopt;
    Reply reply = failure("waiting for a host's pending frame", true);
    reply.quick_retry = true;
    return reply;
}

std::optional<size_t> channel_over_tolerance(
    const std::array<uint8_t, 4>& sample, const Rgb& expected, uint8_t tolerance, size_t first, size_t end)
{
    const uint8_t wanted[3] = { expected.r, expected.g, expected.b };
    for (size_t i = first; i < end && i < 3; ++i)
        if (std::abs(int(sample[i]) - int(wanted[i])) > int(tolerance))
            return i;
    return std::nullopt;
}

Json unread_data(const std::vector<std::string>& names) { return Json { { "unread", names } }; }

std::string encode_base64(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8
            | uint8_t(bytes[i + 2]);
        out += BASE64[v >> 18 & 63];
        out += BASE64[v >> 12 & 63];
        out += BASE64[v >> 6 & 63];
        out += BASE64[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v
            = uint32_t(uint8_t(bytes[i])) << 16 | (rest == 2 ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0);
        out += BASE64[v >> 18 & 63];
        out += BASE64[v >> 12 & 63];
        out += rest == 2 ? BASE64[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string decode_base64(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            clean += c;
    auto value = [](char c) -> uint32_t {
        const char* at = std::char_traits<char>::find(BASE64, 64, c);
        return at ? uint32_t(at - BASE64) : 0;
    };
    std::string out;
    for (size_t i = 0; i + 4 <= clean.size(); i += 4) {
        uint32_t v = value(clean[i]) << 18 | value(clean[i + 1]) << 12 | value(clean[i + 2]) << 6
            | value(clean[i + 3]);
        size_t padding = (clean[i + 3] == '=' ? 1 : 0) + (clean[i + 2] == '=' ? 1 : 0);
        out += char(v >> 16 & 0xff);
        if (padding < 2)
            out += char(v >> 8 & 0xff);
        if (padding < 1)
            out += char(v & 0xff);
    }
    return out;
}

}

#include <zub/localization/localized_string.hpp>

namespace zub::script::steps {

std::string resolve_message(const std::string& key, const std::optional<StepArgs>& args)
{
    localization::LocalizedString message(key);
    if (args)
        for (const auto& [name, value] : *args) {
            if (value.is_number())
                message.arg(name, value.get<double>());
            else if (value.is_string())
                message.arg(name, value.get<std::string>());
            else {
                std::string text;
                (void)write_json(value, text);
                message.arg(name, text);
            }
        }
    return message.resolve();
}

}
