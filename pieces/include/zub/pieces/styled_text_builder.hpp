#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/spec/styled_text.hpp>

namespace zub::pieces {

// Builds a text with its runs piece by piece: every step appends its text and (except `text`)
// one run over exactly the appended bytes, made of the default attributes with one change.
class StyledTextBuilder {
public:
    explicit StyledTextBuilder(zub::spec::TextAttributes defaults = {})
        : m_defaults(std::move(defaults))
    {
    }

    StyledTextBuilder&& text(std::string_view text) &&;
    StyledTextBuilder&& bold(std::string_view text) &&;
    StyledTextBuilder&& italic(std::string_view text) &&;
    StyledTextBuilder&& code(std::string_view text) &&;
    StyledTextBuilder&& strike(std::string_view text) &&;
    StyledTextBuilder&& link(std::string_view text, std::string_view target) &&;
    StyledTextBuilder&& scaled(std::string_view text, double factor) &&;
    // The text in the colour; on the background in the foreground colour; underlined.
    StyledTextBuilder&& colored(std::string_view text, zub::spec::Color color) &&;
    StyledTextBuilder&& highlighted(
        std::string_view text, zub::spec::Color background, zub::spec::Color foreground) &&;
    StyledTextBuilder&& underlined(std::string_view text, zub::spec::LineDecoration underline) &&;

    const std::string& buffer() const { return m_text; }
    const std::vector<zub::spec::TextRun>& runs() const { return m_runs; }
    std::pair<std::string, std::vector<zub::spec::TextRun>> finish() &&
    {
        return { std::move(m_text), std::move(m_runs) };
    }

private:
    template <class Change> StyledTextBuilder&& push(std::string_view text, Change change);

    zub::spec::TextAttributes m_defaults;
    std::string m_text;
    std::vector<zub::spec::TextRun> m_runs;
};

}
