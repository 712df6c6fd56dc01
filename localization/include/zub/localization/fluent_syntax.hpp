#pragma once

// The syntax tree of the Fluent message format as the catalogs use it: messages and terms with
// attributes, text and placeables, string and number literals, variable, message and term
// references, function calls with positional and named arguments, and select expressions.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zub::localization::fluent {

struct Expression;

struct PatternElement {
    // Text when `expression` is null, otherwise a placeable.
    std::string text;
    std::unique_ptr<Expression> expression;
};

struct Pattern {
    std::vector<PatternElement> elements;
};

struct VariantKey {
    bool is_number { false };
    std::string name; // identifier, or the number literal's text
    double number { 0 };
};

struct Variant {
    VariantKey key;
    Pattern value;
    bool is_default { false };
};

struct NamedArgument {
    std::string name;
    std::unique_ptr<Expression> value; // a string or number literal
};

enum class ExpressionKind {
    StringLiteral,
    NumberLiteral,
    VariableReference,
    MessageReference,
    TermReference,
    FunctionReference,
    Placeable,
    Select,
};

struct Expression {
    ExpressionKind kind { ExpressionKind::StringLiteral };
    // The unescaped literal text, the number literal as written, the variable, message, term or
    // function name.
    std::string name;
    std::string attribute; // message and term references
    double number { 0 }; // number literals
    unsigned fraction_digits { 0 }; // number literals: digits written after the point
    std::vector<std::unique_ptr<Expression>> positional; // call arguments
    std::vector<NamedArgument> named; // call arguments
    bool has_arguments { false }; // a term reference written with parentheses
    std::unique_ptr<Expression> inner; // Placeable: the nested expression; Select: the selector
    std::vector<Variant> variants; // Select
};

struct Attribute {
    std::string id;
    Pattern value;
};

struct Entry {
    std::string id; // without the leading "-" of a term
    bool is_term { false };
    std::optional<Pattern> value;
    std::vector<Attribute> attributes;
};

struct SyntaxError {
    size_t line { 0 }; // 1-based
    size_t column { 0 }; // 1-based, in bytes
    std::string message;
};

struct Resource {
    std::vector<Entry> entries;
    std::vector<SyntaxError> errors;
};

// Parses a Fluent source. Never fails: an entry with a syntax error is reported and skipped up to
// the next line that can start an entry, and every other entry is kept.
Resource parse(std::string_view source);

// "line L, column C: message"
std::string describe(const SyntaxError& error);

}
