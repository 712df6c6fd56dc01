#include <zub/core/images/image_requests.hpp>

#include <cmath>
#include <unordered_map>

#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/tree_access.hpp>

namespace zub::core {

namespace {

    constexpr uint8_t FORMAT_PNG = 0;
    constexpr double MAX_SIDE = 16384;
    constexpr double MAX_PIXELS = double(MAX_IMAGE_PIXELS);

    // Trivially destructible, so a handle released during thread teardown can still ask.
    thread_local bool t_images_gone = false;

    template <class R> using Table = BorrowCell<std::unordered_map<uint64_t, ImageRequest<R>>>;

    struct ImageState {
        ~ImageState() { t_images_gone = true; }
        uint64_t next_request { 0 };
        uint64_t next_image { 0 };
        Table<DecodeResult> decodes;
        Table<EncodeResult> encodes;
        Table<RenderResult> renders;
        Table<PdfResult> pdfs;
        BorrowCell<std::vector<uint64_t>> pending_releases;
        std::optional<ExportSupport> support;
    };

    ImageState& images()
    {
        (void)core_state();
        thread_local ImageState state;
        return state;
    }

    template <class R> Table<R>& table_of();
    template <> Table<DecodeResult>& table_of<DecodeResult>() { return images().decodes; }
    template <> Table<EncodeResult>& table_of<EncodeResult>() { return images().encodes; }
    template <> Table<RenderResult>& table_of<RenderResult>() { return images().renders; }
    template <> Table<PdfResult>& table_of<PdfResult>() { return images().pdfs; }

    template <class R>
    constexpr bool makes_image = std::is_same_v<R, DecodeResult> || std::is_same_v<R, RenderResult>;

    template <class R>
    std::optional<ImageRequest<R>> insert(uint64_t id, std::optional<uint64_t> image,
        std::shared_ptr<ImageCompletion<R>> completion, std::function<void(R)> callback)
    {
        if (!completion)
            completion = std::make_shared<ImageCompletion<R>>();
        ImageRequest<R> entry { image, std::move(completion), std::move(callback) };
        auto map = table_of<R>().borrow_mut();
        auto [it, inserted] = map->try_emplace(id, entry);
        if (inserted)
            return std::nullopt;
        return std::exchange(it->second, std::move(entry));
    }

    template <class R> bool deliver(uint64_t id, R result)
    {
        std::optional<ImageRequest<R>> entry;
        {
            auto map = table_of<R>().borrow_mut();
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
        if constexpr (makes_image<R>) {
            if (completion.abandoned.load(std::memory_order_acquire)) {
                // Nobody will take it: release the image the backend made.
                if (result.is_ok())
                    release_native_image(entry->image_id.value_or(result.value().id));
                return true;
            }
        }
        *completion.result.borrow_mut() = std::move(result);
        std::optional<Waker> waker = std::move(*completion.waker.borrow_mut());
        completion.waker.borrow_mut()->reset();
        if (waker)
            waker->wake();
        return true;
    }

    bool tree_free() { return core_state().tree_slot.borrow == 0 && core_state().tree_slot.tree != nullptr; }

    Support support_of(Cap feature)
    {
        return with_tree([&](NativeTree& tree) { return tree.native_support(feature); });
    }

    // Step by step for each kind: feature, input check, whether an image id is taken, the start.
    template <class K> struct Steps;

    template <> struct Steps<detail::DecodeKind> {
        static constexpr Cap feature = Cap::ImageDecode;
        static DecodeResult unavailable() { return zub::Err { ImageError::Unavailable }; }
        static std::optional<ImageError> check(const SharedBytes&) { return std::nullopt; }
        static constexpr bool takes_image = true;
        static void start(NativeTree& tree, uint64_t request, uint64_t image, SharedBytes& bytes)
        {
            SharedBytes lent = std::move(bytes);
            tree.decode_image(request, image, lent);
        }
        static zub::Result<NativeImage, ImageError> finish(DecodeResult raw)
        {
            if (!raw.is_ok())
                return zub::Err { raw.error() };
            return NativeImage::adopt(raw.value());
        }
    };

    template <> struct Steps<detail::EncodeKind> {
        static constexpr Cap feature = Cap::ImageEncode;
        static EncodeResult unavailable() { return zub::Err { ImageError::Unavailable }; }
        static std::optional<ImageError> check(const detail::EncodeKind::Input&) { return std::nullopt; }
        static constexpr bool takes_image = false;
        static void start(NativeTree& tree, uint64_t request, uint64_t, detail::EncodeKind::Input& input)
        {
            tree.encode_image(request, input.image.id(), input.options);
        }
        static EncodeResult finish(EncodeResult raw) { return raw; }
    };

    template <> struct Steps<detail::RenderKind> {
        static constexpr Cap feature = Cap::CanvasBitmap;
        static RenderResult unavailable() { return zub::Err { ExportError::unavailable() }; }
        static std::optional<ExportError> check(const detail::RenderKind::Input& input)
        {
            return check_render_input(input.width, input.height, input.scale);
        }
        static constexpr bool takes_image = true;
        static void start(
            NativeTree& tree, uint64_t request, uint64_t image, detail::RenderKind::Input& input)
        {
            DrawList drawing = std::move(input.drawing);
            tree.render_drawing(request, image, drawing, input.width, input.height, input.scale);
        }
        static zub::Result<NativeImage, ExportError> finish(RenderResult raw)
        {
            if (!raw.is_ok())
                return zub::Err { raw.error() };
            return NativeImage::adopt(raw.value());
        }
    };

    template <> struct Steps<detail::PdfKind> {
        static constexpr Cap feature = Cap::CanvasPdf;
        static PdfResult unavailable() { return zub::Err { ExportError::unavailable() }; }
        static std::optional<ExportError> check(const detail::PdfKind::Input& input)
        {
            if (input.pages.empty())
                return ExportError::empty();
            for (const PdfPage& page : input.pages)
                if (!(std::isfinite(page.width) && page.width > 0 && std::isfinite(page.height)
                        && page.height > 0))
                    return ExportError::empty();
            return std::nullopt;
        }
        static constexpr bool takes_image = false;
        static void start(NativeTree& tree, uint64_t request, uint64_t, detail::PdfKind::Input& input)
        {
            detail::PdfKind::Input lent = std::move(input);
            tree.render_pdf(request, lent.pages, lent.metadata);
        }
        static PdfResult finish(PdfResult raw) { return raw; }
    };

    uint32_t clamp_pixels(double v)
    {
        if (!(v > 0))
            return 0;
        if (v >= 4294967295.0)
            return 4294967295u;
        return uint32_t(v);
    }

}

uint64_t next_image_request() { return images().next_request++; }
uint64_t next_image_handle() { return images().next_image++; }

std::optional<DecodeRequest> insert_decode_request(uint64_t id, uint64_t image,
    std::shared_ptr<ImageCompletion<DecodeResult>> completion, std::function<void(DecodeResult)> callback)
{
    return insert<DecodeResult>(id, image, std::move(completion), std::move(callback));
}

std::optional<EncodeRequest> insert_encode_request(uint64_t id,
    std::shared_ptr<ImageCompletion<EncodeResult>> completion, std::function<void(EncodeResult)> callback)
{
    return insert<EncodeResult>(id, std::nullopt, std::move(completion), std::move(callback));
}

std::optional<RenderRequest> insert_render_request(uint64_t id, uint64_t image,
    std::shared_ptr<ImageCompletion<RenderResult>> completion, std::function<void(RenderResult)> callback)
{
    return insert<RenderResult>(id, image, std::move(completion), std::move(callback));
}

std::optional<PdfRequest> insert_pdf_request(uint64_t id,
    std::shared_ptr<ImageCompletion<PdfResult>> completion, std::function<void(PdfResult)> callback)
{
    return insert<PdfResult>(id, std::nullopt, std::move(completion), std::move(callback));
}

bool image_load_done(uint64_t request, DecodeResult result) { return deliver(request, std::move(result)); }
bool encode_done(uint64_t request, EncodeResult result) { return deliver(request, std::move(result)); }
bool render_done(uint64_t request, RenderResult result) { return deliver(request, std::move(result)); }
bool pdf_done(uint64_t request, PdfResult result) { return deliver(request, std::move(result)); }

void release_native_image(uint64_t id)
{
    if (t_images_gone || !core_state_alive())
        return;
    TreeSlot& slot = core_state().tree_slot;
    if (slot.borrow == 0 && !slot.tree)
        return;
    if (tree_free()) {
        try_with_tree([&](NativeTree& tree) {
            tree.release_image(id);
            return true;
        });
        return;
    }
    images().pending_releases.borrow_mut()->push_back(id);
    mark_dirty();
}

std::vector<uint64_t> pending_image_releases() { return *images().pending_releases.borrow(); }

void release_pending_images()
{
    std::vector<uint64_t> ids = images().pending_releases.take();
    for (uint64_t id : ids) {
        bool released = try_with_tree([&](NativeTree& tree) {
            tree.release_image(id);
            return true;
        }).value_or(false);
        if (!released)
            images().pending_releases.borrow_mut()->push_back(id);
    }
}

ExportSupport export_support()
{
    ImageState& state = images();
    if (state.support)
        return *state.support;
    std::optional<ExportSupport> asked = try_with_tree([](NativeTree& tree) {
        ExportSupport s;
        s.raster = tree.native_support(Cap::CanvasBitmap) != Support::Unsupported;
        s.pdf = tree.native_support(Cap::CanvasPdf) != Support::Unsupported;
        if (s.raster)
            for (uint8_t code : tree.encodable_formats())
                s.png = s.png || code == FORMAT_PNG;
        return s;
    });
    if (!asked)
        return ExportSupport {};
    state.support = asked;
    return *asked;
}

std::optional<ExportError> check_render_input(double width, double height, double scale)
{
    auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    if (!positive(width) || !positive(height) || !positive(scale))
        return ExportError::empty();
    uint32_t w = clamp_pixels(std::ceil(width * scale));
    uint32_t h = clamp_pixels(std::ceil(height * scale));
    if (w > MAX_SIDE || h > MAX_SIDE || double(w) * double(h) > MAX_PIXELS)
        return ExportError::too_large(w, h);
    return std::nullopt;
}

NativeImage::Record::~Record() { release_native_image(id); }

NativeImage NativeImage::adopt(const ImageMade& made)
{
    NativeImage image;
    image.m_record = std::make_shared<const Record>(made.id, made.info);
    return image;
}

const ImageInfo& NativeImage::info() const
{
    static const ImageInfo none;
    return m_record ? m_record->info : none;
}

EncodeOperation NativeImage::encode(EncodeOptions options) const
{
    return EncodeOperation(detail::EncodeKind::Input { *this, std::move(options) });
}

template <class Kind>
std::optional<typename ImageOperation<Kind>::Output> ImageOperation<Kind>::poll(const Waker& waker)
{
    using S = Steps<Kind>;
    if (m_taken)
        return std::nullopt;
    auto take = [&]() -> std::optional<Output> {
        std::optional<Raw> raw = std::exchange(*m_state->result.borrow_mut(), std::nullopt);
        if (!raw)
            return std::nullopt;
        m_taken = true;
        return S::finish(std::move(*raw));
    };
    if (m_state) {
        if (std::optional<Output> ready = take())
            return ready;
    }
    if (m_started) {
        *m_state->waker.borrow_mut() = waker;
        return std::nullopt;
    }
    m_started = true;
    if (support_of(S::feature) == Support::Unsupported) {
        m_taken = true;
        return S::finish(S::unavailable());
    }
    if (auto refused = S::check(m_input)) {
        m_taken = true;
        return Output(zub::Err { *refused });
    }
    uint64_t request = next_image_request();
    uint64_t image = S::takes_image ? next_image_handle() : 0;
    m_request = request;
    m_state = std::make_shared<ImageCompletion<Raw>>();
    insert<Raw>(request, S::takes_image ? std::optional<uint64_t>(image) : std::nullopt, m_state, nullptr);
    with_tree([&](NativeTree& tree) { S::start(tree, request, image, m_input); });
    // The backend may have completed while the tree call ran.
    if (std::optional<Output> ready = take())
        return ready;
    *m_state->waker.borrow_mut() = waker;
    return std::nullopt;
}

template <class Kind> void ImageOperation<Kind>::abandon()
{
    if (!m_state || m_taken || t_images_gone || !core_state_alive())
        return;
    std::optional<Raw> raw = std::exchange(*m_state->result.borrow_mut(), std::nullopt);
    if constexpr (makes_image<Raw>) {
        // An image that arrived but was never taken goes back to the backend.
        if (raw && raw->is_ok())
            release_native_image(raw->value().id);
    }
    m_state->abandoned.store(true, std::memory_order_release);
}

template class ImageOperation<detail::DecodeKind>;
template class ImageOperation<detail::EncodeKind>;
template class ImageOperation<detail::RenderKind>;
template class ImageOperation<detail::PdfKind>;

DecodeOperation decode_image_bytes(SharedBytes bytes) { return DecodeOperation(std::move(bytes)); }

RenderOperation render_drawing(DrawList drawing, double width, double height, double scale)
{
    return RenderOperation(detail::RenderKind::Input { std::move(drawing), width, height, scale });
}

PdfOperation export_pdf_pages(std::vector<PdfPage> pages, PdfMetadata metadata)
{
    return PdfOperation(detail::PdfKind::Input { std::move(pages), std::move(metadata) });
}

}
