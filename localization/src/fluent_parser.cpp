#include <zub/localization/fluent_syntax.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include <zub/process/utf8.hpp>
#include <zub/reactive/format.hpp>

namespace zub::localization::fluent {

namespace {

    // Deeper nesting than this is refused, so that hostile input cannot exhaust the stack.
    constexpr int max_depth = 64;

    struct ParseFailure {
        size_t offset;
        std::string message;
    };

    bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool is_digit(char c) { return c >= '0' && c <= '9'; }
    bool is_identifier_char(char c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '-'; }
    bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    class Parser {
    public:
        explicit Parser(std::string_view source)
            : m_src(source)
        {
        }

        Resource run()
        {
            Resource resource;
            // A byte order mark at the start is not part of the first entry.
            if (m_src.substr(0, 3) == "\xEF\xBB\xBF")
                m_pos = 3;
            while (m_pos < m_src.size()) {
                size_t start = m_pos;
                skip_blank_inline();
                if (at_line_end()) {
                    skip_line_end();
                    continue;
                }
                char c = m_src[m_pos];
                try {
                    if (m_pos != start) {
                        fail("an entry starts at the beginning of a line");
                    } else if (c == '#') {
                        comment();
                    } else if (is_alpha(c) || (c == '-' && is_alpha(peek(1)))) {
                        resource.entries.push_back(entry());
                    } else {
                        fail("expected a message, a term or a comment");
                    }
                } catch (const ParseFailure& failure) {
                    resource.errors.push_back(locate(failure));
                    m_depth = 0;
                    m_pos = std::max(m_pos, start + 1);
                    skip_junk();
                }
            }
            return resource;
        }

    private:
        char peek(size_t ahead = 0) const
        {
            return m_pos + ahead < m_src.size() ? m_src[m_pos + ahead] : '\0';
        }
        bool at_end() const { return m_pos >= m_src.size(); }

        [[noreturn]] void fail(std::string message) { throw ParseFailure { m_pos, std::move(message) }; }

        SyntaxError locate(const ParseFailure& failure) const
        {
            SyntaxError error;
            error.line = 1;
            size_t line_start = 0;
            size_t end = std::min(failure.offset, m_src.size());
            for (size_t i = 0; i < end; ++i) {
                if (m_src[i] == '\n') {
                    ++error.line;
                    line_start = i + 1;
                }
            }
            error.column = end - line_start + 1;
            error.message = failure.message;
            return error;
        }

        bool at_line_end() const { return at_end() || peek() == '\n' || (peek() == '\r' && peek(1) == '\n'); }
        void skip_line_end()
        {
            if (peek() == '\r')
                ++m_pos;
            if (peek() == '\n')
                ++m_pos;
        }
        void skip_blank_inline()
        {
            while (peek() == ' ')
                ++m_pos;
        }
        // Spaces and line ends.
        void skip_blank()
        {
            while (!at_end()) {
                if (peek() == ' ' || peek() == '\n')
                    ++m_pos;
                else if (peek() == '\r' && peek(1) == '\n')
                    m_pos += 2;
                else
                    break;
            }
        }
        // Junk: everything up to the next line that starts with a letter, "-" or "#".
        void skip_junk()
        {
            while (!at_end()) {
                bool line_start = m_pos == 0 || m_src[m_pos - 1] == '\n';
                char c = peek();
                if (line_start && (is_alpha(c) || c == '-' || c == '#'))
                    return;
                size_t nl = m_src.find('\n', m_pos);
                m_pos = nl == std::string_view::npos ? m_src.size() : nl + 1;
            }
        }

        void expect(char c, const char* what)
        {
            if (peek() != c)
                fail(zub::format("expected {}", what));
            ++m_pos;
        }

        void comment()
        {
            size_t hashes = 0;
            while (peek() == '#' && hashes < 4) {
                ++hashes;
                ++m_pos;
            }
            if (hashes > 3 || !(at_line_end() || peek() == ' '))
                fail("a comment starts with #, ## or ### followed by a space");
            while (!at_line_end())
                ++m_pos;
            skip_line_end();
        }

        std::string identifier()
        {
            if (!is_alpha(peek()))
                fail("expected an identifier");
            size_t start = m_pos;
            while (is_identifier_char(peek()))
                ++m_pos;
            return std::string(m_src.substr(start, m_pos - start));
        }

        Entry entry()
        {
            Entry e;
            if (peek() == '-') {
                e.is_term = true;
                ++m_pos;
            }
            e.id = identifier();
            skip_blank_inline();
            expect('=', "\"=\" after the identifier");
            skip_blank_inline();
            e.value = pattern();
            while (true) {
                // An attribute: a line end, indentation, "." and an identifier.
                size_t save = m_pos;
                if (!at_line_end()) {
                    break;
                }
                skip_blank();
                if (peek() == '.' && m_pos > 0 && m_src[m_pos - 1] == ' ') {
                    ++m_pos;
                    Attribute attribute;
                    attribute.id = identifier();
                    skip_blank_inline();
                    expect('=', "\"=\" after the attribute name");
                    skip_blank_inline();
                    auto value = pattern();
                    if (!value)
                        fail(zub::format("attribute .{} has no value", attribute.id));
                    attribute.value = std::move(*value);
                    e.attributes.push_back(std::move(attribute));
                } else {
                    m_pos = save;
                    break;
                }
            }
            if (e.is_term && !e.value)
                fail(zub::format("term -{} has no value", e.id));
            if (!e.value && e.attributes.empty())
                fail(zub::format("message {} has neither a value nor an attribute", e.id));
            if (!at_line_end())
                fail("unexpected text after the entry");
            skip_line_end();
            return e;
        }

        // A text line, or a placeable, or the indentation of a continued line, before dedenting.
        struct RawElement {
            enum Kind { Text, Indent, Placeable } kind;
            std::string text;
            size_t indent { 0 };
            std::unique_ptr<Expression> expression;
        };

        // Whether the line that starts at `pos` continues the pattern; on true `indent` is its
        // indentation and `end` the position of its first non-blank character.
        bool continuation_at(size_t pos, size_t& blank_lines, size_t& indent, size_t& end) const
        {
            blank_lines = 0;
            while (true) {
                size_t p = pos;
                while (p < m_src.size() && m_src[p] == ' ')
                    ++p;
                if (p >= m_src.size())
                    return false;
                char c = m_src[p];
                if (c == '\n' || (c == '\r' && p + 1 < m_src.size() && m_src[p + 1] == '\n')) {
                    ++blank_lines;
                    pos = p + (c == '\r' ? 2 : 1);
                    continue;
                }
                indent = p - pos;
                end = p;
                if (indent == 0)
                    return false;
                return !(c == '.' || c == '[' || c == '*' || c == '}');
            }
        }

        std::optional<Pattern> pattern()
        {
            std::vector<RawElement> raw;
            bool any_content = false;
            while (!at_end()) {
                char c = peek();
                if (c == '{') {
                    raw.push_back({ RawElement::Placeable, {}, 0, placeable() });
                    any_content = true;
                } else if (c == '}') {
                    fail("unbalanced closing brace in text");
                } else if (at_line_end()) {
                    size_t after = m_pos + (c == '\r' ? 2 : 1);
                    size_t blank_lines = 0, indent = 0, end = 0;
                    if (!continuation_at(after, blank_lines, indent, end))
                        break;
                    if (any_content)
                        raw.push_back({ RawElement::Text, std::string(1 + blank_lines, '\n'), 0, nullptr });
                    raw.push_back({ RawElement::Indent, {}, indent, nullptr });
                    m_pos = end;
                } else {
                    size_t start = m_pos;
                    while (!at_end() && peek() != '{' && peek() != '}' && !at_line_end())
                        ++m_pos;
                    raw.push_back(
                        { RawElement::Text, std::string(m_src.substr(start, m_pos - start)), 0, nullptr });
                    any_content = true;
                }
            }
            if (!any_content)
                return std::nullopt;

            size_t common = SIZE_MAX;
            for (const auto& element : raw)
                if (element.kind == RawElement::Indent)
                    common = std::min(common, element.indent);

            Pattern result;
            auto append_text = [&](const std::string& text) {
                if (text.empty())
                    return;
                if (!result.elements.empty() && !result.elements.back().expression)
                    result.elements.back().text += text;
                else
                    result.elements.push_back({ text, nullptr });
            };
            for (auto& element : raw) {
                switch (element.kind) {
                case RawElement::Text:
                    append_text(element.text);
                    break;
                case RawElement::Indent:
                    append_text(std::string(element.indent - common, ' '));
                    break;
                case RawElement::Placeable:
                    result.elements.push_back({ {}, std::move(element.expression) });
                    break;
                }
            }
            // Trailing blanks and line ends are not part of the value.
            if (!result.elements.empty() && !result.elements.back().expression) {
                std::string& text = result.elements.back().text;
                size_t keep = text.find_last_not_of(" \n");
                if (keep == std::string::npos)
                    result.elements.pop_back();
                else
                    text.resize(keep + 1);
            }
            if (result.elements.empty())
                return std::nullopt;
            return result;
        }

        struct DepthGuard {
            explicit DepthGuard(Parser& parser)
                : m_parser(parser)
            {
                if (++m_parser.m_depth > max_depth)
                    m_parser.fail("placeables are nested too deeply");
            }
            ~DepthGuard() { --m_parser.m_depth; }
            Parser& m_parser;
        };

        std::unique_ptr<Expression> placeable()
        {
            DepthGuard guard(*this);
            expect('{', "\"{\"");
            skip_blank();
            auto expression = inline_expression();
            skip_blank();
            if (peek() == '-' && peek(1) == '>') {
                m_pos += 2;
                expression = select(std::move(expression));
                skip_blank();
            }
            expect('}', "\"}\" to close the placeable");
            return expression;
        }

        std::unique_ptr<Expression> select(std::unique_ptr<Expression> selector)
        {
            switch (selector->kind) {
            case ExpressionKind::MessageReference:
                fail("a message reference cannot be a selector");
            case ExpressionKind::TermReference:
                if (selector->attribute.empty())
                    fail("a term can be a selector only through one of its attributes");
                break;
            case ExpressionKind::Placeable:
            case ExpressionKind::Select:
                fail("a placeable cannot be a selector");
            default:
                break;
            }
            auto node = std::make_unique<Expression>();
            node->kind = ExpressionKind::Select;
            node->inner = std::move(selector);
            skip_blank_inline();
            bool seen_default = false;
            while (true) {
                size_t save = m_pos;
                skip_blank();
                bool is_default = false;
                if (peek() == '*') {
                    is_default = true;
                    ++m_pos;
                }
                if (peek() != '[') {
                    if (is_default)
                        fail("expected \"[\" after \"*\"");
                    m_pos = save;
                    break;
                }
                if (m_src.substr(save, m_pos - save).find('\n') == std::string_view::npos)
                    fail("each variant starts on a new line");
                ++m_pos;
                skip_blank();
                Variant variant;
                variant.is_default = is_default;
                if (is_digit(peek()) || peek() == '-') {
                    auto number = number_literal();
                    variant.key.is_number = true;
                    variant.key.name = number->name;
                    variant.key.number = number->number;
                } else {
                    variant.key.name = identifier();
                }
                skip_blank();
                expect(']', "\"]\" after the variant key");
                skip_blank_inline();
                auto value = pattern();
                if (!value)
                    fail("a variant has no value");
                variant.value = std::move(*value);
                if (is_default) {
                    if (seen_default)
                        fail("a select expression has more than one default variant");
                    seen_default = true;
                }
                node->variants.push_back(std::move(variant));
            }
            if (node->variants.empty())
                fail("a select expression has no variants");
            if (!seen_default)
                fail("a select expression needs a default variant marked \"*\"");
            return node;
        }

        std::unique_ptr<Expression> number_literal()
        {
            size_t start = m_pos;
            if (peek() == '-')
                ++m_pos;
            if (!is_digit(peek()))
                fail("expected a digit");
            while (is_digit(peek()))
                ++m_pos;
            unsigned fraction = 0;
            if (peek() == '.') {
                ++m_pos;
                if (!is_digit(peek()))
                    fail("expected a digit after the decimal point");
                while (is_digit(peek())) {
                    ++m_pos;
                    ++fraction;
                }
            }
            auto node = std::make_unique<Expression>();
            node->kind = ExpressionKind::NumberLiteral;
            node->name = std::string(m_src.substr(start, m_pos - start));
            node->fraction_digits = fraction;
            double value = 0;
            auto [ptr, ec] = std::from_chars(node->name.data(), node->name.data() + node->name.size(), value);
            (void)ptr;
            // A literal beyond the range of a double has no value to show: a syntax error, not
            // "inf".
            if (ec != std::errc())
                fail("a number literal is too large");
            node->number = value;
            return node;
        }

        std::unique_ptr<Expression> string_literal()
        {
            expect('"', "\"\\\"\"");
            auto node = std::make_unique<Expression>();
            node->kind = ExpressionKind::StringLiteral;
            while (true) {
                if (at_line_end())
                    fail("a string literal is not closed on its line");
                char c = peek();
                if (c == '"') {
                    ++m_pos;
                    break;
                }
                if (c == '\\') {
                    char e = peek(1);
                    if (e == '\\' || e == '"') {
                        node->name += e;
                        m_pos += 2;
                    } else if (e == 'u' || e == 'U') {
                        size_t count = e == 'u' ? 4 : 6;
                        uint32_t cp = 0;
                        for (size_t i = 0; i < count; ++i) {
                            char h = peek(2 + i);
                            if (!is_hex(h))
                                fail("an escape \\u needs 4 and \\U 6 hexadecimal digits");
                            cp = cp * 16
                                + static_cast<uint32_t>(is_digit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
                        }
                        zub::process::utf8::append(node->name, char32_t(cp));
                        m_pos += 2 + count;
                    } else {
                        fail("unknown escape sequence in a string literal");
                    }
                    continue;
                }
                node->name += c;
                ++m_pos;
            }
            return node;
        }

        std::unique_ptr<Expression> inline_expression()
        {
            char c = peek();
            if (c == '"')
                return string_literal();
            if (is_digit(c) || (c == '-' && is_digit(peek(1))))
                return number_literal();
            if (c == '{') {
                auto node = std::make_unique<Expression>();
                node->kind = ExpressionKind::Placeable;
                node->inner = placeable();
                return node;
            }
            if (c == '$') {
                ++m_pos;
                auto node = std::make_unique<Expression>();
                node->kind = ExpressionKind::VariableReference;
                node->name = identifier();
                return node;
            }
            if (c == '-' && is_alpha(peek(1))) {
                ++m_pos;
                auto node = std::make_unique<Expression>();
                node->kind = ExpressionKind::TermReference;
                node->name = identifier();
                if (peek() == '.') {
                    ++m_pos;
                    node->attribute = identifier();
                }
                skip_blank_inline();
                if (peek() == '(') {
                    node->has_arguments = true;
                    call_arguments(*node);
                    if (!node->positional.empty())
                        fail("a term takes named arguments only");
                }
                return node;
            }
            if (is_alpha(c)) {
                std::string id = identifier();
                size_t save = m_pos;
                if (peek() == '(') {
                    // Function names are upper-case identifiers ("NUMBER", "DATETIME"): a call of
                    // any other name is a syntax error, not an unknown function.
                    auto upper = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
                    if (!std::all_of(id.begin(), id.end(),
                            [&](char ch) { return upper(ch) || is_digit(ch) || ch == '_' || ch == '-'; })
                        || !upper(id.front()))
                        fail("a function name is written in upper-case letters, digits, \"_\" and \"-\"");
                    auto node = std::make_unique<Expression>();
                    node->kind = ExpressionKind::FunctionReference;
                    node->name = std::move(id);
                    call_arguments(*node);
                    return node;
                }
                m_pos = save;
                auto node = std::make_unique<Expression>();
                node->kind = ExpressionKind::MessageReference;
                node->name = std::move(id);
                if (peek() == '.') {
                    ++m_pos;
                    node->attribute = identifier();
                }
                return node;
            }
            if (c == '}')
                fail("a placeable is empty");
            fail("expected an expression");
        }

        void call_arguments(Expression& call)
        {
            DepthGuard guard(*this);
            expect('(', "\"(\"");
            skip_blank();
            while (peek() != ')') {
                if (at_end())
                    fail("expected \")\" to close the call");
                auto argument = inline_expression();
                skip_blank();
                if (peek() == ':') {
                    if (argument->kind != ExpressionKind::MessageReference || !argument->attribute.empty())
                        fail("a named argument needs a plain name before \":\"");
                    ++m_pos;
                    skip_blank();
                    NamedArgument named;
                    named.name = argument->name;
                    for (const auto& earlier : call.named)
                        if (earlier.name == named.name)
                            fail(zub::format("the named argument {} is given twice", named.name));
                    if (peek() == '"')
                        named.value = string_literal();
                    else if (is_digit(peek()) || peek() == '-')
                        named.value = number_literal();
                    else
                        fail("a named argument's value is a string or a number literal");
                    call.named.push_back(std::move(named));
                } else {
                    if (!call.named.empty())
                        fail("positional arguments come before named ones");
                    call.positional.push_back(std::move(argument));
                }
                skip_blank();
                if (peek() == ',') {
                    ++m_pos;
                    skip_blank();
                } else if (peek() != ')') {
                    fail("expected \",\" or \")\" in the argument list");
                }
            }
            ++m_pos;
        }

        std::string_view m_src;
        size_t m_pos { 0 };
        int m_depth { 0 };
    };

}

Resource parse(std::string_view source) { return Parser(source).run(); }

std::string describe(const SyntaxError& error)
{
    return zub::format("line {}, column {}: {}", error.line, error.column, error.message);
}

}
