#pragma once

#include <zub/spec/styled_text.hpp>

#include <string>
#include <string_view>

// The styled-text exchange formats: an HTML fragment, an RTF document and line-oriented Markdown.
// No codec fails: every input yields a document and malformed input only loses styling.
namespace zub::spec {

std::string styled_to_html(const StyledText& document, const Font& font);
StyledText styled_from_html(std::string_view html, const Font& font);
std::string styled_to_rtf(const StyledText& document, const Font& font);
StyledText styled_from_rtf(std::string_view rtf, const Font& font);
std::string styled_to_markdown(const StyledText& document, const Font& font);
StyledText styled_from_markdown(std::string_view markdown, const Font& font);

// The codecs with an explicit base style (the entry points above use the font and size 16).
std::string write_html(const StyledText& document, const BaseStyle& base);
StyledText read_html(std::string_view html, const BaseStyle& base);
std::string write_rtf(const StyledText& document, const BaseStyle& base);
StyledText read_rtf(std::string_view rtf, const BaseStyle& base);
std::string write_markdown(const StyledText& document, const BaseStyle& base);
StyledText read_markdown(std::string_view markdown, const BaseStyle& base);

// Appends `text` with &, <, > and the double quote escaped, and the apostrophe too (as "&#39;")
// when asked: Pango markup escapes it, the HTML writer leaves it as it is. A NUL is dropped.
void escape_markup(std::string_view text, std::string& out, bool apostrophe = false);

// The hexadecimal colour forms the HTML reader accepts: #rgb, #rgba, #rrggbb or #rrggbbaa (the "#"
// optional, surrounding white space ignored). The core's colour-text parser accepts more forms.
std::optional<Rgba> parse_hex_color(std::string_view text);

// The attributes of paragraph (s, e) as the writers see them: the first paragraph run with
// start ≤ s and end ≥ max(s + 1, e).
ParagraphAttributes paragraph_attributes_for(const StyledText& document, uint64_t s, uint64_t e);

}
