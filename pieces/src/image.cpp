#include <zub/pieces/image.hpp>

#include <memory>
#include <utility>

#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/spec/node_updates.hpp>

namespace zub::pieces {

using zub::core::PropsValue;
using zub::spec::ImageSource;

namespace {

    // A picture that keeps its width over height: it takes the largest such rectangle the proposal
    // allows, and its native size when nothing is proposed.
    class AspectImageLayout final : public zub::core::Layout {
    public:
        explicit AspectImageLayout(double ratio)
            : m_ratio(ratio)
        {
        }
        zub::core::Size measure(zub::core::LayoutHost& host, const std::vector<NodeId>&,
            const zub::core::SizeProposal& proposal) override
        {
            if (proposal.width && proposal.height) {
                double w = *proposal.width, h = *proposal.height;
                if (w / h > m_ratio)
                    return { m_ratio * h, h };
                return { w, w / m_ratio };
            }
            if (proposal.width)
                return { *proposal.width, *proposal.width / m_ratio };
            if (proposal.height)
                return { m_ratio * *proposal.height, *proposal.height };
            return host.measure_own_native(proposal);
        }
        void place(zub::core::LayoutHost&, const std::vector<NodeId>&, const zub::core::Rect&) override { }

    private:
        double m_ratio;
    };

    struct SameSource {
        bool operator()(const ImageSource& a, const ImageSource& b) const { return same_image_source(a, b); }
    };

    struct SameColor {
        bool operator()(const zub::spec::Color& a, const zub::spec::Color& b) const { return a == b; }
    };
}

bool same_image_source(const ImageSource& a, const ImageSource& b)
{
    if (a.tag != b.tag)
        return false;
    switch (a.tag) {
    case ImageSource::Tag::File:
    case ImageSource::Tag::Resource:
        return a.name == b.name;
    case ImageSource::Tag::Handle:
        return a.handle == b.handle;
    case ImageSource::Tag::Bytes:
        return a.bytes == b.bytes;
    case ImageSource::Tag::Drawing:
        return a.drawing == b.drawing && a.width == b.width && a.height == b.height && a.scale == b.scale;
    }
    return false;
}

Image&& Image::aspect_ratio(double ratio) &&
{
    m_aspect = ratio;
    return std::move(*this);
}

Image&& Image::fit(uint8_t fit) &&
{
    m_fit = fit;
    return std::move(*this);
}

NodeId Image::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Image");
    ImageSource initial = m_source.evaluate_untracked();
    zub::spec::ImageProps props;
    props.source = initial;
    props.fit = m_fit;
    PropsValue boxed = PropsValue::make(std::move(props));
    NodeId node;
    if (m_aspect) {
        zub::core::NewNode made;
        made.kind = "zub.image";
        made.props = &boxed;
        made.layout = std::make_shared<AspectImageLayout>(*m_aspect);
        made.create_native = true;
        node = zub::core::append_new_node(parent, std::move(made));
    } else {
        node = zub::core::append_new_text_node(parent, "zub.image", boxed);
    }
    // Created for every image; a fixed source runs once here and never again.
    bind_seeded<ImageSource>(
        std::move(initial), [source = m_source] { return source.evaluate(); },
        [node](const ImageSource& source) {
            zub::core::with_tree_update_node(node, zub::spec::ImageUpdate::source(source));
        },
        SameSource {});
    return node;
}

std::string weighted_symbol_name(const std::string& name, SymbolWeight weight)
{
    switch (weight) {
    case SymbolWeight::Light:
        return name + "__light";
    case SymbolWeight::Bold:
        return name + "__bold";
    case SymbolWeight::Regular:
        break;
    }
    return name;
}

SymbolImage&& SymbolImage::weight(SymbolWeight weight) &&
{
    m_weight = weight;
    return std::move(*this);
}

SymbolImage&& SymbolImage::tint(ValueSource<zub::spec::Color> tint) &&
{
    m_tint = std::move(tint);
    return std::move(*this);
}

NodeId SymbolImage::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("SymbolImage");
    std::string name = weighted_symbol_name(m_name.evaluate_untracked(), m_weight);
    zub::spec::ImageProps props;
    props.source = ImageSource::resource(name);
    props.symbolic = true;
    if (m_tint)
        props.appearance.tint = m_tint->evaluate_untracked();
    std::optional<zub::spec::Color> initial_tint = props.appearance.tint;
    NodeId node = zub::core::append_new_text_node(parent, "zub.image", PropsValue::make(std::move(props)));
    if (m_name.is_dynamic()) {
        bind_seeded<std::string>(
            std::move(name),
            [source = m_name, weight = m_weight] { return weighted_symbol_name(source.evaluate(), weight); },
            [node](const std::string& full) {
                zub::core::with_tree_update_node(
                    node, zub::spec::ImageUpdate::source(ImageSource::resource(full)));
            });
    }
    if (m_tint && m_tint->is_dynamic()) {
        bind_seeded<zub::spec::Color>(
            *initial_tint, [source = *m_tint] { return source.evaluate(); },
            [node](const zub::spec::Color& tint) {
                zub::core::with_tree_update_node(node, zub::spec::ImageUpdate::tint(tint));
            },
            SameColor {});
    }
    return node;
}

}
