#pragma once

// The element-id catalog. Every piece that automation can address carries a stable element id; the
// package that uses an id declares it once with a static registration object:
//
//     static const zub::core::ElementDeclarationRegistration about_docs {
//         { "about_docs", "zub-vitrello", "0.6.1" } };
//
// All registrations of the program form the table `DECLARATIONS`, which the catalog reads once per
// process and checks for contradictory declarations. The registration only links a node into a
// list: it allocates nothing and depends on no other global object. (A registration in a static
// library's object file that nothing else references is dropped by the linker; declare ids in the
// file that uses them.)

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zub/reactive/result.hpp>

namespace zub::core {

struct ElementDeclaration {
    // The element id, or the family name of a keyed id.
    std::string_view id;
    std::string_view package;
    std::string_view version;
    // Source file of the declaration; may be empty. `line` counts only with a file.
    std::string_view file {};
    uint32_t line { 0 };
    // A keyed family stands for the run-time ids "{family}:{key}".
    bool keyed { false };
};

class ElementDeclarationRegistration {
public:
    explicit ElementDeclarationRegistration(const ElementDeclaration& declaration) noexcept;
    ElementDeclarationRegistration(const ElementDeclarationRegistration&) = delete;
    ElementDeclarationRegistration& operator=(const ElementDeclarationRegistration&) = delete;

    const ElementDeclaration& declaration() const { return m_declaration; }
    const ElementDeclarationRegistration* next() const { return m_next; }

private:
    ElementDeclaration m_declaration;
    const ElementDeclarationRegistration* m_next;
};

// Every registered declaration, in table order. Registration order across files is whatever the
// static initialisation gives, so the table is sorted (by package, version, id, file, line, kind) to
// make "the earlier declaration" of a conflict the same in every build. Collected on first use.
std::span<const ElementDeclaration> element_declarations();

struct ElementCatalogEntry {
    std::string family;
    std::string package;
    std::string version;
    // "{file}:{line}" of each declaring place; ascending bytewise, without duplicates.
    std::vector<std::string> locations;
    bool keyed { false };
    bool operator==(const ElementCatalogEntry&) const = default;
};

// The candidate entry of one declaration: its location only when it names a file.
ElementCatalogEntry catalog_candidate(const ElementDeclaration& declaration);

// Folds candidates (in table order) into entries in ascending bytewise order of family. Candidates
// of one family that agree on kind, package and version merge their locations; the first that
// disagrees ends the fold with "conflicting element ID declaration: {family} ({earlier}; {later})".
zub::Result<std::vector<ElementCatalogEntry>, std::string> build_element_catalog(
    std::vector<ElementCatalogEntry> candidates);

// The catalog of this program's declarations, built on the first call (concurrent first callers
// wait for the one build) and then the same for every later call: the entries, or the conflict.
zub::Result<std::span<const ElementCatalogEntry>, std::string> element_catalog();

}
