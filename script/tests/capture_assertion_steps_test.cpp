// The element assertions and the capture steps against a headless tree: the states that pass,
// the messages of those that do not and whether they may be retried; the screenshot counters;
// sample_pixel mapping an element into captures of other scales and margins.

#include <string>
#include <vector>

#include <zub/core/automation/conformance.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/spec/placeholder.hpp>

#include "capture_counters.hpp"
#include "step_support.hpp"
#include "ui_thread_fixture.hpp"

namespace zub::script::test {
namespace {

    Reply run_with_sequence(const std::string& text, uint32_t sequence)
    {
        auto decoded = decode_step(text);
        EXPECT_TRUE(decoded.is_ok()) << text;
        return decoded.is_ok() ? execute_step(decoded.value(), sequence) : Reply::failure("undecodable");
    }

    struct Expectation {
        const char* step;
        bool ok;
        std::string error;
        bool retryable;
    };

    void check_all(const std::vector<Expectation>& cases)
    {
        for (const Expectation& c : cases) {
            Reply reply = run(c.step);
            EXPECT_EQ(reply.ok, c.ok) << c.step << ": " << reply.error.value_or("");
            if (!c.ok) {
                EXPECT_EQ(reply.error.value_or(""), c.error) << c.step;
                EXPECT_EQ(reply.retryable, c.retryable) << c.step;
            }
        }
    }

    class ElementAssertionTest : public UiThreadTest { };

    TEST_F(ElementAssertionTest, AbsenceTextValueAndFocus)
    {
        element("shown", { 0, 0, 100, 40 });
        element("flat", { 0, 0, 100, 0 });
        NodeId label = element("label", { 0, 0, 100, 20 });
        NodeId slider = element("slider", { 0, 40, 100, 20 });
        NodeId other = element("other", { 0, 40, 100, 20 });
        zub::core::with_tree([&](NativeTree& tree) {
            // A localized label wraps its argument in U+2068 … U+2069.
            tree.set_piece_props(label, "Hello \xE2\x81\xA8World\xE2\x81\xA9", 0.0);
            tree.set_piece_props(slider, "3", 3.4);
            tree.set_piece_props(other, "", 3.5);
        });
        NodeId toggle = element("toggle", { 0, 60, 40, 20 });
        zub::core::with_tree_update_node(toggle, zub::spec::ToggleUpdate::with_on(true));
        check_all({
            { R"({"op":"assert_missing","id":"nowhere"})", true, "", false },
            { R"({"op":"assert_missing","id":"shown"})", false, "element \"shown\" is present", true },
            { R"({"op":"assert_hidden","id":"nowhere"})", true, "", false },
            { R"({"op":"assert_hidden","id":"flat"})", true, "", false },
            { R"({"op":"assert_hidden","id":"shown"})", false, "element \"shown\" is shown", true },
            { R"({"op":"assert_text","id":"label","text":"Hello World"})", true, "", false },
            { R"({"op":"assert_text","id":"label","text":"Hello"})", false,
                "\"label\": expected \"Hello\", found \"Hello World\"", true },
            { R"({"op":"assert_text","id":"shown"})", true, "", false },
            { R"({"op":"assert_text","id":"label"})", false,
                "\"label\": expected \"\", found \"Hello World\"", true },
            { R"({"op":"assert_text","id":"nowhere","text":"x"})", false, "no element \"nowhere\"", true },
            { R"({"op":"assert_value","id":"slider","value":3})", true, "", false },
            { R"({"op":"assert_value","id":"slider","value":3.0})", true, "", false },
            { R"({"op":"assert_value","id":"other","value":3})", false,
                "\"other\": expected 3, probe text=\"\" value=3.5 flag=false", true },
            { R"({"op":"assert_value","id":"slider","value":"3"})", true, "", false },
            { R"({"op":"assert_value","id":"other","value":"3"})", false,
                "\"other\": expected \"3\", probe text=\"\" value=3.5 flag=false", true },
            { R"({"op":"assert_value","id":"slider","value":null})", false,
                "\"slider\": expected null, probe text=\"3\" value=3.4 flag=false", true },
            { R"({"op":"assert_value","id":"slider","value":[3]})", false,
                "\"slider\": expected [3], probe text=\"3\" value=3.4 flag=false", true },
            { R"({"op":"assert_value","id":"toggle","value":true})", true, "", false },
            { R"({"op":"assert_value","id":"toggle","value":false})", false,
                "\"toggle\": expected false, probe text=\"\" value=0 flag=true", true },
            { R"({"op":"assert_focused","id":"shown"})", false,
                "\"shown\": expected focused=true, found focused=false", true },
            { R"({"op":"assert_focused","id":"shown","focused":false})", true, "", false },
        });
    }

    TEST_F(ElementAssertionTest, AnnouncementsAndOpenedUrlsFromTheCapture)
    {
        zub::core::set_test_recording(true);
        check_all({
            { R"({"op":"assert_announced","text":"Saved"})", false,
                "\"Saved\" was not announced (announced: [])", true },
            { R"({"op":"assert_opened_url","url":"https://example.org/"})", false,
                "\"https://example.org/\" was not opened (opened: [])", true },
        });
        zub::core::announce("\xE2\x81\xA8Saved\xE2\x81\xA9");
        EXPECT_TRUE(zub::core::record_open_url("https://example.org/"));
        check_all({
            { R"({"op":"assert_announced","text":"Saved"})", true, "", false },
            { R"({"op":"assert_announced","text":"Saved!"})", false,
                "\"Saved!\" was not announced (announced: [\"\xE2\x81\xA8Saved\xE2\x81\xA9\"])", true },
            { R"({"op":"assert_opened_url","url":"https://example.org/"})", true, "", false },
            { R"({"op":"assert_opened_url","url":"https://example.org"})", false,
                "\"https://example.org\" was not opened (opened: [\"https://example.org/\"])", true },
        });
        zub::core::set_test_recording(false);
        EXPECT_FALSE(run(R"({"op":"assert_opened_url","url":"https://example.org/"})").ok)
            << "outside a capture nothing was opened";
    }

    TEST_F(ElementAssertionTest, PlaceholdersFailUnlessAllowed)
    {
        zub::spec::placeholder_renderer("zub.test_missing_renderer", "headless");
        Reply reply = run(R"({"op":"assert_no_placeholders"})");
        EXPECT_FALSE(reply.ok);
        EXPECT_TRUE(reply.retryable);
        EXPECT_NE(reply.error->find("zub.test_missing_renderer"), std::string::npos) << *reply.error;
        EXPECT_TRUE(reply.error->starts_with("rendered a placeholder for "));
        EXPECT_TRUE(reply.error->ends_with("or add the kind to `allow:` if the gap is intended."))
            << *reply.error;
        std::string allow;
        for (std::string_view kind : zub::spec::placeholder_kinds())
            allow += std::string(allow.empty() ? "" : ",") + "\"" + std::string(kind) + "\"";
        EXPECT_TRUE(run(R"({"op":"assert_no_placeholders","allow":[)" + allow + "]}").ok);
    }

    // An 8-bit RGB PNG of stored blocks, every pixel `background` but the rectangle.
    std::vector<uint8_t> png_with_box(uint32_t width, uint32_t height, std::array<uint8_t, 3> background,
        std::array<uint32_t, 4> box, std::array<uint8_t, 3> colour)
    {
        std::vector<uint8_t> raw;
        for (uint32_t y = 0; y < height; ++y) {
            raw.push_back(0);
            for (uint32_t x = 0; x < width; ++x) {
                bool in = x >= box[0] && x < box[0] + box[2] && y >= box[1] && y < box[1] + box[3];
                for (uint8_t c : in ? colour : background)
                    raw.push_back(c);
            }
        }
        std::vector<uint8_t> idat = { 0x78, 0x01 };
        for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
            size_t n = std::min<size_t>(65535, raw.size() - at);
            idat.push_back(at + n >= raw.size() ? 1 : 0);
            idat.insert(idat.end(), { uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8) });
            idat.insert(idat.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        }
        auto be = [](std::vector<uint8_t>& out, uint32_t v) {
            for (int s = 24; s >= 0; s -= 8)
                out.push_back(uint8_t(v >> s));
        };
        std::vector<uint8_t> f = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
        be(f, 13);
        f.insert(f.end(), { 'I', 'H', 'D', 'R' });
        be(f, width);
        be(f, height);
        f.insert(f.end(), { 8, 2, 0, 0, 0, 0, 0, 0, 0 });
        be(f, uint32_t(idat.size()));
        f.insert(f.end(), { 'I', 'D', 'A', 'T' });
        f.insert(f.end(), idat.begin(), idat.end());
        f.insert(f.end(), { 0, 0, 0, 0 });
        return f;
    }

    bool host_idle = true;

    class CaptureStepTest : public UiThreadTest {
    protected:
        void SetUp() override
        {
            UiThreadTest::SetUp();
            steps::reset_capture_counters();
            static bool registered = [] {
                zub::spec::register_host_frame_check([] { return host_idle; });
                return true;
            }();
            (void)registered;
            host_idle = true;
            // The window's content, as a laid-out window has it.
            zub::core::with_tree([](NativeTree& tree) {
                tree.place_node(tree.root(), { 0, 0, 400, 300 }, false, 0, 0);
            });
            toolkit().checkpoint_state = zub::core::CaptureStatus::painted();
            toolkit().support.push_back({ zub::core::Cap::Snapshot, zub::core::Support::Native });
        }
        zub::core::HeadlessToolkit& toolkit()
        {
            return zub::core::with_tree([](NativeTree& tree) -> zub::core::HeadlessToolkit& {
                return zub::core::headless_toolkit(tree);
            });
        }
    };

    TEST_F(CaptureStepTest, ScreenshotWaitsForItsCheckpointAndCarriesItsRevision)
    {
        toolkit().checkpoint_answers
            = { zub::core::CaptureStatus::pending(), zub::core::CaptureStatus::failed("window is gone") };
        Reply waiting = run_with_sequence(R"({"op":"screenshot","name":"a","in_process":false})", 7);
        EXPECT_EQ(waiting.error, "waiting for screenshot render checkpoint");
        EXPECT_TRUE(waiting.retryable);
        EXPECT_TRUE(waiting.quick_retry);
        Reply failed = run_with_sequence(R"({"op":"screenshot","name":"a","in_process":false})", 7);
        EXPECT_EQ(failed.error, "screenshot readiness: window is gone");
        EXPECT_FALSE(failed.retryable);
        Reply painted = run_with_sequence(R"({"op":"screenshot","name":"a","in_process":false})", 7);
        EXPECT_TRUE(painted.ok) << painted.error.value_or("");
        EXPECT_EQ(painted.capture_revision, 7u);
        EXPECT_EQ(painted.png_base64, std::nullopt);
        ASSERT_FALSE(toolkit().checkpoints.empty());
        EXPECT_EQ(toolkit().checkpoints.back().second, 7u)
            << "the checkpoint is armed for the request's sequence";

        std::vector<uint8_t> png = png_with_box(4, 3, { 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0 });
        toolkit().snapshot = png;
        Reply shot = run_with_sequence(R"({"op":"screenshot","name":"a"})", 9);
        ASSERT_TRUE(shot.ok) << shot.error.value_or("");
        EXPECT_EQ(shot.capture_revision, 9u);
        ASSERT_TRUE(shot.png_base64);
        EXPECT_EQ(steps::decode_base64(*shot.png_base64), std::string(png.begin(), png.end()));

        check_all({ { R"({"op":"screenshot","name":"a","window":"elsewhere"})", false,
            "no window \"elsewhere\"", true } });
        toolkit().settled = false;
        check_all({ { R"({"op":"screenshot","name":"a"})", false, "ui transitions still settling", true } });
        toolkit().settled = true;
        host_idle = false;
        Reply host = run(R"({"op":"screenshot","name":"a"})");
        EXPECT_EQ(host.error, "waiting for a host's pending frame");
        EXPECT_TRUE(host.retryable);
        EXPECT_TRUE(host.quick_retry);
        host_idle = true;
    }

    TEST_F(CaptureStepTest, ThirtyFailedCapturesAreRetryableAndTheThirtyFirstIsUnsupported)
    {
        const std::string step = R"({"op":"screenshot","name":"a"})";
        for (int i = 1; i <= 30; ++i) {
            Reply reply = run(step);
            ASSERT_FALSE(reply.ok) << "attempt " << i;
            EXPECT_EQ(reply.error, "the window has nothing to capture yet");
            EXPECT_TRUE(reply.retryable);
        }
        Reply unsupported = run(step);
        EXPECT_TRUE(unsupported.ok);
        EXPECT_TRUE(unsupported.screenshot_unsupported);
        // Declared unsupported before any capture succeeded: every later failure answers at once.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(run(step).screenshot_unsupported);

        // After one success a run of failures never declares the process unsupported, though each
        // 31st failure still answers screenshot_unsupported.
        steps::reset_capture_counters();
        toolkit().snapshot = png_with_box(2, 2, { 1, 2, 3 }, { 0, 0, 0, 0 }, { 0, 0, 0 });
        ASSERT_TRUE(run(step).ok);
        toolkit().snapshot.reset();
        for (int round = 0; round < 2; ++round) {
            for (int i = 1; i <= 30; ++i)
                ASSERT_EQ(run(step).error, "the window has nothing to capture yet") << round << ", " << i;
            Reply reply = run(step);
            EXPECT_TRUE(reply.ok && reply.screenshot_unsupported) << round;
        }
    }

    TEST_F(CaptureStepTest, SamplePixelMapsTheElementIntoTheCapture)
    {
        element("box", { 100, 50, 40, 20 });
        struct Case {
            const char* name;
            uint32_t width, height;
            std::optional<zub::core::CaptureInsets> insets;
            std::array<uint32_t, 4> box; // where the capture shows the element
        } cases[] = {
            { "same size", 400, 300, std::nullopt, { 100, 50, 40, 20 } },
            { "scale 2", 800, 600, std::nullopt, { 200, 100, 80, 40 } },
            { "a bar of 24 above the content", 400, 324, std::nullopt, { 100, 74, 40, 20 } },
            { "margins 10 and 30", 420, 330, zub::core::CaptureInsets { 10, 30 }, { 110, 80, 40, 20 } },
        };
        for (const Case& c : cases) {
            toolkit().capture_insets = c.insets;
            toolkit().snapshot = png_with_box(c.width, c.height, { 255, 255, 255 }, c.box, { 250, 10, 20 });
            check_all({
                { R"({"op":"sample_pixel","id":"box","x":0.5,"y":0.5,"color":"#ff0000"})", true, "", false },
                { R"({"op":"sample_pixel","id":"box","x":0.02,"y":0.03,"color":"#ff0000"})", true, "",
                    false },
                { R"({"op":"sample_pixel","id":"box","x":0.5,"y":0.5,"color":"#00ff00"})", false,
                    "\"box\" at (0.5, 0.5): #fa0a14 ≠ #00ff00", true },
                { R"({"op":"sample_pixel","id":"box","x":0.5,"y":0.5,"color":"#fa0a14","tolerance":0})", true,
                    "", false },
                { R"({"op":"sample_pixel","id":"box","x":0.5,"y":0.5,"color":"#fa0a15","tolerance":0})",
                    false, "\"box\" at (0.5, 0.5): #fa0a14 ≠ #fa0a15", true },
                { R"({"op":"sample_pixel","id":"box","x":1.2,"y":0.5,"color":"#ffffff"})", true, "", false },
                { R"({"op":"sample_pixel","id":"box","x":-0.1,"y":0.5,"color":"#ffffff"})", true, "", false },
            });
            EXPECT_TRUE(!HasFailure()) << c.name;
        }
        toolkit().capture_insets.reset();
        toolkit().snapshot = png_with_box(400, 300, { 255, 255, 255 }, { 0, 0, 0, 0 }, { 0, 0, 0 });
        check_all({
            { R"({"op":"sample_pixel","id":"box","x":8,"y":0.5,"color":"#ffffff"})", false,
                "\"box\": (420, 60) is outside the capture", false },
            { R"({"op":"sample_pixel","id":"box","x":-9,"y":-9,"color":"#ffffff"})", true, "", false },
            { R"({"op":"sample_pixel","id":"gone","x":0.5,"y":0.5,"color":"#ffffff"})", false,
                "no element \"gone\"", true },
        });
    }

    TEST_F(CaptureStepTest, SamplePixelRefusesBadColoursAndReportsWhatItCannotRead)
    {
        element("box", { 10, 10, 20, 20 });
        // A bad colour fails before anything else, even before the support question.
        check_all({
            { R"({"op":"sample_pixel","id":"box","x":0.5,"y":0.5,"color":"red"})", false,
                "sample_pixel: \"red\" is not #rrggbb", false },
            { R"({"op":"sample_pixel","id":"box","x":0.5,"y":0.5,"color":"#12345"})", false,
                "sample_pixel: \"#12345\" is not #rrggbb", false },
        });
        const char* step = R"({"op":"sample_pixel","id":"box","x":0.5,"y":0.5,"color":"#ffffff"})";
        auto unread = [&](const char* name) {
            Reply reply = run(step);
            EXPECT_TRUE(reply.ok) << name << ": " << reply.error.value_or("");
            EXPECT_EQ(reply.data, (Json { { "unread", { "pixel" } } })) << name;
        };
        toolkit().support.clear();
        unread("snapshots unsupported");
        toolkit().support.push_back({ zub::core::Cap::Snapshot, zub::core::Support::Emulated });
        toolkit().snapshot = std::vector<uint8_t> { 'n', 'o', 't', ' ', 'p', 'n', 'g' };
        unread("a capture that does not decode");
        toolkit().snapshot = png_with_box(400, 300, { 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0 });
        toolkit().snapshot->resize(toolkit().snapshot->size() / 2);
        unread("a capture cut short");

        toolkit().snapshot.reset();
        check_all({ { step, false, "sample_pixel capture: no snapshot in the headless toolkit", true } });
        toolkit().checkpoint_answers
            = { zub::core::CaptureStatus::pending(), zub::core::CaptureStatus::failed("gone") };
        Reply waiting = run(step);
        EXPECT_EQ(waiting.error, "waiting for a render checkpoint");
        EXPECT_TRUE(waiting.retryable && waiting.quick_retry);
        check_all({ { step, false, "sample_pixel readiness: gone", false } });
    }

}
}
