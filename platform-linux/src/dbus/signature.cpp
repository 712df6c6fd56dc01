#include <zub/platform/dbus/signature.hpp>

#include <cstring>

#include <zub/process/quote.hpp>

namespace zub::platform {

namespace {

    using Length = Result<size_t, DbusError>;

    Length fail(std::string text) { return Err { DbusError::protocol(std::move(text)) }; }

    // Character classes of the name rules, one table lookup per byte.
    enum : uint8_t { LETTER = 1, DIGIT = 2, UNDERSCORE = 4, HYPHEN = 8 };

    constexpr auto CLASSES = [] {
        struct Table {
            uint8_t of[256] {};
        } table;
        for (int c = 'a'; c <= 'z'; ++c)
            table.of[c] = LETTER;
        for (int c = 'A'; c <= 'Z'; ++c)
            table.of[c] = LETTER;
        for (int c = '0'; c <= '9'; ++c)
            table.of[c] = DIGIT;
        table.of[static_cast<int>('_')] = UNDERSCORE;
        table.of[static_cast<int>('-')] = HYPHEN;
        return table;
    }();

    uint8_t class_of(char c) { return CLASSES.of[static_cast<unsigned char>(c)]; }

    // Whether every byte of `element` is in one of the classes of `allowed`.
    bool made_of(std::string_view element, uint8_t allowed)
    {
        for (char c : element) {
            if (!(class_of(c) & allowed))
                return false;
        }
        return true;
    }

    // Calls `check` on each element between `separator`s; false as soon as one fails.
    template <class Check> bool each_element(std::string_view text, char separator, Check&& check)
    {
        while (true) {
            const void* found = std::memchr(text.data(), separator, text.size());
            if (!found)
                return check(text);
            const size_t at = static_cast<const char*>(found) - text.data();
            if (!check(text.substr(0, at)))
                return false;
            text.remove_prefix(at + 1);
        }
    }

    bool is_fixed_code(char code)
    {
        switch (code) {
        case 'b':
        case 'd':
        case 'g':
        case 'i':
        case 'n':
        case 'o':
        case 'q':
        case 's':
        case 't':
        case 'u':
        case 'v':
        case 'x':
        case 'y':
            return true;
        default:
            return false;
        }
    }

}

bool is_basic_type_code(char code) { return code != 'v' && is_fixed_code(code); }

size_t alignment_of(char code)
{
    switch (code) {
    case 'n':
    case 'q':
        return 2;
    case 'b':
    case 'i':
    case 'u':
    case 's':
    case 'o':
    case 'a':
        return 4;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
        return 8;
    default:
        return 1;
    }
}

Length parse_signature(std::string_view signature, int depth)
{
    if (depth > MAX_NESTING)
        return fail("signature nests too deeply");
    if (signature.empty())
        return fail("empty signature");
    const char code = signature[0];
    if (is_fixed_code(code))
        return size_t { 1 };
    switch (code) {
    case 'a': {
        auto element = parse_signature(signature.substr(1), depth + 1);
        if (!element)
            return element;
        return 1 + *element;
    }
    case '(': {
        size_t at = 1;
        while (true) {
            if (at >= signature.size())
                return fail("unterminated struct in signature");
            if (signature[at] == ')') {
                if (at == 1)
                    return fail("empty struct in signature");
                return at + 1;
            }
            auto field = parse_signature(signature.substr(at), depth + 1);
            if (!field)
                return field;
            at += *field;
        }
    }
    case '{': {
        if (signature.size() < 2 || !is_basic_type_code(signature[1]))
            return fail("dict entry key must be a basic type");
        auto value = parse_signature(signature.substr(2), depth + 1);
        if (!value)
            return value;
        const size_t close = 2 + *value;
        if (close >= signature.size() || signature[close] != '}')
            return fail("dict entry must hold exactly two types");
        return *value + 3;
    }
    default:
        return fail("unsupported type code " + zub::process::quoted_char(signature) + " in signature");
    }
}

Result<std::pair<std::string_view, std::string_view>, DbusError> split_complete_type(
    std::string_view signature)
{
    auto length = parse_signature(signature, 0);
    if (!length)
        return Err { std::move(length).error() };
    return std::pair { signature.substr(0, *length), signature.substr(*length) };
}

Result<void, DbusError> check_signature(std::string_view signature)
{
    if (signature.size() > MAX_SIGNATURE_LENGTH)
        return Err { DbusError::protocol("signature longer than 255 bytes") };
    while (!signature.empty()) {
        auto length = parse_signature(signature, 0);
        if (!length)
            return Err { std::move(length).error() };
        signature.remove_prefix(*length);
    }
    return {};
}

bool is_valid_object_path(std::string_view path)
{
    if (path.empty() || path[0] != '/')
        return false;
    if (path.size() == 1)
        return true;
    return each_element(path.substr(1), '/', [](std::string_view element) {
        return !element.empty() && made_of(element, LETTER | DIGIT | UNDERSCORE);
    });
}

bool is_valid_interface_name(std::string_view name)
{
    if (name.size() > 255)
        return false;
    int elements = 0;
    const bool each = each_element(name, '.', [&](std::string_view element) {
        ++elements;
        return !element.empty() && !(class_of(element[0]) & DIGIT)
            && made_of(element, LETTER | DIGIT | UNDERSCORE);
    });
    return each && elements >= 2;
}

bool is_valid_member_name(std::string_view name)
{
    return !name.empty() && name.size() <= 255 && !(class_of(name[0]) & DIGIT)
        && made_of(name, LETTER | DIGIT | UNDERSCORE);
}

bool is_valid_bus_name(std::string_view name)
{
    if (name.empty() || name.size() > 255)
        return false;
    const bool unique = name[0] == ':';
    if (unique)
        name.remove_prefix(1);
    int elements = 0;
    const bool each = each_element(name, '.', [&](std::string_view element) {
        ++elements;
        if (element.empty() || !made_of(element, LETTER | DIGIT | UNDERSCORE | HYPHEN))
            return false;
        return unique || !(class_of(element[0]) & DIGIT);
    });
    return each && elements >= 2;
}

}
