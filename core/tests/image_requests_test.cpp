#include <zub/core/image_requests.hpp>

#include <thread>

#include <gtest/gtest.h>

#include <zub/core/core_state.hpp>
#include <zub/core/headless_tree.hpp>
#include <zub/core/tree.hpp>
#include <zub/core/tree_access.hpp>

using namespace zub::core;

namespace {

template <class F> void on_fresh_thread(F body) { std::thread(body).join(); }

HeadlessToolkit& install_headless()
{
    auto tree = make_headless_tree(200, 100);
    HeadlessToolkit& toolkit = headless_toolkit(*tree);
    install_tree(std::move(tree));
    return toolkit;
}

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
        auto completion = std::make_shared<ImageCompletion<ImageResult>>();
        *completion->waker.borrow_mut() = zub::Waker([&] { ++woken; });
        insert_decode_request(1, 4, completion, nullptr);
        EXPECT_EQ(decode_completion(1), completion);
        EXPECT_TRUE(deliver_decode_result(1, NativeImage { 4, 10, 20 }));
        EXPECT_EQ(woken, 1);
        ASSERT_TRUE(completion->result.borrow()->has_value());
        EXPECT_EQ((*completion->result.borrow())->value().width, 10);
        EXPECT_FALSE(deliver_decode_result(1, NativeImage { 4, 10, 20 })) << "a second delivery is dropped";

        std::optional<BytesResult> got;
        insert_encode_request(2, nullptr, [&](BytesResult r) { got = std::move(r); });
        EXPECT_TRUE(deliver_encode_result(2, zub::Err { std::string("no encoder") }));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->error(), "no encoder");
    });
}

TEST(ImageRequests, AbandonedDecodeIsReleasedAtOnceWhenTheTreeIsFree)
{
    on_fresh_thread([] {
        HeadlessToolkit& toolkit = install_headless();
        auto completion = std::make_shared<ImageCompletion<ImageResult>>();
        completion->abandoned = true;
        insert_decode_request(7, 3, completion, nullptr);
        toolkit.clear_calls();
        deliver_decode_result(7, NativeImage { 3, 1, 1 });
        ASSERT_EQ(toolkit.count("release_image"), 1u);
        EXPECT_EQ(toolkit.calls.back().node_key, 3u);
        EXPECT_FALSE(completion->result.borrow()->has_value()) << "nobody wants it";
        EXPECT_TRUE(pending_image_releases().empty());

        // A failed decode has no image to release.
        insert_render_request(8, 4, completion, nullptr);
        deliver_render_result(8, zub::Err { std::string("bad") });
        EXPECT_EQ(toolkit.count("release_image"), 1u);
    });
}

TEST(ImageRequests, ReleaseWhileTheTreeIsInUseWaitsForAFreePump)
{
    on_fresh_thread([] {
        HeadlessToolkit& toolkit = install_headless();
        auto completion = std::make_shared<ImageCompletion<ImageResult>>();
        completion->abandoned = true;
        insert_decode_request(1, 9, completion, nullptr);
        toolkit.clear_calls();
        with_tree_inner([&](NativeTree&) {
            deliver_decode_result(1, NativeImage { 9, 1, 1 });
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

TEST(ImageCapabilities, ProbedOnceAfterATreeIsInstalled)
{
    on_fresh_thread([] {
        EXPECT_FALSE(image_capabilities_cached()) << "no tree: nothing cached";
        HeadlessToolkit& toolkit = install_headless();
        toolkit.support = { { 68, 0 }, { 69, 0 } };
        toolkit.formats = { 0, 1, 5, 4 };
        toolkit.clear_calls();
        EXPECT_EQ(image_capabilities_cached(), (ImageCapabilities { true, true, true }));
        EXPECT_EQ(image_capabilities_cached(), (ImageCapabilities { true, true, true }));
        EXPECT_EQ(toolkit.count("native_support"), 2u) << "asked once";
    });
}

TEST(ImageCapabilities, MissingEncodingIsNotAskedForFormats)
{
    on_fresh_thread([] {
        HeadlessToolkit& toolkit = install_headless();
        toolkit.support = { { 69, 1 } };
        toolkit.formats = { 0 };
        toolkit.clear_calls();
        EXPECT_EQ(probe_image_capabilities(), (ImageCapabilities { false, true, false }));
        EXPECT_EQ(toolkit.count("encodable_formats"), 0u);
    });
}

}
