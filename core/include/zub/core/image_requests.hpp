#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/borrow_cell.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/waker.hpp>

// The waiting side of the image work the tree finishes later (decode, encode, render, PDF export):
// one table per kind keyed by request id, the native images waiting to be released once the tree is
// free, and the cached answer of what the backend can encode.
namespace zub::core {

// A decoded or rendered native image, named by its handle in the tree.
struct NativeImage {
    uint64_t handle { 0 };
    double width { 0 };
    double height { 0 };
    friend bool operator==(const NativeImage&, const NativeImage&) = default;
};
using ImageResult = zub::Result<NativeImage, std::string>;
using BytesResult = zub::Result<std::vector<uint8_t>, std::string>;

template <class R> struct ImageCompletion {
    BorrowCell<std::optional<R>> result;
    BorrowCell<std::optional<Waker>> waker;
    std::atomic<bool> abandoned { false };
};

template <class R> struct ImageRequest {
    std::optional<uint64_t> image_handle;
    std::shared_ptr<ImageCompletion<R>> completion;
    std::function<void(R)> callback;
};

using DecodeRequest = ImageRequest<ImageResult>;
using EncodeRequest = ImageRequest<BytesResult>;
using RenderRequest = ImageRequest<ImageResult>;
using PdfRequest = ImageRequest<BytesResult>;

// Ids unique per thread across the four tables, and native image handles for decodes and renders.
uint64_t next_image_request();
uint64_t next_image_handle();

// Each insert uses the given completion or a fresh one and answers the entry it replaced.
std::optional<DecodeRequest> insert_decode_request(uint64_t id, uint64_t handle,
    std::shared_ptr<ImageCompletion<ImageResult>> completion, std::function<void(ImageResult)> callback);
std::optional<EncodeRequest> insert_encode_request(
    uint64_t id, std::shared_ptr<ImageCompletion<BytesResult>> completion, std::function<void(BytesResult)> callback);
std::optional<RenderRequest> insert_render_request(uint64_t id, uint64_t handle,
    std::shared_ptr<ImageCompletion<ImageResult>> completion, std::function<void(ImageResult)> callback);
std::optional<PdfRequest> insert_pdf_request(
    uint64_t id, std::shared_ptr<ImageCompletion<BytesResult>> completion, std::function<void(BytesResult)> callback);

// The completion of a stored request (the waiting side keeps it).
std::shared_ptr<ImageCompletion<ImageResult>> decode_completion(uint64_t id);

// Delivers a result: the entry leaves its table; a callback receives it, else a completion that is
// still wanted stores it and wakes its waker. A decoded or rendered image nobody wants is released
// (at once when the tree is free, else on the next pump). Answers whether the id had an entry.
bool deliver_decode_result(uint64_t id, ImageResult result);
bool deliver_render_result(uint64_t id, ImageResult result);
bool deliver_encode_result(uint64_t id, BytesResult result);
bool deliver_pdf_result(uint64_t id, BytesResult result);

void queue_image_release(uint64_t handle);
std::vector<uint64_t> pending_image_releases();
// The pump's pre-step: each queued handle is released when the tree is free, else queued again.
void release_pending_images();

struct ImageCapabilities {
    bool image_encoding { false };
    bool pdf_export { false };
    bool png_encoding { false };
    friend bool operator==(const ImageCapabilities&, const ImageCapabilities&) = default;
};

// Asks the installed tree; none while the tree is in use or not installed.
std::optional<ImageCapabilities> probe_image_capabilities();
// Probes until one probe answers, then keeps that answer for the thread.
std::optional<ImageCapabilities> image_capabilities_cached();

}
