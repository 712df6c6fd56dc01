#include <zub/persistence/catalog.hpp>

#include <zub/persistence/sql_text.hpp>

namespace zub::persistence {

CatalogEntry CatalogEntry::build(std::string name, const std::optional<std::string>& schema,
    const std::string& table, const std::string& key_column, bool has_fulltext,
    std::optional<std::pair<std::string, std::string>> geo, std::string fulltext_key_column)
{
    CatalogEntry entry;
    entry.name = std::move(name);
    entry.table_ref = qualified_identifier(schema, table);
    entry.key_column = key_column;
    if (has_fulltext)
        entry.fulltext
            = std::make_pair(qualified_identifier(schema, table + "_fts"), quote_identifier(table + "_fts"));
    if (geo)
        entry.geo = Geo { geo->first, geo->second, qualified_identifier(schema, table + "_geo") };
    entry.fulltext_key_column = std::move(fulltext_key_column);
    return entry;
}

const CatalogEntry* ModelCatalog::entry(std::string_view model) const
{
    for (const CatalogEntry& e : entries)
        if (e.name == model)
            return &e;
    return nullptr;
}

std::optional<RelationInfo> ModelCatalog::relation(std::string_view model, std::string_view field) const
{
    using K = RelationInfo::Kind;
    for (const LinkRelation& link : links) {
        if (model == link.owner && field == link.field) {
            RelationInfo info;
            info.kind = K::Forward;
            info.related_key_column = link.target_key;
            info.related_column = link.target_column;
            info.outer_column = link.column;
            return info;
        }
        if (model == link.target && field == link.inverse) {
            RelationInfo info;
            info.kind = K::Reverse;
            info.related_column = link.column;
            info.outer_column = link.target_column;
            return info;
        }
    }
    for (const JoinRelation& join : joins) {
        bool forward = model == join.owner && field == join.field;
        bool backward = !forward && join.inverse && model == join.target && field == *join.inverse;
        if (!forward && !backward)
            continue;
        RelationInfo info;
        info.kind = K::Join;
        info.join_model = join.join_model;
        info.join_to_outer = forward ? join.join_owner_column : join.join_target_column;
        info.join_to_related = forward ? join.join_target_column : join.join_owner_column;
        info.outer_key_column = forward ? join.owner_key : join.target_key;
        info.related_key_column = forward ? join.target_key : join.owner_key;
        return info;
    }
    for (const ChildRelation& child : children) {
        if (model != child.parent || field != child.field)
            continue;
        const CatalogEntry* child_entry = entry(child.child);
        if (!child_entry)
            return std::nullopt;
        RelationInfo info;
        info.kind = K::Child;
        info.outer_column = child.parent_column;
        info.related_column = child.child_column;
        info.related_key_column = child_entry->key_column;
        return info;
    }
    return std::nullopt;
}

std::optional<std::string> ModelCatalog::key_column(std::string_view model) const
{
    if (const CatalogEntry* e = entry(model))
        return e->key_column;
    return std::nullopt;
}

std::string ModelCatalog::table_ref(std::string_view model) const
{
    if (const CatalogEntry* e = entry(model))
        return e->table_ref;
    return quote_identifier(model);
}

std::optional<std::pair<std::string, std::string>> ModelCatalog::fulltext(std::string_view model) const
{
    if (const CatalogEntry* e = entry(model))
        return e->fulltext;
    return std::nullopt;
}

std::string ModelCatalog::fulltext_key_column(std::string_view model) const
{
    if (const CatalogEntry* e = entry(model))
        return e->fulltext_key_column;
    return "rowid";
}

std::optional<std::string> ModelCatalog::geo_table(
    std::string_view model, std::string_view lat, std::string_view lon) const
{
    const CatalogEntry* e = entry(model);
    if (!e || !e->geo || e->geo->lat != lat || e->geo->lon != lon)
        return std::nullopt;
    return e->geo->table_ref;
}

}
