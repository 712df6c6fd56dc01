// The capture steps on a real GTK window, driven by an outside client: a screenshot taken in the
// process decodes (python3, pngcheck) at the content's size times the capture scale and carries
// its render checkpoint's revision; sample_pixel reads the colours a canvas painted.

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <zub/core/tree/native_tree.hpp>
#include <zub/pieces/canvas.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/scope.hpp>

#include "gtk_tree_fixture.hpp"
#include "outside_client.hpp"

namespace zub::script::test {
namespace {

    using nlohmann::json;
    using zub::core::NativeTree;
    using zub::core::NodeId;
    using zub::core::with_tree;
    using zub::gtk::test::GtkTreeFixture;
    using zub::testing::run_until;

    // Width and height as python3 reads them after inflating every row with zlib.
    std::string python_png_size(const std::string& path)
    {
        const char* script = "import struct,sys,zlib\n"
                             "d=open(sys.argv[1],'rb').read()\n"
                             "assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n'\n"
                             "i=8;idat=b''\n"
                             "while i<len(d):\n"
                             "  n,t=struct.unpack('>I4s',d[i:i+8]);c=d[i+8:i+8+n];i+=12+n\n"
                             "  if t==b'IHDR': w,h,bits,col=struct.unpack('>IIBB',c[:10])\n"
                             "  if t==b'IDAT': idat+=c\n"
                             "ch={6:4,2:3,0:1,4:2}[col]\n"
                             "assert len(zlib.decompress(idat))==h*(1+w*ch*bits//8)\n"
                             "print(w,h)\n";
        auto result = zub::testing::run_tool({ "python3", "-c", script, path });
        return result.status == 0 ? zub::testing::trimmed(result.output) : std::string("undecodable");
    }

    class CaptureGtkTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            scope = zub::reactive::Scope::new_root();
            // Red on the left half, blue on the right.
            canvas = zub::reactive::with_scope(scope, [&] {
                return pieces::Decorated(
                    std::make_unique<pieces::Canvas>([](zub::spec::DrawList& out, double w, double h) {
                        out.fill(zub::spec::Geometry::make_rect({ 0, 0, w / 2, h }), { 1, 0, 0, 1 });
                        out.fill(zub::spec::Geometry::make_rect({ w / 2, 0, w / 2, h }), { 0, 0, 1, 1 });
                    }))
                    .frame(120, 80)
                    .build(root());
            });
            with_tree([&](NativeTree& tree) {
                tree.set_element_id(canvas, "capture_canvas");
                tree.request_layout();
                tree.flush_layout();
            });
            // The window's content as large as the tree lays it out, as in the application.
            gtk_widget_set_size_request(content, 400, 300);
            ASSERT_TRUE(run_until([&] {
                return gtk_widget_get_mapped(content) && gtk_widget_get_width(content) == 400
                    && gtk_widget_get_height(content) == 300;
            }));
        }
        void TearDown() override
        {
            zub::reactive::Scope::dispose(scope);
            GtkTreeFixture::TearDown();
        }
        zub::reactive::ScopeKey scope;
        NodeId canvas {};
    };

    TEST_F(CaptureGtkTest, AnInProcessScreenshotDecodesAtTheContentSizeTimesTheScale)
    {
        for (double scale : { 1.0, 2.0 }) {
            zub::testing::ScopedEnv env(
                "ZUB_CAPTURE_SCALE", scale == 1.0 ? std::nullopt : std::optional<std::string>("2"));
            auto replies = drive_agent({
                R"({"op":"screenshot","name":"window"})",
                R"({"op":"screenshot","name":"painted","in_process":false})",
            });
            ASSERT_EQ(replies.size(), 2u);
            const json& shot = replies[0];
            ASSERT_EQ(shot["ok"], true) << shot;
            ASSERT_TRUE(shot["capture_revision"].is_number_unsigned()) << shot;
            EXPECT_GT(shot["capture_revision"].get<uint32_t>(), 0u);
            EXPECT_FALSE(shot.contains("screenshot_unsupported") && shot["screenshot_unsupported"] == true);
            // Only the checkpoint: its revision, no picture.
            EXPECT_EQ(replies[1]["ok"], true) << replies[1];
            EXPECT_GT(
                replies[1]["capture_revision"].get<uint32_t>(), shot["capture_revision"].get<uint32_t>());
            EXPECT_FALSE(replies[1].contains("png_base64"));

            gsize length = 0;
            guchar* decoded = g_base64_decode(shot["png_base64"].get<std::string>().c_str(), &length);
            std::string png(reinterpret_cast<const char*>(decoded), length);
            g_free(decoded);
            zub::testing::TempDir dir;
            std::string path = dir.file("shot.png");
            std::ofstream(path, std::ios::binary) << png;
            int w = int(std::ceil(gtk_widget_get_width(content) * scale));
            int h = int(std::ceil(gtk_widget_get_height(content) * scale));
            EXPECT_EQ(python_png_size(path), std::to_string(w) + " " + std::to_string(h)) << scale;
            auto checked = zub::testing::run_tool({ "pngcheck", path });
            EXPECT_EQ(checked.status, 0) << checked.output;
            EXPECT_NE(checked.output.find(std::to_string(w) + "x" + std::to_string(h)), std::string::npos)
                << checked.output;
        }
    }

    TEST_F(CaptureGtkTest, SamplePixelReadsThePaintedColoursAtAnyCaptureScale)
    {
        for (const char* scale : { "1", "2" }) {
            zub::testing::ScopedEnv env("ZUB_CAPTURE_SCALE", std::string(scale));
            auto replies = drive_agent({
                R"({"op":"sample_pixel","id":"capture_canvas","x":0.25,"y":0.5,"color":"#ff0000","tolerance":8})",
                R"({"op":"sample_pixel","id":"capture_canvas","x":0.75,"y":0.5,"color":"#0000ff","tolerance":8})",
                R"({"op":"sample_pixel","id":"capture_canvas","x":0.1,"y":0.9,"color":"#ff0000","tolerance":0})",
                R"({"op":"sample_pixel","id":"capture_canvas","x":0.5,"y":0.5,"color":"red"})",
                R"({"op":"sample_pixel","id":"capture_canvas","x":40,"y":0.5,"color":"#ff0000"})",
            });
            ASSERT_EQ(replies.size(), 5u);
            for (int i : { 0, 1, 2 })
                EXPECT_EQ(replies[size_t(i)]["ok"], true) << scale << ": " << replies[size_t(i)];
            EXPECT_EQ(replies[3]["error"], "sample_pixel: \"red\" is not #rrggbb");
            EXPECT_EQ(replies[3]["retryable"], false);
            EXPECT_EQ(replies[4]["retryable"], false) << replies[4];
            EXPECT_NE(
                replies[4]["error"].get<std::string>().find("is outside the capture"), std::string::npos)
                << replies[4];
        }
        // A colour that differs is retried and then reported with the pixel seen.
        auto replies = drive_agent({
            R"({"op":"sample_pixel","id":"capture_canvas","x":0.75,"y":0.5,"color":"#ff0000"})",
        });
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0]["error"], "\"capture_canvas\" at (0.75, 0.5): #0000ff ≠ #ff0000") << replies[0];
        EXPECT_EQ(replies[0]["retryable"], true);
    }

}
}
