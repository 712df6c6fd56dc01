#pragma once

// A record type with a pooled column, for the tests of pooled values: a note whose body is read
// from the file only on demand (none until then).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <zub/model/record.hpp>
#include <zub/model/store.hpp>
#include <zub/persistence/container.hpp>

namespace zub::persistence::testing {

struct Note {
    uint32_t id { 0 };
    std::string title;
    std::optional<std::string> body;
    friend bool operator==(const Note&, const Note&) = default;
};

}

template <> struct zub::model::RecordTraits<zub::persistence::testing::Note> {
    using Note = zub::persistence::testing::Note;
    using Id = uint32_t;
    static Id id(const Note& note) { return note.id; }
    static constexpr std::array<StaticText, 3> columns { "id", "title", "body" };
    static std::vector<SqlValue> column_values(const Note& note)
    {
        return { SqlValue::integer(note.id), SqlValue::text(note.title),
            note.body ? SqlValue::text(*note.body) : SqlValue::null() };
    }
    static bool set_field_by_name(Note& note, StaticText name, const SharedValue& value)
    {
        if (name == "title")
            return assign_exact(note.title, value);
        if (name == "body")
            return assign_exact(note.body, value);
        return false;
    }
};

template <> struct zub::persistence::PersistedModel<zub::persistence::testing::Note> {
    static const ModelDeclaration& declaration()
    {
        static const ModelDeclaration notes = [] {
            ModelDeclaration d { "notes", { "id" },
                {
                    { "id", "id", SqlType::Integer, true, false },
                    { "title", "title", SqlType::Text, true, false },
                    { "body", "body", SqlType::Text, false, false, true },
                },
                {}, std::nullopt, {}, {}, { SqlValue::integer(0), SqlValue::text(""), SqlValue::null() }, 0 };
            d.fingerprint_seed = derive_fingerprint_seed(d);
            return d;
        }();
        return notes;
    }
    static testing::Note decode_row(const Row& row)
    {
        testing::Note note;
        note.id = decode_u32(row.get(0)).value_or(0);
        note.title = decode_text(row.get(1)).value_or("");
        if (!row.get(2).is_null())
            note.body = decode_text(row.get(2)).value_or("");
        return note;
    }
};
