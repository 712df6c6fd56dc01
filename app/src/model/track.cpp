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
