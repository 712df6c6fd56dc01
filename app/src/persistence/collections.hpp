#pragma once

// The application's persisted collections: the model page's "tasks" and the query page's "tracks".

#include "model/task.hpp"
#include "model/track.hpp"
#include <zub/persistence/container.hpp>
#include <zub/persistence/values.hpp>

namespace vitrello::detail {

// Reads column `index` of a row into `field` with `decode`: a NULL column leaves the field as it
// is; a value `decode` refuses is the error.
template <class T, class Decode>
std::optional<zub::persistence::Error> read_column(
    const zub::persistence::Row& row, size_t index, T& field, Decode decode)
{
    const zub::persistence::SqlValue& value = row.at(index);
    if (value.is_null())
        return std::nullopt;
    zub::persistence::DbResult<T> decoded = decode(value);
    if (!decoded)
        return std::move(decoded).error();
    field = std::move(decoded).value();
    return std::nullopt;
}

}

template <> struct zub::persistence::PersistedModel<vitrello::Task> {
    static const ModelDeclaration& declaration()
    {
        static const ModelDeclaration tasks {
            "tasks",
            { "id" },
            {
                { "id", "id", SqlType::Integer, true, false },
                { "title", "title", SqlType::Text, true, false },
                { "done", "done", SqlType::Integer, true, false },
            },
            {},
            std::nullopt,
            {},
            {},
            { SqlValue::integer(0), SqlValue::text(""), SqlValue::integer(0) },
            0xE6AC10ED018868F4ull,
        };
        return tasks;
    }
    // Columns id, title, done; NULL leaves the field's default; the first value of another kind
    // ends the read with its conversion error.
    static DbResult<vitrello::Task> decode_row(const Row& row)
    {
        using vitrello::detail::read_column;
        vitrello::Task task;
        std::optional<Error> error = read_column(row, 0, task.id, decode_u32);
        if (!error)
            error = read_column(row, 1, task.title, decode_text);
        if (!error)
            error = read_column(row, 2, task.done, decode_bool);
        if (error)
            return zub::Err { std::move(*error) };
        return task;
    }
};

template <> struct zub::persistence::PersistedModel<vitrello::Track> {
    static const ModelDeclaration& declaration()
    {
        static const ModelDeclaration tracks {
            "tracks",
            { "id" },
            {
                { "id", "id", SqlType::Integer, true, false },
                { "title", "title", SqlType::Text, true, false },
                { "plays", "plays", SqlType::Integer, true, false },
                { "starred", "starred", SqlType::Integer, true, false },
                { "lat", "lat", SqlType::Real, true, false },
                { "lon", "lon", SqlType::Real, true, false },
            },
            { "title" },
            SpatialColumns { "lat", "lon" },
            {},
            {},
            { SqlValue::integer(0), SqlValue::text(""), SqlValue::integer(0), SqlValue::integer(0),
                SqlValue::real(0.0), SqlValue::real(0.0) },
            0x61A67E3E865D5D71ull,
        };
        return tracks;
    }
    // Columns id, title, plays, starred, lat, lon; NULL leaves the field's default; the first
    // value of another kind ends the read with its conversion error ("expected REAL, found …").
    static DbResult<vitrello::Track> decode_row(const Row& row)
    {
        using vitrello::detail::read_column;
        vitrello::Track track;
        std::optional<Error> error = read_column(row, 0, track.id, decode_u32);
        if (!error)
            error = read_column(row, 1, track.title, decode_text);
        if (!error)
            error = read_column(row, 2, track.plays, decode_i64);
        if (!error)
            error = read_column(row, 3, track.starred, decode_bool);
        if (!error)
            error = read_column(row, 4, track.lat, decode_f64);
        if (!error)
            error = read_column(row, 5, track.lon, decode_f64);
        if (error)
            return zub::Err { std::move(*error) };
        return track;
    }
};

namespace vitrello {

// The query page's star toggle, the edit inside its transaction: inside a batch the track is
// fetched (loaded when the store lacks it), its flag negated through the store and the edit
// committed. An absent track changes nothing; a failed fetch writes nothing.
inline zub::persistence::DbResult<void> starred_toggle_edit(
    zub::persistence::ModelContainer& container, uint32_t id)
{
    using zub::persistence::DbResult;
    return zub::reactive::batch([&]() -> DbResult<void> {
        auto track = container.fetch<Track>(id);
        if (!track)
            return zub::Err { track.error() };
        if (*track)
            toggle_starred(container.store<Track>(), (*track)->key);
        if (auto written = container.commit(); !written)
            return zub::Err { written.error() };
        return {};
    });
}

// The star toggle as one admitted transaction.
inline zub::persistence::DbResult<void> admit_starred_toggle(
    zub::persistence::ModelContainer& container, uint32_t id, uint8_t flag = 0)
{
    return container.admit_transaction(
        flag, [id](zub::persistence::ModelContainer& c) { return starred_toggle_edit(c, id); });
}

}
