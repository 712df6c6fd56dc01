#pragma once

// The application's persisted collections: the model page's "tasks" and the query page's "tracks".

#include "model/task.hpp"
#include "model/track.hpp"
#include <zub/persistence/container.hpp>
#include <zub/persistence/values.hpp>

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
    static vitrello::Task decode_row(const Row& row)
    {
        vitrello::Task task;
        task.id = decode_u32(row.get(0)).value_or(0);
        task.title = decode_text(row.get(1)).value_or("");
        task.done = decode_bool(row.get(2)).value_or(false);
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
    static vitrello::Track decode_row(const Row& row)
    {
        vitrello::Track track;
        track.id = decode_u32(row.get(0)).value_or(0);
        track.title = decode_text(row.get(1)).value_or("");
        track.plays = decode_i64(row.get(2)).value_or(0);
        track.starred = decode_bool(row.get(3)).value_or(false);
        track.lat = decode_f64(row.get(4)).value_or(0.0);
        track.lon = decode_f64(row.get(5)).value_or(0.0);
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
