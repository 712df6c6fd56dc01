#include <vitrello/pages/text_samples.hpp>

#include <vitrello/pages/readouts.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/text.hpp>

namespace vitrello::pages::text {

namespace {
    const zub::core::ElementDeclarationRegistration style_ids { { "text_style", "zub-vitrello", "0.6.1", "",
        0, true } };
}

const std::array<StyleSample, 11>& style_samples()
{
    using zub::spec::Font;
    static const std::array<StyleSample, 11> SAMPLES { {
        { Font::LargeTitle, "Large Title", "text_style_large_title" },
        { Font::Title, "Title", "text_style_title" },
        { Font::Title2, "Title 2", "text_style_title2" },
        { Font::Title3, "Title 3", "text_style_title3" },
        { Font::Headline, "Headline", "text_style_headline" },
        { Font::Subheadline, "Subheadline", "text_style_subheadline" },
        { Font::Body, "Body", "text_style_body" },
        { Font::Callout, "Callout", "text_style_callout" },
        { Font::Footnote, "Footnote", "text_style_footnote" },
        { Font::Caption, "Caption", "text_style_caption" },
        { Font::Caption2, "Caption 2", "text_style_caption2" },
    } };
    return SAMPLES;
}

zub::pieces::Decorated style_sample(bool selectable, std::string_view display_name,
    zub::localization::LocalizedString name, zub::spec::Font::Tag style)
{
    zub::pieces::Decorated sample
        = zub::pieces::Decorated(
            zub::pieces::Label(zub::pieces::TextArg(std::move(name))).font(zub::spec::Font::style(style)))
              .element_id(zub::pieces::ElementKey::keyed(style_ids.declaration(), display_name));
    if (!selectable)
        return sample;
    return zub::pieces::Decorated(std::move(sample).selectable());
}

zub::pieces::StyledTextBuilder append_color_run(
    zub::pieces::StyledTextBuilder styled, std::string_view text, zub::spec::Color color)
{
    return std::move(styled).colored(text, color);
}

zub::pieces::StyledTextBuilder append_highlight_run(
    zub::pieces::StyledTextBuilder styled, std::string_view text, zub::spec::Color background)
{
    return std::move(styled).highlighted(text, background, contrasting_foreground(background));
}

zub::pieces::StyledTextBuilder append_underline_run(
    zub::pieces::StyledTextBuilder styled, std::string_view text, zub::spec::LineDecoration underline)
{
    return std::move(styled).underlined(text, underline);
}

}
