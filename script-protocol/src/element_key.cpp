#include <zub/script_protocol/element_key.hpp>

#include <zub/core/automation/element_id_base.hpp>
#include <zub/process/utf8.hpp>

namespace zub::script {

namespace {

    bool is_unreserved(unsigned char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
    }

    int upper_hex_value(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

}

zub::Result<const zub::core::ElementCatalogEntry*, std::string> parse_element_key(
    std::span<const zub::core::ElementCatalogEntry> catalog, std::string_view key)
{
    std::string_view id = zub::core::element_id_base(key);
    bool has_key_part = id.size() < key.size();

    const zub::core::ElementCatalogEntry* entry = nullptr;
    for (const auto& candidate : catalog) {
        if (candidate.family == id) {
            entry = &candidate;
            break;
        }
    }
    if (!entry)
        return zub::Err { "undeclared element ID " + std::string(id) };
    if (has_key_part != entry->keyed)
        return zub::Err { "element ID " + std::string(key) + " has wrong static/keyed shape" };
    if (!entry->keyed)
        return entry;

    std::string_view part = key.substr(id.size() + 1);
    std::string decoded;
    decoded.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        auto c = static_cast<unsigned char>(part[i]);
        if (is_unreserved(c)) {
            decoded += static_cast<char>(c);
            continue;
        }
        if (c != '%' || i + 2 >= part.size())
            return zub::Err { std::string("noncanonical element key; use percent-encoded UTF-8") };
        int high = upper_hex_value(part[i + 1]);
        int low = upper_hex_value(part[i + 2]);
        if (high < 0 || low < 0)
            return zub::Err { std::string("element key escapes require uppercase hexadecimal") };
        auto byte = static_cast<unsigned char>(high * 16 + low);
        if (is_unreserved(byte))
            return zub::Err { std::string("unnecessary element key escape") };
        decoded += static_cast<char>(byte);
        i += 2;
    }
    if (!zub::process::utf8::is_valid(decoded))
        return zub::Err { std::string("element key is not UTF-8") };
    return entry;
}

}
