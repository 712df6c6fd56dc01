#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/geometry/color.hpp>
#include <zub/pieces/color_picker_parts.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>

// The colour picker over a colour signal: the platform's colour button and chooser
// ("zub.piece.colorpicker") where the backend has one, or a swatch the library draws that opens
// its own sheet (shade, hue, opacity, presets, Cancel and Done) over the window.
namespace zub::pieces {

using zub::core::Color;

// Automatic asks the backend; any value above Native is the composed form.
enum class ColorPickerStyle : uint8_t { Automatic = 0, Native = 1, Composed = 2 };

class ColorPicker final : public Piece {
public:
    explicit ColorPicker(zub::reactive::Signal<Color> value);
    // The sheet's swatches; without them, default_palette().
    ColorPicker&& palette(std::vector<Color> colours) &&;
    // The picker's element id; "color_picker" unless given.
    ColorPicker&& id(ElementKey key) &&;
    // Read once, at the build.
    ColorPicker&& label(TextSource text) &&;
    ColorPicker&& show_alpha(bool on) &&;
    ColorPicker&& style(ColorPickerStyle style) &&;

    // Twelve hues 30° apart at saturation 0.78 and value 0.92, then white, grey and black.
    static std::vector<Color> default_palette();

    NodeId build(NodeId parent) override;

private:
    NodeId build_native(NodeId parent, std::string label);
    NodeId build_composed(NodeId parent, std::string label);

    zub::reactive::Signal<Color> m_value;
    std::optional<std::vector<Color>> m_palette;
    ElementKey m_id;
    std::optional<TextSource> m_label;
    bool m_show_alpha { false };
    ColorPickerStyle m_style { ColorPickerStyle::Automatic };
    bool m_built { false };
};

// The composed picker's sheet: edits `value` live in hue, saturation, brightness and (with
// `show_alpha`) opacity, starting from the colour it has at the build; Cancel writes that colour
// back and Done keeps the edited one; both close the sheet by emptying `open`.
BoxedPiece color_picker_sheet(zub::reactive::Signal<Color> value, bool show_alpha, std::string label,
    std::vector<Color> palette, zub::reactive::Signal<std::optional<std::string>> open);

// The hue, saturation and value of a colour as the sheet starts from it; a NaN component is
// passed over.
colorpicker::Hsv sheet_hsv(const Color& colour);

}
