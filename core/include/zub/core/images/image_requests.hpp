#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zub/core/images/image_errors.hpp>
#include <zub/core/images/image_types.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/toolkit.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/waker.hpp>

// Native images and the image work the tree finishes later (decode, encode, render, PDF export).
// The core never touches pixels: it holds image ids in reference-counted handles, keeps the waiting
// side of each request in one table per kind keyed by request id, and releases native images nobody
// holds (at once when the tree is free, else on the next pump pass).
namespace zub::core {

// The most pixels one native image may hold, rendered or decoded (256 MiB of RGBA): a larger one
// is refused before its pixels are allocated.
inline constexpr uint64_t MAX_IMAGE_PIXELS = 67108864;

// Which exports the backend offers.
struct ExportSupport {
    bool raster { false };
    bool pdf { false };
    bool png { false };
    friend bool operator==(const ExportSupport&, const ExportSupport&) = default;
};

template <class R> struct ImageCompletion {
    BorrowCell<std::optional<R>> result;
    BorrowCell<std::optional<Waker>> waker;
    std::atomic<bool> abandoned { false };
};

template <class R> struct ImageRequest {
    std::optional<uint64_t> image_id;
    std::shared_ptr<ImageCompletion<R>> completion;
    std::function<void(R)> callback;
};

using DecodeRequest = ImageRequest<DecodeResult>;
using EncodeRequest = ImageRequest<EncodeResult>;
using RenderRequest = ImageRequest<RenderResult>;
using PdfRequest = ImageRequest<PdfResult>;

// Request ids are unique per thread across the four tables; image ids are taken by decodes and
// renders. Both only grow.
uint64_t next_image_request();
uint64_t next_image_handle();

// Each insert uses the given completion or a fresh one and answers the entry it replaced.
std::optional<DecodeRequest> insert_decode_request(uint64_t id, uint64_t image,
    std::shared_ptr<ImageCompletion<DecodeResult>> completion, std::function<void(DecodeResult)> callback);
std::optional<EncodeRequest> insert_encode_request(uint64_t id,
    std::shared_ptr<ImageCompletion<EncodeResult>> completion, std::function<void(EncodeResult)> callback);
std::optional<RenderRequest> insert_render_request(uint64_t id, uint64_t image,
    std::shared_ptr<ImageCompletion<RenderResult>> completion, std::function<void(RenderResult)> callback);
std::optional<PdfRequest> insert_pdf_request(uint64_t id,
    std::shared_ptr<ImageCompletion<PdfResult>> completion, std::function<void(PdfResult)> callback);

// Completion delivery (the pump runs them for the four completion events): the entry leaves its
// table; a callback receives the result, else a completion that is still wanted stores it and wakes
// its waker. A decoded or rendered image nobody wants any more is released. Answers whether the id
// had an entry.
bool image_load_done(uint64_t request, DecodeResult result);
bool encode_done(uint64_t request, EncodeResult result);
bool render_done(uint64_t request, RenderResult result);
bool pdf_done(uint64_t request, PdfResult result);

// The completion event a backend posts to the window root for a request of the kind
// (ImageDecoded, ImageEncoded, ImageRendered or PdfExported).
template <class R> NativeEvent image_completion_event(EventKind kind, uint64_t request, R result)
{
    return NativeEvent { kind, payload::Completion { request, std::make_shared<R>(std::move(result)) } };
}

// Releases one native image now, or on the next pump pass when a tree operation is running;
// nothing when no tree is installed (no native image can exist) or the thread is being torn down.
void release_native_image(uint64_t id);
std::vector<uint64_t> pending_image_releases();
// The pump's pre-step: each queued id is released when the tree is free, else queued again.
void release_pending_images();

// The backend's exports: asked once a tree is installed and then kept for the thread; all false
// without a tree (and then not kept).
ExportSupport export_support();

template <class Kind> class ImageOperation;
namespace detail {
    struct EncodeKind;
}

// A native image: copies share one record, and the native image is released with the last one.
class NativeImage {
public:
    NativeImage() = default;
    // Takes over the image the backend made.
    static NativeImage adopt(const ImageMade& made);
    uint64_t id() const { return m_record ? m_record->id : 0; }
    const ImageInfo& info() const;
    explicit operator bool() const { return m_record != nullptr; }
    long use_count() const { return m_record.use_count(); }
    ImageOperation<detail::EncodeKind> encode(EncodeOptions options) const;
    friend bool operator==(const NativeImage& a, const NativeImage& b) { return a.m_record == b.m_record; }

private:
    struct Record {
        Record(uint64_t i, ImageInfo in)
            : id(i)
            , info(std::move(in))
        {
        }
        Record(const Record&) = delete;
        Record& operator=(const Record&) = delete;
        ~Record();
        uint64_t id;
        ImageInfo info;
    };
    std::shared_ptr<const Record> m_record;
};

// One awaitable image operation: the first poll asks the backend's support, checks the input and
// starts the request; later polls look at the result slot. Dropped before its result was taken, a
// decode or render is abandoned: an image that arrives later is released instead of leaking.
template <class Kind> class ImageOperation {
public:
    using Input = typename Kind::Input;
    using Raw = typename Kind::Raw;
    using Output = typename Kind::Output;

    explicit ImageOperation(Input input)
        : m_input(std::move(input))
    {
    }
    ImageOperation(ImageOperation&&) noexcept = default;
    ImageOperation& operator=(ImageOperation&&) = delete;
    ~ImageOperation() { abandon(); }

    // The result once it is there (taken once); otherwise the waker is kept for the completion.
    std::optional<Output> poll(const Waker& waker);
    bool started() const { return m_started; }
    std::optional<uint64_t> request() const { return m_request; }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<>)
    {
        m_ready = poll(current_waker());
        return !m_ready;
    }
    Output await_resume()
    {
        if (!m_ready)
            m_ready = poll(current_waker());
        Output out = std::move(*m_ready);
        m_ready.reset();
        return out;
    }

private:
    void abandon();

    Input m_input;
    std::shared_ptr<ImageCompletion<Raw>> m_state;
    std::optional<uint64_t> m_request;
    std::optional<Output> m_ready;
    bool m_started { false };
    bool m_taken { false };
};

namespace detail {
    struct DecodeKind {
        using Input = SharedBytes;
        using Raw = DecodeResult;
        using Output = zub::Result<NativeImage, ImageError>;
    };
    struct EncodeKind {
        struct Input {
            NativeImage image;
            EncodeOptions options;
        };
        using Raw = EncodeResult;
        using Output = EncodeResult;
    };
    struct RenderKind {
        struct Input {
            DrawList drawing;
            double width { 0 };
            double height { 0 };
            double scale { 1 };
        };
        using Raw = RenderResult;
        using Output = zub::Result<NativeImage, ExportError>;
    };
    struct PdfKind {
        struct Input {
            std::vector<PdfPage> pages;
            PdfMetadata metadata;
        };
        using Raw = PdfResult;
        using Output = PdfResult;
    };
}

using DecodeOperation = ImageOperation<detail::DecodeKind>;
using EncodeOperation = ImageOperation<detail::EncodeKind>;
using RenderOperation = ImageOperation<detail::RenderKind>;
using PdfOperation = ImageOperation<detail::PdfKind>;

extern template class ImageOperation<detail::DecodeKind>;
extern template class ImageOperation<detail::EncodeKind>;
extern template class ImageOperation<detail::RenderKind>;
extern template class ImageOperation<detail::PdfKind>;

DecodeOperation decode_image_bytes(SharedBytes bytes);
RenderOperation render_drawing(DrawList drawing, double width, double height, double scale);
PdfOperation export_pdf_pages(std::vector<PdfPage> pages, PdfMetadata metadata);

// Why a render of that input is refused: Empty for a size or scale that is not finite and above 0;
// TooLarge when the pixel size, ceil(width × scale) by ceil(height × scale) clamped to 32 bits, is
// over 16384 either way or over 67108864 pixels in all. None when it may start.
std::optional<ExportError> check_render_input(double width, double height, double scale);

}
