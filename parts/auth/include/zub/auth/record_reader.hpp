#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <zub/reactive/result.hpp>

// Reads a JSON text straight into a fixed record described by a RecordShape: one pass, no tree,
// unknown members skipped, repeated members refused, the array form accepted, nothing but white
// space after the value; failures carry the reader's message and position.
namespace zub::auth {

enum class MemberKind {
    String, // std::string, required
    OptionalString, // std::optional<std::string>; null is none
    StringList, // std::vector<std::string>; absent is empty
    RecordList, // a list of records of `element`; absent is empty
    Unsigned, // std::uint64_t from a JSON integer 0..2^64-1, required
    Boolean, // bool from true or false, required
};

struct RecordShape;

struct MemberShape {
    std::string_view key;
    MemberKind kind;
    const RecordShape* element { nullptr };
    // RecordList: appends a default record to the list and answers it.
    void* (*append)(void* list) { nullptr };
};

struct RecordShape {
    std::string_view expecting; // "struct Provider"
    std::string_view expecting_length; // "struct Provider with 9 elements"
    std::span<const MemberShape> members;
    // The member's storage inside a record of this shape.
    void* (*member)(void* record, size_t index);
};

// Fills `record` (of `shape`) from `body`, or answers the reader's message with its position.
Result<void, std::string> read_record(std::string_view body, const RecordShape& shape, void* record);

// Reads `body` as a JSON array of records of `element`, each appended to `list` by `append`; one
// bad element fails the whole list.
Result<void, std::string> read_record_list(
    std::string_view body, const RecordShape& element, void* (*append)(void* list), void* list);

}
