#include <array>

#include <zub/core/widget_settings.hpp>

namespace zub::core {

namespace {
    constexpr std::array<std::string_view, 24> NAMES { "pointer", "text", "vertical-text", "crosshair", "move",
        "grab", "grabbing", "not-allowed", "wait", "progress", "help", "context-menu", "copy", "alias", "cell",
        "zoom-in", "zoom-out", "none", "ns-resize", "ew-resize", "nesw-resize", "nwse-resize", "col-resize",
        "row-resize" };
}

std::optional<std::string_view> named_cursor(uint8_t index)
{
    if (index >= NAMES.size())
        return std::nullopt;
    return NAMES[index];
}

Cursor Cursor::from_name(std::string_view name)
{
    if (name.empty() || name == "default")
        return Cursor {};
    for (size_t i = 0; i < NAMES.size(); ++i)
        if (NAMES[i] == name)
            return Cursor { Kind::Named, uint8_t(i), {} };
    return Cursor { Kind::Custom, 0, std::string(name) };
}

std::optional<std::string> Cursor::name() const
{
    switch (kind) {
    case Kind::Named:
        if (auto n = named_cursor(named))
            return std::string(*n);
        return std::nullopt;
    case Kind::Custom:
        return custom;
    default:
        return std::nullopt;
    }
}

}
