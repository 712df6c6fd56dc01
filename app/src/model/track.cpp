#include "model/track.hpp"

namespace vitrello {

using zub::model::Key;
using zub::model::RecordRef;
using zub::model::Store;

zub::model::FieldRef<Track, std::string> track_title(const Store<Track>& store, Key key)
{
    return RecordRef<Track>::of(store, key).field("title", zub::model::member_field<&Track::title>());
}

zub::model::FieldRef<Track, bool> track_starred(const Store<Track>& store, Key key)
{
    return RecordRef<Track>::of(store, key).field("starred", zub::model::member_field<&Track::starred>());
}

void toggle_starred(const Store<Track>& store, Key key)
{
    auto starred = track_starred(store, key);
    store.set_field(starred, !store.read_field(starred));
}

namespace {

    constexpr std::string_view MOODS[] = { "Blue", "Golden", "Quiet", "Electric", "Midnight", "Silver",
        "Wild", "Lonely", "Burning", "Velvet", "Crystal", "Distant" };
    constexpr std::string_view THINGS[] = { "River", "Moon", "Highway", "Garden", "Echo", "Harbor", "Summer",
        "Signal", "Desert", "Rain", "Mirror", "Station" };

    uint64_t split_mix(uint64_t& state)
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

}

std::vector<Track> generate_tracks(std::string_view seed, uint32_t count)
{
    uint64_t base = 0xCBF29CE484222325ull;
    for (char c : seed)
        base = (base ^ uint8_t(c)) * 0x100000001B3ull;
    std::vector<Track> tracks;
    tracks.reserve(count);
    for (uint32_t id = 1; id <= count; ++id) {
        uint64_t state = base ^ (uint64_t(id) * 0xD1B54A32D192ED03ull);
        uint64_t a = split_mix(state);
        uint64_t b = split_mix(state);
        uint64_t c = split_mix(state);
        Track track;
        track.id = id;
        track.title = std::string(MOODS[a % std::size(MOODS)]) + " "
            + std::string(THINGS[(a >> 8) % std::size(THINGS)]) + " " + std::to_string(id);
        track.plays = int64_t((a >> 16) % 1000000);
        track.starred = (a >> 40) % 10 == 0;
        // Whole ten-thousandths of a degree: latitudes −60..70, longitudes −180..180.
        track.lat = -60.0 + double(b % 1300001) / 10000.0;
        track.lon = -180.0 + double(c % 3600000) / 10000.0;
        tracks.push_back(std::move(track));
    }
    return tracks;
}

void seed_tracks(const Store<Track>& store, std::string_view seed)
{
    store.replace_all("seed", [&] { return generate_tracks(seed, SEEDED_TRACKS); });
}

}

namespace zub::model {

std::vector<SqlValue> RecordTraits<vitrello::Track>::column_values(const vitrello::Track& track)
{
    return { SqlValue::integer(track.id), SqlValue::text(track.title), SqlValue::integer(track.plays),
        SqlValue::integer(track.starred ? 1 : 0), SqlValue::real(track.lat), SqlValue::real(track.lon) };
}

bool RecordTraits<vitrello::Track>::set_field_by_name(
    vitrello::Track& track, StaticText name, const SharedValue& value)
{
    if (name == "title")
        return assign_exact(track.title, value);
    if (name == "plays")
        return assign_exact(track.plays, value);
    if (name == "lat")
        return assign_exact(track.lat, value);
    if (name == "lon")
        return assign_exact(track.lon, value);
    if (name == "id")
        return assign_exact(track.id, value);
    if (name == "starred")
        return assign_exact(track.starred, value);
    return false;
}

}
