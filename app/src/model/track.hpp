#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <zub/model/record.hpp>
#include <zub/model/sql_value.hpp>
#include <zub/model/store.hpp>

namespace vitrello {

// A track of the query page's "tracks" collection.
struct Track {
    uint32_t id { 0 };
    std::string title;
    int64_t plays { 0 };
    bool starred { false };
    double lat { 0.0 };
    double lon { 0.0 };
    friend bool operator==(const Track&, const Track&) = default;
};

zub::model::FieldRef<Track, std::string> track_title(
    const zub::model::Store<Track>& store, zub::model::Key key);
zub::model::FieldRef<Track, bool> track_starred(const zub::model::Store<Track>& store, zub::model::Key key);

// The star toggle: reads the flag untracked and writes its negation (nothing for an absent track).
void toggle_starred(const zub::model::Store<Track>& store, zub::model::Key key);

// How many tracks the query page's database is seeded with.
inline constexpr uint32_t SEEDED_TRACKS = 10000;
// Tracks numbered 1 to `count`, each derived from the seed text and its number alone.
std::vector<Track> generate_tracks(std::string_view seed, uint32_t count);
// Replaces the store's records with the SEEDED_TRACKS tracks of the seed text, as one change of the
// whole store.
void seed_tracks(const zub::model::Store<Track>& store, std::string_view seed);

}

template <> struct zub::model::RecordTraits<vitrello::Track> {
    using Id = uint32_t;
    static Id id(const vitrello::Track& track) { return track.id; }
    static constexpr std::array<StaticText, 6> columns { "id", "title", "plays", "starred", "lat", "lon" };
    static std::vector<SqlValue> column_values(const vitrello::Track& track);
    static bool set_field_by_name(vitrello::Track& track, StaticText name, const SharedValue& value);
};
