#include <zub/pieces/async_image.hpp>

#include <cmath>
#include <utility>

#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/canvas.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

using zub::reactive::Signal;
using zub::spec::DrawList;

namespace {

    using ImageSignal = Signal<std::optional<DecodedImage>>;

    // Decodes the bytes, then writes the image (or none when they do not decode) and completes.
    // Dropped before that, it abandons the decode: an image that arrives later is released.
    struct LoadFuture {
        ImageSignal image;
        zub::core::SharedBytes bytes;
        std::unique_ptr<zub::core::DecodeOperation> decode;
        bool done { false };

        bool poll(const zub::Waker& waker)
        {
            if (done)
                zub::panic("the image load was polled after it completed");
            if (!decode)
                decode = std::make_unique<zub::core::DecodeOperation>(zub::core::decode_image_bytes(bytes));
            std::optional<zub::core::DecodeOperation::Output> result = decode->poll(waker);
            if (!result)
                return false;
            done = true;
            decode.reset();
            if (result->is_ok()) {
                const zub::core::NativeImage& made = result->value();
                image.set(DecodedImage { made, made.info().width, made.info().height });
            } else {
                image.set(std::nullopt);
            }
            return true;
        }
    };

    // The last load started, shared by the build, the reload effect and the scope's cleanup.
    struct PendingLoad {
        bool pending { false };
        uint64_t task { 0 };
    };

    void cancel(PendingLoad& load)
    {
        if (!std::exchange(load.pending, false))
            return;
        zub::core::dismiss_presentation(load.task);
    }

    void start(PendingLoad& load, const ImageSignal& image, const EncodedImage& source)
    {
        cancel(load);
        image.set(std::nullopt);
        if (!source)
            return;
        uint64_t task = zub::core::spawn_task(LoadFuture { image, *source, nullptr, false });
        load.pending = true;
        load.task = task;
    }

    // The canvas piece under a wrapper that takes the free space of its stack both ways.
    NodeId build_async_image_canvas(NodeId parent, DrawFn draw)
    {
        zub::core::LayoutTraits traits;
        traits.weight = 1.0;
        traits.expand_width = true;
        traits.expand_height = true;
        NodeId wrapper = zub::core::append_new_layout_node(
            parent, std::make_shared<zub::core::ExpandLayout>(true, true), traits);
        Canvas::build_with_draw(wrapper, {}, std::move(draw));
        return wrapper;
    }

    zub::spec::Rect placed(double width, double height, const DecodedImage& image, uint8_t mode)
    {
        if (mode == 2)
            return { 0, 0, width, height };
        double by_width = width / image.width, by_height = height / image.height;
        double factor;
        if (std::isnan(by_height))
            factor = by_width;
        else
            factor = mode == 1 ? std::max(by_width, by_height) : std::min(by_width, by_height);
        double w = image.width * factor, h = image.height * factor;
        return { (width - w) / 2, (height - h) / 2, w, h };
    }
}

DrawList async_image_drawing(double width, double height, const std::optional<DecodedImage>& image,
    const zub::spec::Paint& placeholder, uint8_t mode)
{
    const zub::spec::Rect frame { 0, 0, width, height };
    DrawList list;
    list.push_back(zub::spec::SaveCommand {});
    list.push_back(zub::spec::ClipCommand { zub::spec::Geometry::make_rect(frame) });
    list.push_back(zub::spec::FillCommand { zub::spec::Geometry::make_rect(frame), placeholder });
    if (image && image->width > 0 && image->height > 0) {
        zub::spec::ImageCommand draw;
        draw.image = image->image.id();
        draw.destination = placed(width, height, *image, mode);
        draw.opacity = 1.0;
        list.push_back(draw);
    }
    list.push_back(zub::spec::RestoreCommand {});
    return list;
}

AsyncImage&& AsyncImage::content_mode(uint8_t mode) &&
{
    m_mode = mode;
    return std::move(*this);
}

AsyncImage&& AsyncImage::placeholder(zub::spec::Paint paint) &&
{
    m_placeholder = std::move(paint);
    return std::move(*this);
}

NodeId AsyncImage::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("AsyncImage");
    zub::reactive::ScopeKey scope = zub::reactive::current_scope();
    ImageSignal image = ImageSignal::create_in(std::nullopt, scope);
    m_image = image;
    auto load = std::make_shared<PendingLoad>();
    // A load still running when the scope goes is dropped with its task: it writes nothing.
    zub::reactive::Scope::on_cleanup(scope, [load] { cancel(*load); });
    EncodedImage first = zub::reactive::untrack([&] { return m_source.get(); });
    start(*load, image, first);
    // Every later write of the source starts over, even with the same buffer; the first run only
    // records that the builder already started the first load.
    auto seen = std::make_shared<bool>(false);
    zub::reactive::Effect::create_in_phase(
        [source = m_source, load, image, seen] {
            EncodedImage next = source.get();
            if (!std::exchange(*seen, true))
                return;
            zub::reactive::untrack([&] { start(*load, image, next); });
        },
        1);
    zub::spec::Paint placeholder
        = m_placeholder.value_or(zub::spec::Paint::solid(zub::spec::Color::role(zub::spec::ColorRole::Fill)));
    uint8_t mode = m_mode;
    return build_async_image_canvas(
        parent, [image, placeholder, mode](DrawList& list, double width, double height) {
            list = async_image_drawing(width, height, image.get(), placeholder, mode);
        });
}

}
