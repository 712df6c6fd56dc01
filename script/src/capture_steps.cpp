// The steps that take pictures of a window: screenshot (a capture, or only the confirmation that
// a frame was painted for the request) and sample_pixel (one pixel of an element read from a
// capture and compared with a colour). Both wait, by retryable replies, for the render checkpoint
// of the request's sequence number. A backend that cannot capture is not an error: screenshot
// then answers screenshot_unsupported, and sample_pixel reports the pixel as unread.

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

#include <zub/core/tree/tree_access.hpp>
#include <zub/core/tree/window_coordinates.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/script/png_reader.hpp>

#include "capture_counters.hpp"
#include "step_support.hpp"
#include "steps.hpp"

namespace zub::script::steps {

using core::CaptureStatus;
using core::NativeTree;
using core::with_tree;

namespace {

    // Process-wide, shared by every window. The flags are written on the UI thread only.
    std::atomic<uint32_t> capture_failures { 0 };
    bool captured_before = false;
    bool capture_unsupported = false;

    // After this many consecutive failed captures the next one answers screenshot_unsupported.
    constexpr uint32_t FAILURES_BEFORE_UNSUPPORTED = 30;

    Reply quick(Reply reply)
    {
        reply.quick_retry = true;
        return reply;
    }

    CaptureStatus checkpoint(std::optional<NodeId> window, uint32_t sequence)
    {
        return with_tree([&](NativeTree& tree) { return tree.render_checkpoint(window, sequence); });
    }

    Reply capture_failed()
    {
        if (!captured_before && capture_unsupported) {
            Reply reply;
            reply.screenshot_unsupported = true;
            return reply;
        }
        uint32_t before = capture_failures.fetch_add(1);
        if (before >= FAILURES_BEFORE_UNSUPPORTED) {
            capture_failures.store(0);
            if (!captured_before)
                capture_unsupported = true;
            Reply reply;
            reply.screenshot_unsupported = true;
            return reply;
        }
        return failure("the window has nothing to capture yet", true);
    }

    // A capture coordinate: rounded half away from zero; negative and NaN give 0, values beyond
    // the largest u64 give it.
    uint64_t pixel_coordinate(double value)
    {
        double rounded = std::round(value);
        if (!(rounded > 0))
            return 0;
        if (rounded >= 18446744073709551615.0)
            return std::numeric_limits<uint64_t>::max();
        return uint64_t(rounded);
    }

    Reply pixel_unread()
    {
        Reply reply;
        reply.data = unread_data({ "pixel" });
        return reply;
    }

}

void reset_capture_counters()
{
    capture_failures.store(0);
    captured_before = false;
    capture_unsupported = false;
}

Reply screenshot(const Step::Screenshot& step, uint32_t sequence)
{
    if (std::optional<Reply> settling = settle_gate())
        return *settling;
    if (std::optional<Reply> pending = host_frame_pending())
        return *pending;
    std::optional<NodeId> window;
    if (step.window) {
        window = core::WindowRegistry::root_for_key(*step.window);
        if (!window)
            return failure("no window " + q(*step.window), true);
    }
    CaptureStatus ready = checkpoint(window, sequence);
    if (ready.state == CaptureStatus::State::Error)
        return failure("screenshot readiness: " + ready.error, false);
    if (ready.state == CaptureStatus::State::Pending)
        return quick(failure("waiting for screenshot render checkpoint", true));
    if (!step.in_process) {
        Reply reply;
        if (sequence != 0)
            reply.capture_revision = sequence;
        return reply;
    }
    auto png = with_tree(
        [&](NativeTree& tree) { return window ? tree.snapshot_window(*window) : tree.snapshot_png(); });
    if (!png)
        return capture_failed();
    capture_failures.store(0);
    captured_before = true;
    Reply reply;
    const std::vector<uint8_t>& bytes = png.value();
    reply.png_base64
        = encode_base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (sequence != 0)
        reply.capture_revision = sequence;
    return reply;
}

Reply sample_pixel(const Step::SamplePixel& step, uint32_t sequence)
{
    std::optional<Rgb> expected = parse_hex_color(step.color);
    if (!expected)
        return failure("sample_pixel: " + q(step.color) + " is not #rrggbb", false);
    if (with_tree([](NativeTree& tree) { return tree.snapshot_support(); }) == core::Support::Unsupported)
        return pixel_unread();
    if (std::optional<Reply> settling = settle_gate())
        return *settling;
    if (std::optional<Reply> pending = host_frame_pending())
        return *pending;
    CaptureStatus ready = checkpoint(std::nullopt, sequence);
    if (ready.state == CaptureStatus::State::Error)
        return failure("sample_pixel readiness: " + ready.error, false);
    if (ready.state == CaptureStatus::State::Pending)
        return quick(failure("waiting for a render checkpoint", true));

    auto node = find_element(step.id);
    if (!node)
        return node.error();
    std::optional<core::Rect> element
        = with_tree([&](NativeTree& tree) { return core::frame_in_window(tree, node.value()); });
    if (!element)
        return failure(q(step.id) + " has no frame", true);
    // The capture shows the main window's content, whose frame is its root's.
    std::optional<core::Rect> window = with_tree([](NativeTree& tree) { return tree.frame(tree.root()); });
    if (!window)
        return failure("the window has no frame", true);

    auto png = with_tree([](NativeTree& tree) { return tree.snapshot_png(); });
    if (!png)
        return failure("sample_pixel capture: " + png.error(), true);
    auto image = png::png_decode(png.value());
    if (!image)
        return pixel_unread();

    double ox = 0, oy = 0, scale = 0;
    if (std::optional<core::CaptureInsets> margins
        = with_tree([](NativeTree& tree) { return tree.capture_insets(); })) {
        ox = margins->side;
        oy = margins->top;
        scale = double(image->width) / std::max(window->width + 2 * ox, 1.0);
    } else {
        scale = double(image->width) / std::max(window->width, 1.0);
        // Height the capture has above the content counts as an offset.
        oy = std::max(double(image->height) / scale - window->height, 0.0);
    }
    uint64_t px = pixel_coordinate(((element->x - window->x + ox) + step.x * element->width) * scale);
    uint64_t py = pixel_coordinate(((element->y - window->y + oy) + step.y * element->height) * scale);

    auto pixel = png::pixel_at(*image, px, py);
    if (!pixel)
        return pixel_unread();
    if (!*pixel)
        return failure(
            q(step.id) + ": (" + std::to_string(px) + ", " + std::to_string(py) + ") is outside the capture",
            false);
    const png::Rgba& seen = **pixel;
    if (channel_over_tolerance({ seen.r, seen.g, seen.b, seen.a }, *expected, step.tolerance.value_or(64))) {
        char actual[8];
        std::snprintf(actual, sizeof actual, "#%02x%02x%02x", seen.r, seen.g, seen.b);
        return failure(q(step.id) + " at (" + number_text(step.x) + ", " + number_text(step.y)
                + "): " + actual + " ≠ " + step.color,
            true);
    }
    return Reply::success();
}

}
