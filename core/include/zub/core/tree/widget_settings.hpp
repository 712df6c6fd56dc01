#pragma once

#include <cstdint>

// Settings a node's widget takes outside its props: the options of a text entry (which a backend
// may only honour by building another widget).
namespace zub::core {

struct TextEntryOptions {
    bool has_max_length { false };
    uint32_t max_length { 0 };
    bool secure { false };
    bool read_only { false };
    uint8_t content_kind { 0 };
    friend bool operator==(const TextEntryOptions&, const TextEntryOptions&) = default;
};

}
