#pragma once

#include <cstdint>
#include <string_view>

#include <zub/model/change.hpp>
#include <zub/model/key.hpp>

namespace zub::model {

// What a store needs to know of its record type, given by a specialisation per type:
//
//   using Id = <unsigned integer type>;
//   static Id id(const R&);                     the record's identity; its key is the integer key of it
//
// and, for the operations that use them:
//
//   static constexpr std::array<StaticText, N> columns;          declared column names, in order
//   static std::vector<SqlValue> column_values(const R&);        the row, in column order
//   static bool set_field_by_name(R&, StaticText name, const SharedValue& value);
//                                    writes the named field when the value has exactly its type
//   static std::optional<std::string> append_json(std::string& out, const R&);
//                                    appends one record as a compact JSON object, or answers the
//                                    serialiser's error (`out` is then unspecified)
template <class R> struct RecordTraits;

template <class R> Key record_key(const R& record) { return Key(uint64_t(RecordTraits<R>::id(record))); }

// The 64-bit key of a field name in model paths. The multiplier is 0x1000000001B3, not the usual
// 64-bit FNV prime 0x100000001B3: field keys written as constants anywhere must come from this same
// function, or a field's readers would not be woken by writes to it.
constexpr uint64_t field_key(std::string_view name)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (char c : name)
        h = (h ^ uint8_t(c)) * 0x1000000001B3ull;
    return h;
}

// The write of a set-by-name operation: stores the value when it is exactly a T.
template <class T> bool assign_exact(T& field, const SharedValue& value)
{
    const T* given = value.get<T>();
    if (!given)
        return false;
    field = *given;
    return true;
}

// Reaches one field of a record for reading and for writing.
template <class R, class T> struct FieldAccess {
    const T& (*read)(const R&);
    T& (*write)(R&);
};

namespace detail {
    template <auto Member> struct MemberAccess;
    template <class R, class T, T R::*Member> struct MemberAccess<Member> {
        using Record = R;
        using Value = T;
        static const T& read(const R& record) { return record.*Member; }
        static T& write(R& record) { return record.*Member; }
    };
}

// The accessors of a data member: member_field<&Task::title>().
template <auto Member> constexpr auto member_field()
{
    using Access = detail::MemberAccess<Member>;
    return FieldAccess<typename Access::Record, typename Access::Value> { &Access::read, &Access::write };
}

}
