#include <vitrello/pages/readouts.hpp>

#include <cmath>
#include <cstdio>

#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/spec/font.hpp>

namespace vitrello::pages {

zub::spec::Rgba tone_color(Tone tone)
{
    static constexpr uint8_t TONES[][3] = {
        { 47, 111, 222 },
        { 124, 92, 214 },
        { 240, 166, 76 },
        { 232, 106, 60 },
        { 30, 158, 134 },
    };
    size_t index = std::min<size_t>(size_t(tone), std::size(TONES) - 1);
    return zub::spec::Rgba { TONES[index][0] / 255.0, TONES[index][1] / 255.0, TONES[index][2] / 255.0, 1.0 };
}

zub::pieces::Decorated stat_readout(
    zub::localization::LocalizedString caption, zub::pieces::TextArg value, std::optional<Tone> tone)
{
    zub::pieces::Label plain
        = zub::pieces::Label(std::move(value)).font(zub::spec::Font::style(zub::spec::Font::Callout));
    zub::pieces::Label figure = tone
        ? zub::pieces::Label(std::move(plain).color(zub::spec::Color::rgba(tone_color(*tone))))
        : std::move(plain);
    zub::pieces::Label label = zub::pieces::Label(zub::pieces::TextArg(std::move(caption)))
                                   .font(zub::spec::Font::style(zub::spec::Font::Caption));
    return zub::pieces::Decorated(zub::pieces::column(std::move(label), std::move(figure))
                                      .spacing(2.0)
                                      .alignment(zub::pieces::CrossAlignment::Start))
        .flex();
}

std::array<Choice, 4> rate_choices(const std::array<double, 4>& rates)
{
    std::array<Choice, 4> out;
    for (size_t i = 0; i < rates.size(); ++i)
        out[i] = Choice { rates[i], zub::spec::shortest_decimal(rates[i]) + "\u00d7" };
    return out;
}

std::array<Choice, 4> size_choices(const std::array<double, 4>& sizes)
{
    std::array<Choice, 4> out;
    for (size_t i = 0; i < sizes.size(); ++i) {
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", sizes[i]);
        out[i] = Choice { sizes[i], text };
    }
    return out;
}

zub::spec::Color contrasting_foreground(const zub::spec::Color& background)
{
    using zub::spec::Color;
    switch (background.tag()) {
    case Color::Tag::Rgba:
        return Color::rgba(zub::spec::contrasting_foreground(background.first()));
    case Color::Tag::Adaptive:
        return Color::adaptive(zub::spec::contrasting_foreground(background.first()),
            zub::spec::contrasting_foreground(background.second()));
    case Color::Tag::Role:
        break;
    }
    auto [light_palette, dark_palette] = zub::spec::theme_palettes();
    auto [light, dark] = zub::spec::resolve_color_pair(background, light_palette, dark_palette);
    return Color::adaptive(zub::spec::contrasting_foreground(light), zub::spec::contrasting_foreground(dark));
}

}
