#include <zub/core/images/image_requests.hpp>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/tree_access.hpp>

using namespace zub::core;
using namespace zub::core::testing;
using zub::Waker;

namespace {

void support_everything(HeadlessToolkit& toolkit)
{
    toolkit.support = { { Cap::ImageDecode, Support::Native }, { Cap::ImageEncode, Support::Native },
        { Cap::CanvasBitmap, Support::Native }, { Cap::CanvasPdf, Support::Native } };
}

SharedBytes some_bytes() { return std::make_shared<const Bytes>(Bytes { 1, 2, 3 }); }

size_t releases_of(const HeadlessToolkit& toolkit, uint64_t id)
{
    size_t n = 0;
    for (const ToolkitCall& call : toolkit.calls)
        n += call.hook == "release_image" && call.node_key == id;
    return n;
}

TEST(ImageOperations, UnsupportedDecodeAnswersAtOnceWithoutARequest)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit& toolkit) {
        DecodeOperation op = decode_image_bytes(some_bytes());
        auto result = op.poll(Waker {});
        ASSERT_TRUE(result);
        ASSERT_FALSE(result->is_ok());
        EXPECT_EQ(result->error(), ImageError::Unavailable);
        EXPECT_TRUE(toolkit.image_jobs.empty());
        EXPECT_EQ(next_image_request(), 0u) << "no request id was taken";
    });
}

TEST(ImageOperations, RenderInputTable)
{
    struct Case {
        const char* name;
        double width, height, scale;
        std::optional<ExportError> refused;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "8192 x 8192 is the most pixels", 8192, 8192, 1, std::nullopt },
        { "16384 wide is still fine", 16384, 10, 1, std::nullopt },
        { "16385 wide", 16385, 20, 1, ExportError::too_large(16385, 20) },
        { "fractions round up", 16384.2, 50, 1, ExportError::too_large(16385, 50) },
        { "scale counts", 9000, 10, 2, ExportError::too_large(18000, 20) },
        { "too many pixels in all", 10000, 10000, 1, ExportError::too_large(10000, 10000) },
        { "huge sizes clamp to 32 bits", 1e300, 1, 1, ExportError::too_large(4294967295u, 1) },
        { "width 0", 0, 10, 1, ExportError::empty() },
        { "negative height", 10, -1, 1, ExportError::empty() },
        { "NaN scale", 10, 10, nan, ExportError::empty() },
        { "infinite width", inf, 10, 1, ExportError::empty() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_render_input(c.width, c.height, c.scale), c.refused) << c.name;

    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit& toolkit) {
        support_everything(toolkit);
        RenderOperation big = render_drawing(nullptr, 16385, 10, 1);
        auto refused = big.poll(Waker {});
        ASSERT_TRUE(refused && !refused->is_ok());
        EXPECT_EQ(refused->error(), ExportError::too_large(16385, 10));
        EXPECT_EQ(refused->error().text(), "a 16385 \xc3\x97 10 pixel bitmap is too large to render");
        EXPECT_TRUE(toolkit.image_jobs.empty()) << "a refused render reaches no backend";

        RenderOperation fine = render_drawing(nullptr, 100.2, 50, 2);
        EXPECT_FALSE(fine.poll(Waker {}));
        ASSERT_EQ(toolkit.image_jobs.size(), 1u);
        EXPECT_EQ(toolkit.image_jobs[0].kind, 'r');
        EXPECT_EQ(toolkit.image_jobs[0].scale, 2);
    });
}

TEST(ImageOperations, PdfNeedsPagesWithASize)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit& toolkit) {
        support_everything(toolkit);
        struct Case {
            const char* name;
            std::vector<PdfPage> pages;
            bool starts;
        };
        const Case cases[] = {
            { "no pages", {}, false },
            { "one page of height 0 among valid ones", { { nullptr, 100, 100 }, { nullptr, 100, 0 } },
                false },
            { "a NaN width", { { nullptr, std::nan(""), 10 } }, false },
            { "valid pages", { { nullptr, 595, 842 }, { nullptr, 842, 595 } }, true },
        };
        for (const Case& c : cases) {
            toolkit.image_jobs.clear();
            PdfOperation op = export_pdf_pages(c.pages, {});
            auto result = op.poll(Waker {});
            if (c.starts) {
                EXPECT_FALSE(result) << c.name;
                ASSERT_EQ(toolkit.image_jobs.size(), 1u) << c.name;
                EXPECT_EQ(toolkit.image_jobs[0].pages, 2u);
            } else {
                ASSERT_TRUE(result) << c.name;
                EXPECT_EQ(result->error(), ExportError::empty()) << c.name;
                EXPECT_TRUE(toolkit.image_jobs.empty()) << c.name;
            }
        }
    });
}

TEST(ImageOperations, ACompletionWakesTheWaiterAndTheLastHandleReleasesTheImage)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit& toolkit) {
        support_everything(toolkit);
        int woken = 0;
        Waker waker([&] { ++woken; });
        DecodeOperation op = decode_image_bytes(some_bytes());
        EXPECT_FALSE(op.poll(waker));
        ASSERT_EQ(toolkit.image_jobs.size(), 1u);
        HeadlessToolkit::ImageJob job = toolkit.image_jobs[0];
        EXPECT_EQ(job.kind, 'd');
        EXPECT_FALSE(op.poll(waker)) << "still waiting";

        post_event(WINDOW_ROOT_KEY,
            image_completion_event(
                EventKind::ImageDecoded, job.request, DecodeResult(image_made(job.image, 64, 32))));
        EXPECT_EQ(woken, 1);
        auto result = op.poll(waker);
        ASSERT_TRUE(result && result->is_ok());
        NativeImage image = result->value();
        EXPECT_EQ(image.id(), job.image);
        EXPECT_EQ(image.info().width, 64);
        EXPECT_FALSE(op.poll(waker)) << "the result is taken once";

        NativeImage copy = image;
        result.reset();
        image = NativeImage {};
        EXPECT_EQ(releases_of(toolkit, job.image), 0u) << "a copy still holds it";
        copy = NativeImage {};
        EXPECT_EQ(releases_of(toolkit, job.image), 1u);
    });
}

TEST(ImageOperations, AnAbandonedDecodeReleasesTheImageThatArrivesLater)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit& toolkit) {
        support_everything(toolkit);
        HeadlessToolkit::ImageJob job;
        {
            DecodeOperation op = decode_image_bytes(some_bytes());
            EXPECT_FALSE(op.poll(Waker {}));
            job = toolkit.image_jobs.at(0);
        }
        post_event(WINDOW_ROOT_KEY,
            image_completion_event(
                EventKind::ImageDecoded, job.request, DecodeResult(image_made(job.image, 1, 1))));
        EXPECT_EQ(releases_of(toolkit, job.image), 1u) << "released once, never handed out";

        // A result that arrived but was never taken goes back when the operation is dropped.
        {
            RenderOperation op = render_drawing(nullptr, 10, 10, 1);
            EXPECT_FALSE(op.poll(Waker {}));
            job = toolkit.image_jobs.at(1);
            post_event(WINDOW_ROOT_KEY,
                image_completion_event(
                    EventKind::ImageRendered, job.request, RenderResult(image_made(job.image, 10, 10))));
        }
        EXPECT_EQ(releases_of(toolkit, job.image), 1u);
    });
}

TEST(ImageOperations, AReleaseDuringATreeOperationIsQueuedForTheNextPump)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit& toolkit) {
        NativeImage image = NativeImage::adopt(image_made(42, 1, 1));
        with_tree([&](NativeTree&) {
            image = NativeImage {};
            EXPECT_EQ(releases_of(toolkit, 42), 0u) << "the tree is in use";
            EXPECT_EQ(pending_image_releases(), (std::vector<uint64_t> { 42 }));
        });
        EXPECT_EQ(releases_of(toolkit, 42), 1u) << "the pump after the operation released it";
        EXPECT_TRUE(pending_image_releases().empty());
    });
}

TEST(ImageOperations, ASynchronousBackendAnswersOnTheFirstPoll)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit& toolkit) {
        support_everything(toolkit);
        toolkit.on_image_job = [](const HeadlessToolkit::ImageJob& job) {
            if (job.kind == 'd')
                post_event(WINDOW_ROOT_KEY,
                    image_completion_event(
                        EventKind::ImageDecoded, job.request, DecodeResult(image_made(job.image, 3, 4))));
            else if (job.kind == 'e')
                post_event(WINDOW_ROOT_KEY,
                    image_completion_event(
                        EventKind::ImageEncoded, job.request, EncodeResult(Bytes { 9, 9 })));
            else if (job.kind == 'p')
                post_event(WINDOW_ROOT_KEY,
                    image_completion_event(EventKind::PdfExported, job.request,
                        PdfResult(zub::Err { ExportError::failed("no cairo") })));
        };
        DecodeOperation decode = decode_image_bytes(some_bytes());
        auto decoded = decode.poll(Waker {});
        ASSERT_TRUE(decoded && decoded->is_ok());
        EXPECT_EQ(decoded->value().info().height, 4);

        EncodeOperation encode = decoded->value().encode(EncodeOptions {});
        auto encoded = encode.poll(Waker {});
        ASSERT_TRUE(encoded && encoded->is_ok());
        EXPECT_EQ(encoded->value(), (Bytes { 9, 9 }));
        EXPECT_EQ(toolkit.image_jobs.at(1).image, decoded->value().id()) << "the encode names the image";

        PdfOperation pdf = export_pdf_pages({ { nullptr, 10, 10 } }, {});
        auto exported = pdf.poll(Waker {});
        ASSERT_TRUE(exported && !exported->is_ok());
        EXPECT_EQ(exported->error().text(), "rendering failed: no cairo");
    });
}

}
