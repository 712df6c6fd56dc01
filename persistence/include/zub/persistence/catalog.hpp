#pragma once

// The container's models and relations as the query writer sees them: a snapshot taken for each
// query run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/persistence/query.hpp>

namespace zub::persistence {

struct CatalogEntry {
    std::string name;
    std::string table_ref;
    std::string key_column;
    std::optional<std::pair<std::string, std::string>> fulltext; // table reference, match column
    struct Geo {
        std::string lat, lon, table_ref;
    };
    std::optional<Geo> geo;
    std::string fulltext_key_column { "rowid" };

    // The entry of a table: references quoted (and schema-qualified), "_fts" and "_geo" side tables.
    static CatalogEntry build(std::string name, const std::optional<std::string>& schema,
        const std::string& table, const std::string& key_column, bool has_fulltext,
        std::optional<std::pair<std::string, std::string>> geo, std::string fulltext_key_column = "rowid");
};

// Records of a target model that each refer to one record of an owner.
struct LinkRelation {
    std::string_view owner, field, column, target, target_key, inverse, target_column;
};
// A relation kept in the table of a third, join model.
struct JoinRelation {
    std::string_view join_model, owner, field, owner_key, target, target_key, join_owner_column,
        join_target_column;
    std::optional<std::string_view> inverse;
};
// Children whose table refers back to the parent.
struct ChildRelation {
    std::string_view parent, field, parent_column, child, child_column;
};

class ModelCatalog : public Catalog {
public:
    std::vector<CatalogEntry> entries;
    std::vector<LinkRelation> links;
    std::vector<JoinRelation> joins;
    std::vector<ChildRelation> children;
    bool fold { false };

    std::optional<RelationInfo> relation(std::string_view model, std::string_view field) const override;
    std::optional<std::string> key_column(std::string_view model) const override;
    std::string table_ref(std::string_view model) const override;
    std::optional<std::pair<std::string, std::string>> fulltext(std::string_view model) const override;
    std::string fulltext_key_column(std::string_view model) const override;
    std::optional<std::string> geo_table(
        std::string_view model, std::string_view lat, std::string_view lon) const override;
    bool has_fold() const override { return fold; }

private:
    const CatalogEntry* entry(std::string_view model) const;
};

}
