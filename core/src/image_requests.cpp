#include <zub/core/image_requests.hpp>

#include <unordered_map>

#include <zub/core/core_state.hpp>
#include <zub/core/tree_access.hpp>

namespace zub::core {

namespace {

    constexpr uint8_t FEATURE_IMAGE_ENCODING = 68;
    constexpr uint8_t FEATURE_PDF_EXPORT = 69;
    constexpr uint8_t SUPPORT_MISSING = 2;
    constexpr uint8_t FORMAT_PNG = 0;

    struct ImageState {
        uint64_t next_request { 0 };
        uint64_t next_handle { 0 };
        BorrowCell<std::unordered_map<uint64_t, DecodeRequest>> decodes;
        BorrowCell<std::unordered_map<uint64_t, EncodeRequest>> encodes;
        BorrowCell<std::unordered_map<uint64_t, RenderRequest>> renders;
        BorrowCell<std::unordered_map<uint64_t, PdfRequest>> pdfs;
        BorrowCell<std::vector<uint64_t>> pending_releases;
        std::optional<ImageCapabilities> capabilities;
    };

    ImageState& images()
    {
        (void)core_state();
        thread_local ImageState state;
        return state;
    }

    template <class R>
    std::optional<ImageRequest<R>> insert(BorrowCell<std::unordered_map<uint64_t, ImageRequest<R>>>& table, uint64_t id,
        std::optional<uint64_t> handle, std::shared_ptr<ImageCompletion<R>> completion, std::function<void(R)> callback)
    {
        if (!completion)
            completion = std::make_shared<ImageCompletion<R>>();
        ImageRequest<R> entry { handle, std::move(completion), std::move(callback) };
        auto map = table.borrow_mut();
        auto [it, inserted] = map->try_emplace(id, entry);
        if (inserted)
            return std::nullopt;
        return std::exchange(it->second, std::move(entry));
    }

    // A native image nobody takes: released at once when the tree is free, else queued for the next
    // pump pass (and a pump requested).
    void release_unwanted(uint64_t handle)
    {
        bool released = try_with_tree([&](NativeTree& tree) {
            tree.release_image(handle);
            return true;
        }).value_or(false);
        if (!released) {
            queue_image_release(handle);
            if (core_state_alive())
                mark_dirty();
        }
    }

    template <class R>
    bool deliver(BorrowCell<std::unordered_map<uint64_t, ImageRequest<R>>>& table, uint64_t id, R result,
        bool releases_image)
    {
        std::optional<ImageRequest<R>> entry;
        {
            auto map = table.borrow_mut();
            auto found = map->find(id);
            if (found == map->end())
                return false;
            entry = std::move(found->second);
            map->erase(found);
        }
        if (entry->callback) {
            entry->callback(std::move(result));
            return true;
        }
        ImageCompletion<R>& completion = *entry->completion;
        if (completion.abandoned.load(std::memory_order_acquire)) {
            if constexpr (std::is_same_v<R, ImageResult>) {
                if (releases_image && result.is_ok())
                    release_unwanted(result.value().handle);
            }
            return true;
        }
        *completion.result.borrow_mut() = std::move(result);
        std::optional<Waker> waker = std::move(*completion.waker.borrow_mut());
        if (waker)
            waker->wake();
        return true;
    }

}

uint64_t next_image_request() { return images().next_request++; }
uint64_t next_image_handle() { return images().next_handle++; }

std::optional<DecodeRequest> insert_decode_request(uint64_t id, uint64_t handle,
    std::shared_ptr<ImageCompletion<ImageResult>> completion, std::function<void(ImageResult)> callback)
{
    return insert(images().decodes, id, handle, std::move(completion), std::move(callback));
}

std::optional<EncodeRequest> insert_encode_request(
    uint64_t id, std::shared_ptr<ImageCompletion<BytesResult>> completion, std::function<void(BytesResult)> callback)
{
    return insert(images().encodes, id, std::nullopt, std::move(completion), std::move(callback));
}

std::optional<RenderRequest> insert_render_request(uint64_t id, uint64_t handle,
    std::shared_ptr<ImageCompletion<ImageResult>> completion, std::function<void(ImageResult)> callback)
{
    return insert(images().renders, id, handle, std::move(completion), std::move(callback));
}

std::optional<PdfRequest> insert_pdf_request(
    uint64_t id, std::shared_ptr<ImageCompletion<BytesResult>> completion, std::function<void(BytesResult)> callback)
{
    return insert(images().pdfs, id, std::nullopt, std::move(completion), std::move(callback));
}

std::shared_ptr<ImageCompletion<ImageResult>> decode_completion(uint64_t id)
{
    auto map = images().decodes.borrow();
    auto found = map->find(id);
    return found == map->end() ? nullptr : found->second.completion;
}

bool deliver_decode_result(uint64_t id, ImageResult result) { return deliver(images().decodes, id, std::move(result), true); }
bool deliver_render_result(uint64_t id, ImageResult result) { return deliver(images().renders, id, std::move(result), true); }
bool deliver_encode_result(uint64_t id, BytesResult result) { return deliver(images().encodes, id, std::move(result), false); }
bool deliver_pdf_result(uint64_t id, BytesResult result) { return deliver(images().pdfs, id, std::move(result), false); }

void queue_image_release(uint64_t handle) { images().pending_releases.borrow_mut()->push_back(handle); }

std::vector<uint64_t> pending_image_releases() { return *images().pending_releases.borrow(); }

void release_pending_images()
{
    std::vector<uint64_t> handles = images().pending_releases.take();
    for (uint64_t handle : handles) {
        bool released = try_with_tree([&](NativeTree& tree) {
            tree.release_image(handle);
            return true;
        }).value_or(false);
        if (!released)
            queue_image_release(handle);
    }
}

std::optional<ImageCapabilities> probe_image_capabilities()
{
    return try_with_tree([](NativeTree& tree) {
        ImageCapabilities caps;
        caps.image_encoding = tree.native_support(FEATURE_IMAGE_ENCODING) != SUPPORT_MISSING;
        caps.pdf_export = tree.native_support(FEATURE_PDF_EXPORT) != SUPPORT_MISSING;
        if (caps.image_encoding)
            for (uint8_t code : tree.encodable_formats())
                caps.png_encoding = caps.png_encoding || code == FORMAT_PNG;
        return caps;
    });
}

std::optional<ImageCapabilities> image_capabilities_cached()
{
    ImageState& state = images();
    if (!state.capabilities)
        state.capabilities = probe_image_capabilities();
    return state.capabilities;
}

}
