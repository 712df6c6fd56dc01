#include <zub/core/automation/autodrive.hpp>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "text/text_scan.hpp"
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/process/decimal.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/log.hpp>

namespace zub::core {

namespace {

    constexpr const char* TARGET = "zub_core";

    struct Command {
        std::string_view f1;
        std::optional<std::string_view> f2;
        std::optional<std::string_view> f3;
    };

    Command split_command(std::string_view command)
    {
        Command c;
        size_t first = command.find(':');
        c.f1 = command.substr(0, first);
        if (first == std::string_view::npos)
            return c;
        std::string_view rest = command.substr(first + 1);
        size_t second = rest.find(':');
        c.f2 = rest.substr(0, second);
        if (second != std::string_view::npos)
            c.f3 = rest.substr(second + 1);
        return c;
    }

    void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file && std::fclose(file) != 0)
            written = false;
        // A failed write is no reason to stop the remaining commands, but it is not kept quiet.
        if (!written)
            zub::log::warn(TARGET, "zub autodrive: could not write the snapshot to {}", text::quoted(path));
    }

    void take_snapshot(std::string_view command)
    {
        std::string path(command.size() > 5 ? command.substr(5) : std::string_view {});
        auto png = with_tree([](NativeTree& tree) { return tree.snapshot_png(); });
        if (!png.is_ok()) {
            zub::log::warn(TARGET, "zub autodrive: snapshot failed: {}", png.error());
            return;
        }
        write_file(path, png.value());
    }

    std::optional<Rect> frame_of(NodeId node)
    {
        return with_tree([&](NativeTree& tree) { return tree.frame(node); });
    }

    void run_element_command(const Command& c)
    {
        std::optional<NodeId> found = with_tree([&](NativeTree& tree) { return tree.find_by_id(c.f1); });
        if (!found) {
            zub::log::warn(TARGET, "zub autodrive: id {} not found", text::quoted(c.f1));
            return;
        }
        if (!c.f2)
            return;
        NodeId node = *found;
        std::string_view action = *c.f2;
        bool needs_argument
            = action == "text" || action == "value" || action == "toggle" || action == "select";
        if (needs_argument && !c.f3) {
            zub::log::warn(TARGET, "zub autodrive: {}:{} needs an argument; the command is skipped",
                text::quoted(c.f1), action);
            return;
        }
        if (action == "tap") {
            if (std::optional<Rect> frame = frame_of(node))
                post_event(node.key(), NativeEvent::tap_at(frame->width / 2, frame->height / 2));
        } else if (action == "drag") {
            std::optional<Rect> frame = frame_of(node);
            if (!frame)
                return;
            double dx = 0, dy = 0;
            if (c.f3) {
                size_t colon = c.f3->find(':');
                std::optional<double> x = text::parse_decimal(c.f3->substr(0, colon));
                std::optional<double> y = colon == std::string_view::npos
                    ? std::nullopt
                    : text::parse_decimal(c.f3->substr(colon + 1));
                if (x && y) {
                    dx = *x;
                    dy = *y;
                }
            }
            double cx = frame->width / 2, cy = frame->height / 2;
            post_event(node.key(), NativeEvent::drag(cx, cy, 0, 0, 0));
            post_event(node.key(), NativeEvent::drag(cx + dx, cy + dy, dx, dy, 1));
            post_event(node.key(), NativeEvent::drag(cx + dx, cy + dy, dx, dy, 2));
        } else if (action == "text") {
            with_tree_set_input_text(node, std::string(*c.f3));
        } else if (action == "press") {
            post_event(node.key(), NativeEvent::tap());
        } else if (action == "value") {
            post_event(node.key(), NativeEvent::value_changed(text::parse_decimal(*c.f3).value_or(0.0)));
        } else if (action == "toggle") {
            post_event(node.key(), NativeEvent::toggled(*c.f3 == "true"));
        } else if (action == "select") {
            post_event(
                node.key(), NativeEvent::selected(zub::process::parse_signed_decimal(*c.f3).value_or(-1)));
        }
    }

}

void autodrive(std::string_view commands)
{
    while (true) {
        size_t end = commands.find(';');
        std::string_view command = commands.substr(0, end);
        if (!command.empty()) {
            Command c = split_command(command);
            if (c.f1 == "shot")
                take_snapshot(command);
            else
                run_element_command(c);
        }
        if (end == std::string_view::npos)
            break;
        commands.remove_prefix(end + 1);
    }
}

namespace {
    // The checkpoint revision autodrive waits on; it arms a checkpoint once and polls it after.
    constexpr uint32_t AUTODRIVE_REVISION = 0x7a756200;

    bool takes_a_shot(std::string_view commands)
    {
        while (true) {
            size_t end = commands.find(';');
            if (split_command(commands.substr(0, end)).f1 == "shot")
                return true;
            if (end == std::string_view::npos)
                return false;
            commands.remove_prefix(end + 1);
        }
    }

    // Runs the commands once the main window painted, or when it can tell that it never will, or
    // after the last poll; a list without a shot at once.
    void run_when_painted(std::string commands, uint32_t polls_left)
    {
        if (!takes_a_shot(commands)) {
            autodrive(commands);
            return;
        }
        CaptureStatus status = with_tree(
            [](NativeTree& tree) { return tree.render_checkpoint(std::nullopt, AUTODRIVE_REVISION); });
        if (status.state == CaptureStatus::State::Pending && polls_left > 0) {
            zub::reactive::post_delayed(
                AUTODRIVE_PAINT_POLL_MS, [commands = std::move(commands), polls_left]() mutable {
                    run_when_painted(std::move(commands), polls_left - 1);
                });
            return;
        }
        autodrive(commands);
    }
}

bool schedule_autodrive()
{
    const char* value = std::getenv("ZUB_AUTODRIVE");
    if (!value || !text::is_valid_utf8(value))
        return false;
    zub::reactive::post_delayed(AUTODRIVE_DELAY_MS, [commands = std::string(value)]() mutable {
        run_when_painted(std::move(commands), AUTODRIVE_PAINT_POLLS);
    });
    return true;
}

}
