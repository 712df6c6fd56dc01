#include <zub/pieces/styled_text_builder.hpp>

namespace zub::pieces {

using zub::spec::TextAttributes;

template <class Change> StyledTextBuilder&& StyledTextBuilder::push(std::string_view text, Change change)
{
    TextAttributes attributes = m_defaults;
    change(attributes);
    uint64_t start = m_text.size();
    m_text.append(text);
    m_runs.push_back({ std::move(attributes), start, m_text.size() });
    return std::move(*this);
}

StyledTextBuilder&& StyledTextBuilder::text(std::string_view text) &&
{
    m_text.append(text);
    return std::move(*this);
}

StyledTextBuilder&& StyledTextBuilder::bold(std::string_view text) &&
{
    return push(text, [](TextAttributes& a) { a.weight = zub::spec::FontWeight::Bold; });
}

StyledTextBuilder&& StyledTextBuilder::italic(std::string_view text) &&
{
    return push(text, [](TextAttributes& a) { a.italic = true; });
}

StyledTextBuilder&& StyledTextBuilder::code(std::string_view text) &&
{
    return push(text, [](TextAttributes& a) { a.monospace = true; });
}

StyledTextBuilder&& StyledTextBuilder::strike(std::string_view text) &&
{
    return push(text, [](TextAttributes& a) { a.strikethrough = zub::spec::LineDecoration {}; });
}

StyledTextBuilder&& StyledTextBuilder::link(std::string_view text, std::string_view target) &&
{
    return push(text, [&](TextAttributes& a) { a.link = std::string(target); });
}

StyledTextBuilder&& StyledTextBuilder::scaled(std::string_view text, double factor) &&
{
    return push(text, [&](TextAttributes& a) { a.scale = factor; });
}

StyledTextBuilder&& StyledTextBuilder::colored(std::string_view text, zub::spec::Color color) &&
{
    return push(text, [&](TextAttributes& a) { a.foreground = color; });
}

StyledTextBuilder&& StyledTextBuilder::highlighted(
    std::string_view text, zub::spec::Color background, zub::spec::Color foreground) &&
{
    return push(text, [&](TextAttributes& a) {
        a.background = background;
        a.foreground = foreground;
    });
}

StyledTextBuilder&& StyledTextBuilder::underlined(
    std::string_view text, zub::spec::LineDecoration underline) &&
{
    return push(text, [&](TextAttributes& a) { a.underline = underline; });
}

}
