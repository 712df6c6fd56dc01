#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

// Pointer cursors: a named shape, or a custom cursor name looked up in the cursor theme.
namespace zub::core {

// In this order; `Default` shows the enclosing widget's cursor.
enum class CursorShape : uint8_t {
    Default,
    Pointer,
    Text,
    VerticalText,
    Crosshair,
    Move,
    Grab,
    Grabbing,
    NotAllowed,
    Wait,
    Progress,
    Help,
    ContextMenu,
    Copy,
    Alias,
    Cell,
    ZoomIn,
    ZoomOut,
    None,
    NsResize,
    EwResize,
    NeswResize,
    NwseResize,
    ColResize,
    RowResize,
};
inline constexpr uint8_t CURSOR_SHAPE_COUNT = 25;

// The native cursor name of the shape ("default", "pointer", …, "row-resize").
std::string_view cursor_shape_name(CursorShape shape);

struct Cursor {
    std::variant<CursorShape, std::string> value { CursorShape::Default };

    static Cursor named(CursorShape shape) { return { shape }; }
    static Cursor custom(std::string name) { return { std::move(name) }; }
    // The name the cursor theme knows it by.
    std::string_view name() const;
    bool is_default() const;
    // Same variant, and for a custom cursor the same name.
    friend bool operator==(const Cursor&, const Cursor&) = default;
};

}
