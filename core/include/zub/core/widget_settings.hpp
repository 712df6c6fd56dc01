#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Settings a node's widget takes outside its props: the pointer cursor and the options of a text
// entry (which a backend may only honour by building another widget).
namespace zub::core {

// Default shows the parent's cursor; a named cursor is one of the 24 names below; a custom one is
// any other cursor name.
struct Cursor {
    enum class Kind : uint8_t { Default = 0, Named = 1, Custom = 2 };
    Kind kind { Kind::Default };
    uint8_t named { 0 }; // 0 .. 23
    std::string custom {};

    static Cursor from_name(std::string_view name);
    // The cursor name the toolkit sets; none for Default.
    std::optional<std::string> name() const;
};

// "pointer", "text", … "row-resize", in their order; none past the end.
std::optional<std::string_view> named_cursor(uint8_t index);

struct TextEntryOptions {
    bool has_max_length { false };
    uint32_t max_length { 0 };
    bool secure { false };
    bool read_only { false };
    uint8_t content_kind { 0 };
};

}
