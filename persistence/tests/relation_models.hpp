#pragma once

// Record types for the relation tests: artists own albums through the albums' "artist_id" column
// (ordered by "rank"), and credits join artists and albums (one record per pair, with a position).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <zub/model/record.hpp>
#include <zub/model/store.hpp>
#include <zub/persistence/container.hpp>
#include <zub/persistence/relations.hpp>

namespace zub::persistence::testing {

struct Artist {
    uint32_t id { 0 };
    std::string name;
    friend bool operator==(const Artist&, const Artist&) = default;
};

struct Album {
    uint32_t id { 0 };
    std::string title;
    std::optional<uint32_t> artist_id;
    std::optional<double> rank;
    friend bool operator==(const Album&, const Album&) = default;
};

// A link record of the credits join; its key is the composite key (artist, album).
struct Credit {
    uint32_t artist { 0 };
    uint32_t album { 0 };
    double position { 0.0 };
};

}

template <> struct zub::model::RecordTraits<zub::persistence::testing::Artist> {
    using Artist = zub::persistence::testing::Artist;
    using Id = uint32_t;
    static Id id(const Artist& artist) { return artist.id; }
    static constexpr std::array<StaticText, 2> columns { "id", "name" };
    static std::vector<SqlValue> column_values(const Artist& artist)
    {
        return { SqlValue::integer(artist.id), SqlValue::text(artist.name) };
    }
    static bool set_field_by_name(Artist& artist, StaticText name, const SharedValue& value)
    {
        return name == "name" && assign_exact(artist.name, value);
    }
};

template <> struct zub::model::RecordTraits<zub::persistence::testing::Album> {
    using Album = zub::persistence::testing::Album;
    using Id = uint32_t;
    static Id id(const Album& album) { return album.id; }
    static constexpr std::array<StaticText, 4> columns { "id", "title", "artist_id", "rank" };
    static std::vector<SqlValue> column_values(const Album& album)
    {
        return { SqlValue::integer(album.id), SqlValue::text(album.title),
            album.artist_id ? SqlValue::integer(*album.artist_id) : SqlValue::null(),
            album.rank ? SqlValue::real(*album.rank) : SqlValue::null() };
    }
    static bool set_field_by_name(Album& album, StaticText name, const SharedValue& value)
    {
        if (name == "title")
            return assign_exact(album.title, value);
        if (name == "artist_id")
            return assign_exact(album.artist_id, value);
        if (name == "rank")
            return assign_exact(album.rank, value);
        return false;
    }
};

template <> struct zub::model::RecordTraits<zub::persistence::testing::Credit> {
    using Credit = zub::persistence::testing::Credit;
    using Id = uint64_t;
    static Id id(const Credit& credit)
    {
        return zub::persistence::WiredJoin::link_key(Key(credit.artist), Key(credit.album)).word();
    }
    static constexpr std::array<StaticText, 3> columns { "artist_id", "album_id", "position" };
    static std::vector<SqlValue> column_values(const Credit& credit)
    {
        return { SqlValue::integer(credit.artist), SqlValue::integer(credit.album),
            SqlValue::real(credit.position) };
    }
    static bool set_field_by_name(Credit& credit, StaticText name, const SharedValue& value)
    {
        return name == "position" && assign_exact(credit.position, value);
    }
};

template <> struct zub::persistence::PersistedModel<zub::persistence::testing::Artist> {
    static const ModelDeclaration& declaration()
    {
        static const ModelDeclaration artists = [] {
            ModelDeclaration d { "artists", { "id" },
                {
                    { "id", "id", SqlType::Integer, true, false },
                    { "name", "name", SqlType::Text, true, false },
                },
                {}, std::nullopt, {}, {}, { SqlValue::integer(0), SqlValue::text("") }, 0 };
            d.fingerprint_seed = derive_fingerprint_seed(d);
            return d;
        }();
        return artists;
    }
    static testing::Artist decode_row(const Row& row)
    {
        return testing::Artist { decode_u32(row.get(0)).value_or(0), decode_text(row.get(1)).value_or("") };
    }
};

template <> struct zub::persistence::PersistedModel<zub::persistence::testing::Album> {
    static const ModelDeclaration& declaration()
    {
        static const ModelDeclaration albums = [] {
            ModelDeclaration d { "albums", { "id" },
                {
                    { "id", "id", SqlType::Integer, true, false },
                    { "title", "title", SqlType::Text, true, false },
                    { "artist_id", "artist_id", SqlType::Integer, false, false },
                    { "rank", "rank", SqlType::Real, false, false },
                },
                {}, std::nullopt, {}, {},
                { SqlValue::integer(0), SqlValue::text(""), SqlValue::null(), SqlValue::null() }, 0 };
            d.fingerprint_seed = derive_fingerprint_seed(d);
            return d;
        }();
        return albums;
    }
    static testing::Album decode_row(const Row& row)
    {
        testing::Album album;
        album.id = decode_u32(row.get(0)).value_or(0);
        album.title = decode_text(row.get(1)).value_or("");
        if (!row.get(2).is_null())
            album.artist_id = decode_u32(row.get(2)).value_or(0);
        if (!row.get(3).is_null())
            album.rank = decode_f64(row.get(3)).value_or(0.0);
        return album;
    }
};
