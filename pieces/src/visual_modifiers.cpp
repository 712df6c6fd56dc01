#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/core/layout/size_resolver.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/spec/value_equality.hpp>

// The visual modifiers: each creates a "zub.container" node (or, for an animation, a "zub.layout"
// node) that holds the piece over its whole bounds and carries what the modifier gives it, so a
// fill, a fade, a transform or an animation applies to the piece with everything it contains.
namespace zub::pieces {

using zub::core::PropsValue;

namespace {

    NodeId container_with(NodeId parent, zub::spec::DecorationProps props)
    {
        PropsValue boxed = PropsValue::make(std::move(props));
        zub::core::NewNode node;
        node.kind = "zub.container";
        node.props = &boxed;
        node.layout = std::make_shared<zub::core::FillLayout>();
        node.create_native = true;
        return zub::core::append_new_node(parent, std::move(node));
    }

    class SurfaceModifier final : public Modifier {
    public:
        SurfaceModifier(SurfaceStyle style, double radius)
            : m_style(style)
            , m_radius(radius)
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            zub::spec::DecorationProps props;
            props.corner_radius = m_radius;
            props.native_style = static_cast<uint8_t>(m_style);
            props.clip = true;
            NodeId node = container_with(parent, std::move(props));
            build_piece(std::move(inner), node);
            return node;
        }

    private:
        SurfaceStyle m_style;
        double m_radius;
    };

    class FillModifier final : public Modifier {
    public:
        explicit FillModifier(ValueSource<zub::spec::Paint> paint)
            : m_paint(std::move(paint))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            zub::spec::Paint initial = m_paint.evaluate_untracked();
            zub::spec::DecorationProps props;
            props.fill = initial;
            NodeId node = container_with(parent, std::move(props));
            build_piece(std::move(inner), node);
            if (m_paint.is_dynamic()) {
                bind_seeded<zub::spec::Paint>(
                    std::move(initial), [paint = std::move(m_paint)] { return paint.evaluate(); },
                    [node](const zub::spec::Paint& p) {
                        zub::core::with_tree_update_node(node, zub::spec::DecorationUpdate { p });
                    },
                    [](const zub::spec::Paint& a, const zub::spec::Paint& b) {
                        return zub::spec::fill_eq(a, b);
                    });
            }
            return node;
        }

    private:
        ValueSource<zub::spec::Paint> m_paint;
    };

    class BackgroundModifier final : public Modifier {
    public:
        BackgroundModifier(ValueSource<Background> style, bool clip)
            : m_style(std::move(style))
            , m_clip(clip)
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            Background initial = m_style.evaluate_untracked();
            bool clip = m_clip;
            auto size = std::make_shared<std::pair<double, double>>(0.0, 0.0);
            NodeId node = container_with(parent, resolve_background(initial, clip, 0.0, 0.0));
            build_piece(std::move(inner), node);
            auto current = std::make_shared<Background>(initial);
            // A fixed background with an absolute radius never changes after the build.
            if (m_style.is_dynamic() || initial.radius_kind != Background::RadiusKind::Absolute) {
                auto observer = [size, current, clip](double width, double height) -> PropsValue {
                    if (!size_changed(size->first, size->second, width, height))
                        return {};
                    *size = { width, height };
                    if (current->radius_kind == Background::RadiusKind::Absolute)
                        return {};
                    return PropsValue::make(
                        zub::spec::DecorationUpdate { resolve_background(*current, clip, width, height) });
                };
                zub::core::register_size_resolver_for_scope(node,
                    std::make_shared<const std::function<PropsValue(double, double)>>(std::move(observer)));
            }
            if (m_style.is_dynamic()) {
                bind_seeded<Background>(
                    std::move(initial), [style = std::move(m_style)] { return style.evaluate(); },
                    [node, size, current, clip](const Background& value) {
                        *current = value;
                        zub::core::with_tree_update_node(node,
                            zub::spec::DecorationUpdate {
                                resolve_background(value, clip, size->first, size->second) });
                    });
            }
            return node;
        }

    private:
        ValueSource<Background> m_style;
        bool m_clip;
    };

    // Opacity and transform land on a container that draws nothing; their binding applies the
    // value at creation, fixed values too.
    class OpacityModifier final : public Modifier {
    public:
        explicit OpacityModifier(NumberSource value)
            : m_value(std::move(value))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = decoration_container(parent);
            build_piece(std::move(inner), node);
            bind<double>([value = std::move(m_value)] { return value.evaluate(); },
                [node](
                    double v) { zub::core::with_tree_call(&zub::core::NativeTree::set_opacity, node, v); });
            return node;
        }

    private:
        NumberSource m_value;
    };

    class TransformModifier final : public Modifier {
    public:
        explicit TransformModifier(TransformSource transform)
            : m_transform(std::move(transform))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = decoration_container(parent);
            build_piece(std::move(inner), node);
            bind<zub::spec::Transform>([transform = std::move(m_transform)] { return transform.evaluate(); },
                [node](const zub::spec::Transform& value) {
                    zub::core::TransformValue boxed = std::make_shared<const zub::spec::Transform>(value);
                    zub::core::with_tree_call(&zub::core::NativeTree::set_transform, node, boxed);
                });
            return node;
        }

    private:
        TransformSource m_transform;
    };

    // The node's implicit animation is set before the piece is built under it.
    class AnimationModifier final : public Modifier {
    public:
        explicit AnimationModifier(zub::core::Animation animation)
            : m_animation(animation)
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node
                = zub::core::append_new_layout_node(parent, std::make_shared<zub::core::FillLayout>());
            zub::core::with_tree_call(&zub::core::NativeTree::set_animation, node, m_animation);
            build_piece(std::move(inner), node);
            return node;
        }

    private:
        zub::core::Animation m_animation;
    };

    Background radius_only(Background::RadiusKind kind, double radius)
    {
        Background style;
        style.radius_kind = kind;
        style.radius = radius;
        return style;
    }

}

NodeId decoration_container(NodeId parent) { return container_with(parent, zub::spec::DecorationProps {}); }

zub::spec::DecorationProps resolve_background(const Background& style, bool clip, double width, double height)
{
    zub::spec::DecorationProps out;
    if (style.radius_kind == Background::RadiusKind::Fraction) {
        double shorter = std::isnan(width) ? height : std::isnan(height) ? width : std::min(width, height);
        double half = shorter * 0.5;
        if (!(half > 0.0))
            half = 0.0;
        double fraction = style.radius;
        if (!(fraction > 0.0))
            fraction = 0.0; // also NaN
        else if (fraction > 1.0)
            fraction = 1.0;
        out.corner_radius = fraction * half;
    } else {
        out.corner_radius = style.radius > 0.0 ? style.radius : 0.0;
    }
    out.shadow = style.shadow;
    out.border = style.border;
    out.corner_mask = style.corner_mask;
    out.fill = style.fill;
    out.native_style = 255;
    out.clip = clip
        || (!style.shadow
            && (out.corner_radius > 0.0 || style.radius_kind == Background::RadiusKind::Fraction));
    return out;
}

bool size_changed(double old_width, double old_height, double width, double height)
{
    return !(std::abs(width - old_width) <= 0.25) || !(std::abs(height - old_height) <= 0.25);
}

double radius_points(RadiusToken token)
{
    constexpr double SCALE[] = { 4.0, 6.0, 10.0, 14.0, 20.0 };
    uint8_t index = static_cast<uint8_t>(token);
    return index < 5 ? SCALE[index] : SCALE[4];
}

ModifierBox surface_modifier(SurfaceStyle style, double corner_radius)
{
    return std::make_unique<SurfaceModifier>(style, corner_radius);
}
ModifierBox fill_modifier(ValueSource<zub::spec::Paint> paint)
{
    return std::make_unique<FillModifier>(std::move(paint));
}
ModifierBox background_modifier(ValueSource<Background> style, bool clip)
{
    return std::make_unique<BackgroundModifier>(std::move(style), clip);
}
ModifierBox opacity_modifier(NumberSource value)
{
    return std::make_unique<OpacityModifier>(std::move(value));
}
ModifierBox transform_modifier(TransformSource transform)
{
    return std::make_unique<TransformModifier>(std::move(transform));
}
ModifierBox animation_modifier(zub::core::Animation animation)
{
    return std::make_unique<AnimationModifier>(animation);
}

TransformSource offset_transform(NumberSource x, NumberSource y)
{
    return TransformSource::dynamic([x = std::move(x), y = std::move(y)] {
        zub::spec::Transform t;
        t.translate_x = x.evaluate();
        t.translate_y = y.evaluate();
        return t;
    });
}

TransformSource rotation_transform(NumberSource degrees)
{
    return TransformSource::dynamic([degrees = std::move(degrees)] {
        zub::spec::Transform t;
        t.rotation = degrees.evaluate();
        return t;
    });
}

TransformSource scale_transform(NumberSource factor)
{
    return TransformSource::dynamic([factor = std::move(factor)] {
        zub::spec::Transform t;
        t.scale_x = factor.evaluate();
        t.scale_y = factor.evaluate();
        return t;
    });
}

ValueSource<Background> shadow_background(ValueSource<zub::spec::BackgroundShadow> shadow)
{
    return ValueSource<Background>::dynamic([shadow = std::move(shadow)] {
        Background style;
        style.shadow = shadow.evaluate();
        return style;
    });
}

ValueSource<Background> radius_background(ValueSource<CornerRadius> radius)
{
    return ValueSource<Background>::dynamic([radius = std::move(radius)] {
        CornerRadius r = radius.evaluate();
        return radius_only(r.kind, r.value);
    });
}

ValueSource<Background> border_background(ValueSource<zub::spec::Color> color, NumberSource width)
{
    return ValueSource<Background>::dynamic([color = std::move(color), width = std::move(width)] {
        Background style;
        double w = width.evaluate();
        zub::spec::Color c = color.evaluate();
        if (w > 0.0)
            style.border = zub::spec::BackgroundBorder { c, w };
        return style;
    });
}

Decorated&& Decorated::surface(SurfaceStyle style, double corner_radius) &&
{
    return std::move(*this).push_wrapper(surface_modifier(style, corner_radius));
}
Decorated&& Decorated::card() && { return std::move(*this).surface(SurfaceStyle::Card, 10.0); }
Decorated&& Decorated::fill(ValueSource<zub::spec::Paint> paint) &&
{
    return std::move(*this).push_wrapper(fill_modifier(std::move(paint)));
}
Decorated&& Decorated::fill_color(double red, double green, double blue, double alpha) &&
{
    return std::move(*this).fill(zub::spec::Paint::solid(zub::spec::Color::rgba(red, green, blue, alpha)));
}
Decorated&& Decorated::fill_role(zub::spec::ColorRole role) &&
{
    return std::move(*this).fill(zub::spec::Paint::solid(zub::spec::Color::role(role)));
}
Decorated&& Decorated::background(ValueSource<Background> style) &&
{
    return std::move(*this).background_record(std::move(style), false);
}
Decorated&& Decorated::background_record(ValueSource<Background> style, bool clip) &&
{
    return std::move(*this).push_wrapper(background_modifier(std::move(style), clip));
}
Decorated&& Decorated::corner_radius(double radius) &&
{
    return std::move(*this).corner_radius_value(Background::RadiusKind::Absolute, radius);
}
Decorated&& Decorated::corner_radius_value(Background::RadiusKind kind, double value) &&
{
    return std::move(*this).background_record(radius_only(kind, value), true);
}
Decorated&& Decorated::corner_radius_token(RadiusToken token) &&
{
    return std::move(*this).corner_radius(radius_points(token));
}
Decorated&& Decorated::opacity(NumberSource value) &&
{
    return std::move(*this).push_wrapper(opacity_modifier(std::move(value)));
}
Decorated&& Decorated::transform(TransformSource transform) &&
{
    return std::move(*this).push_wrapper(transform_modifier(std::move(transform)));
}
Decorated&& Decorated::offset(NumberSource x, NumberSource y) &&
{
    return std::move(*this).transform(offset_transform(std::move(x), std::move(y)));
}
Decorated&& Decorated::rotation(NumberSource degrees) &&
{
    return std::move(*this).transform(rotation_transform(std::move(degrees)));
}
Decorated&& Decorated::scale(NumberSource factor) &&
{
    return std::move(*this).transform(scale_transform(std::move(factor)));
}
Decorated&& Decorated::animation(const zub::core::Animation& animation) &&
{
    return std::move(*this).push_wrapper(animation_modifier(animation));
}

}
