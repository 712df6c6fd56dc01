#include <array>

#include <zub/core/input/cursor.hpp>

namespace zub::core {

namespace {
    constexpr std::array<std::string_view, CURSOR_SHAPE_COUNT> SHAPE_NAMES {
        "default",
        "pointer",
        "text",
        "vertical-text",
        "crosshair",
        "move",
        "grab",
        "grabbing",
        "not-allowed",
        "wait",
        "progress",
        "help",
        "context-menu",
        "copy",
        "alias",
        "cell",
        "zoom-in",
        "zoom-out",
        "none",
        "ns-resize",
        "ew-resize",
        "nesw-resize",
        "nwse-resize",
        "col-resize",
        "row-resize",
    };
}

std::string_view cursor_shape_name(CursorShape shape)
{
    size_t index = size_t(shape);
    return index < SHAPE_NAMES.size() ? SHAPE_NAMES[index] : SHAPE_NAMES[0];
}

std::string_view Cursor::name() const
{
    if (const std::string* custom = std::get_if<std::string>(&value))
        return *custom;
    return cursor_shape_name(std::get<CursorShape>(value));
}

bool Cursor::is_default() const
{
    const CursorShape* shape = std::get_if<CursorShape>(&value);
    return shape && *shape == CursorShape::Default;
}

}
