#include <zub/core/automation/element_ids.hpp>

#include <algorithm>
#include <map>
#include <tuple>

namespace zub::core {

namespace {

    // Constant-initialised, so registrations may run in any order during static initialisation.
    constinit const ElementDeclarationRegistration* registered_head = nullptr;

    std::string describe(const ElementCatalogEntry& entry)
    {
        std::string text = entry.keyed ? "keyed" : "static";
        text += " in ";
        text += entry.package;
        text += ' ';
        text += entry.version;
        if (!entry.locations.empty()) {
            text += " at ";
            text += entry.locations.front();
        }
        return text;
    }

    struct Catalog {
        std::vector<ElementCatalogEntry> entries;
        std::string conflict;
        bool failed { false };
    };

}

ElementDeclarationRegistration::ElementDeclarationRegistration(const ElementDeclaration& declaration) noexcept
    : m_declaration(declaration)
    , m_next(registered_head)
{
    registered_head = this;
}

std::span<const ElementDeclaration> element_declarations()
{
    static const std::vector<ElementDeclaration> table = [] {
        std::vector<ElementDeclaration> all;
        for (const ElementDeclarationRegistration* r = registered_head; r; r = r->next())
            all.push_back(r->declaration());
        auto key = [](const ElementDeclaration& d) {
            return std::tie(d.package, d.version, d.id, d.file, d.line, d.keyed);
        };
        std::stable_sort(
            all.begin(), all.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
        return all;
    }();
    return table;
}

ElementCatalogEntry catalog_candidate(const ElementDeclaration& declaration)
{
    ElementCatalogEntry entry;
    entry.family = declaration.id;
    entry.package = declaration.package;
    entry.version = declaration.version;
    entry.keyed = declaration.keyed;
    if (!declaration.file.empty())
        entry.locations.push_back(std::string(declaration.file) + ":" + std::to_string(declaration.line));
    return entry;
}

zub::Result<std::vector<ElementCatalogEntry>, std::string> build_element_catalog(
    std::vector<ElementCatalogEntry> candidates)
{
    // std::string's ordering is bytewise (char_traits<char>::compare is memcmp-like on unsigned bytes).
    std::map<std::string, ElementCatalogEntry> by_family;
    for (ElementCatalogEntry& candidate : candidates) {
        auto found = by_family.find(candidate.family);
        if (found == by_family.end()) {
            std::string family = candidate.family;
            by_family.emplace(std::move(family), std::move(candidate));
            continue;
        }
        ElementCatalogEntry& entry = found->second;
        if (entry.keyed != candidate.keyed || entry.package != candidate.package
            || entry.version != candidate.version) {
            return zub::Err { "conflicting element ID declaration: " + entry.family + " (" + describe(entry)
                + "; " + describe(candidate) + ")" };
        }
        if (candidate.locations.empty())
            continue;
        entry.locations.insert(entry.locations.end(), candidate.locations.begin(), candidate.locations.end());
        std::sort(entry.locations.begin(), entry.locations.end());
        entry.locations.erase(
            std::unique(entry.locations.begin(), entry.locations.end()), entry.locations.end());
    }
    std::vector<ElementCatalogEntry> entries;
    entries.reserve(by_family.size());
    for (auto& [family, entry] : by_family)
        entries.push_back(std::move(entry));
    return entries;
}

zub::Result<std::span<const ElementCatalogEntry>, std::string> element_catalog()
{
    // A function-local static: the first caller builds it, concurrent first callers wait.
    static const Catalog catalog = [] {
        std::vector<ElementCatalogEntry> candidates;
        for (const ElementDeclaration& declaration : element_declarations())
            candidates.push_back(catalog_candidate(declaration));
        auto built = build_element_catalog(std::move(candidates));
        Catalog result;
        if (built)
            result.entries = std::move(built).value();
        else
            result.conflict = built.error(), result.failed = true;
        return result;
    }();
    if (catalog.failed)
        return zub::Err { catalog.conflict };
    return std::span<const ElementCatalogEntry>(catalog.entries);
}

}
