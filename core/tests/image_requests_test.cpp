#include <zub/core/images/image_requests.hpp>

#include <thread>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/testing/fresh_thread.hpp>

using namespace zub::core;

namespace {

using zub::testing::on_fresh_thread;

using zub::core::testing::image_made;
using zub::core::testing::install_headless;

TEST(ImageRequests, IdsAreSharedAcrossKindsAndHandlesOnlyByDecodesAndRenders)
{
    on_fresh_thread([] {
        uint64_t n = next_image_request();
        uint64_t m = next_image_handle();
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(m, 0u);
        insert_decode_request(n, m, nullptr, nullptr);
        uint64_t encode = next_image_request();
        insert_encode_request(encode, nullptr, nullptr);
        uint64_t second = next_image_request();
        uint64_t second_handle = next_image_handle();
        EXPECT_EQ(encode, n + 1);
        EXPECT_EQ(second, n + 2);
        EXPECT_EQ(second_handle, m + 1);
    });
}

TEST(ImageRequests, ResultReachesTheCompletionAndWakesItsWaiter)
{
    on_fresh_thread([] {
        int woken = 0;
        auto completion = std::make_shared<ImageCompletion<DecodeResult>>();
        *completion->waker.borrow_mut() = zub::Waker([&] { ++woken; });
        insert_decode_request(1, 4, completion, nullptr);
        EXPECT_TRUE(image_load_done(1, image_made(4, 10, 20)));
        EXPECT_EQ(woken, 1);
        ASSERT_TRUE(completion->result.borrow()->has_value());
        EXPECT_EQ((*completion->result.borrow())->value().info.width, 10);
        EXPECT_FALSE(image_load_done(1, image_made(4, 10, 20))) << "a second delivery is dropped";

        std::optional<EncodeResult> got;
        insert_encode_request(2, nullptr, [&](EncodeResult r) { got = std::move(r); });
        EXPECT_TRUE(encode_done(2, zub::Err { ImageError::CannotEncode }));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->error(), ImageError::CannotEncode);
    });
}

TEST(ImageRequests, AbandonedDecodeIsReleasedAtOnceWhenTheTreeIsFree)
{
    on_fresh_thread([] {
        HeadlessToolkit& toolkit = install_headless(200, 100);
        auto completion = std::make_shared<ImageCompletion<DecodeResult>>();
        completion->abandoned = true;
        insert_decode_request(7, 3, completion, nullptr);
        toolkit.clear_calls();
        image_load_done(7, image_made(3, 1, 1));
        ASSERT_EQ(toolkit.count("release_image"), 1u);
        EXPECT_EQ(toolkit.calls.back().node_key, 3u);
        EXPECT_FALSE(completion->result.borrow()->has_value()) << "nobody wants it";
        EXPECT_TRUE(pending_image_releases().empty());

        // A failed decode has no image to release.
        auto render = std::make_shared<ImageCompletion<RenderResult>>();
        render->abandoned = true;
        insert_render_request(8, 4, render, nullptr);
        render_done(8, zub::Err { ExportError::failed("bad") });
        EXPECT_EQ(toolkit.count("release_image"), 1u);
    });
}

TEST(ImageRequests, ReleaseWhileTheTreeIsInUseWaitsForAFreePump)
{
    on_fresh_thread([] {
        HeadlessToolkit& toolkit = install_headless(200, 100);
        auto completion = std::make_shared<ImageCompletion<DecodeResult>>();
        completion->abandoned = true;
        insert_decode_request(1, 9, completion, nullptr);
        toolkit.clear_calls();
        with_tree_inner([&](NativeTree&) {
            image_load_done(1, image_made(9, 1, 1));
            release_pending_images(); // a pump pass while the tree is still in use re-queues it
            return 0;
        });
        EXPECT_EQ(toolkit.count("release_image"), 0u);
        EXPECT_EQ(pending_image_releases(), (std::vector<uint64_t> { 9 }));
        release_pending_images();
        EXPECT_EQ(toolkit.count("release_image"), 1u);
        EXPECT_TRUE(pending_image_releases().empty());
    });
}

TEST(ExportSupport, AskedOnceAfterATreeIsInstalled)
{
    on_fresh_thread([] {
        EXPECT_EQ(export_support(), (ExportSupport {})) << "no tree: all false";
        HeadlessToolkit& toolkit = install_headless(200, 100);
        toolkit.support = { { Cap::CanvasBitmap, Support::Native }, { Cap::CanvasPdf, Support::Native } };
        toolkit.formats = { 0, 1, 5, 4 };
        toolkit.clear_calls();
        EXPECT_EQ(export_support(), (ExportSupport { true, true, true }))
            << "nothing was cached without a tree";
        toolkit.support.clear();
        EXPECT_EQ(export_support(), (ExportSupport { true, true, true }));
        EXPECT_EQ(toolkit.count("native_support"), 2u) << "asked once";
    });
}

TEST(ExportSupport, MissingRenderingIsNotAskedForFormats)
{
    on_fresh_thread([] {
        HeadlessToolkit& toolkit = install_headless(200, 100);
        toolkit.support = { { Cap::CanvasPdf, Support::Emulated } };
        toolkit.formats = { 0 };
        toolkit.clear_calls();
        EXPECT_EQ(export_support(), (ExportSupport { false, true, false }));
        EXPECT_EQ(toolkit.count("encodable_formats"), 0u);
    });
}

}
