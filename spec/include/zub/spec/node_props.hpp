#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <zub/core/tree/container_props.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/spec/color.hpp>
#include <zub/spec/drawing.hpp>
#include <zub/spec/styled_text.hpp>

// The creation records of the built-in leaf and container kinds: what a piece hands to the tree
// when it creates a "zub.label", "zub.button" or "zub.container" node. The backend recognises each
// by its type; the tree keeps the text that automation reads back.
namespace zub::spec {

struct LabelProps {
    std::string text;
    uint8_t alignment { 0 }; // 0 start, 1 center, 2 end, 3 justify
    bool dimmed { false };
    bool selectable { false };
    // Styled spans over `text`; none shows the text with the label's own style.
    std::vector<TextRun> runs {};
    // The text style: font, scale, weight, italic, monospace and the numeral and caps features.
    TextAttributes font {};
    std::optional<Color> color {};
    uint32_t max_lines { 0 }; // 0 = no limit
    uint8_t truncation { 0 }; // 0 end, 1 start, 2 middle, 3 never
    double letter_spacing { 0.0 }; // multiples of the font size
    double line_height { 0.0 }; // multiples of the font size; 0 = natural
    // The whole label links to this target; its runs carry the same link, so a backend that shows
    // runs needs nothing more.
    std::optional<std::string> link {};
    bool wrap { true }; // false keeps the text on one line

    static void seed_piece_state(const LabelProps& props, zub::core::PieceState& state)
    {
        state.text = props.text;
    }
};

// How a button is drawn: 0 and 1 plain, 2 suggested (prominent), 3 tinted with `tint`, 4 plain,
// 5 flat (borderless).
struct ButtonStyle {
    uint8_t role { 0 };
    Color tint {};
    friend bool operator==(const ButtonStyle&, const ButtonStyle&) = default;
};

// A button's icon: a built-in symbol (its id) or a named vector image.
using ButtonIcon = std::variant<uint8_t, std::string>;

struct ButtonProps {
    std::string title;
    bool enabled { true };
    bool selected { false };
    ButtonStyle style {};
    std::optional<ButtonIcon> icon {};
    bool icon_only { false };

    static void seed_piece_state(const ButtonProps& props, zub::core::PieceState& state)
    {
        state.text = props.title;
        state.enabled = props.enabled ? 1 : 0;
        state.flag = props.selected ? 1 : 0;
    }
};

struct ToggleProps {
    bool on { false };
    bool enabled { true };

    static void seed_piece_state(const ToggleProps& props, zub::core::PieceState& state)
    {
        state.flag = props.on ? 1 : 0;
        state.enabled = props.enabled ? 1 : 0;
    }
};

struct SliderProps {
    double value { 0.0 };
    double min { 0.0 };
    double max { 1.0 };
    std::optional<double> step {};
    bool enabled { true };

    static void seed_piece_state(const SliderProps& props, zub::core::PieceState& state)
    {
        state.number = props.value;
        state.enabled = props.enabled ? 1 : 0;
    }
};

struct TextFieldProps {
    std::string text;
    std::optional<std::string> placeholder {};
    bool enabled { true };

    static void seed_piece_state(const TextFieldProps& props, zub::core::PieceState& state)
    {
        state.text = props.text;
        state.enabled = props.enabled ? 1 : 0;
    }
};

// A canvas node's record: the drawing it is created with (empty; the canvas's redraw binding sends
// every later one).
struct CanvasProps {
    DrawList drawing;
};

struct DividerProps {
    uint8_t orientation { 0 }; // 0 horizontal, 1 vertical
};

struct ProgressProps {
    std::optional<double> value {}; // 0..1; none is indeterminate
    bool spinning { true };
    bool large { false };

    static void seed_piece_state(const ProgressProps& props, zub::core::PieceState& state)
    {
        state.flag = props.value ? 0 : 1;
        state.number = props.value.value_or(0.0);
    }
};

// The container record is the core's, which builds styled containers itself.
using ContainerProps = zub::core::ContainerProps;

// Where a scroll comes to rest: anywhere, on whole pages, or on steps of `distance` points.
struct ScrollSnap {
    enum class Kind : uint64_t { Free = 0, Paging = 1, Interval = 2 };
    Kind kind { Kind::Free };
    double distance { 0.0 };
    bool operator==(const ScrollSnap&) const = default;
};

struct ZoomRange {
    double min { 1.0 };
    double max { 1.0 };
    bool operator==(const ZoomRange&) const = default;
};

// The creation record of a "zub.scroll" node. The backend reads the axis, the indicator setting
// and the two report flags; the rest is for toolkits that can zoom, snap and bounce.
struct ScrollProps {
    std::optional<ZoomRange> zoom_range {};
    ScrollSnap snap {};
    uint8_t axis { 0 }; // 0 vertical, 1 horizontal
    bool hide_indicators { false };
    uint8_t option { 0 }; // passed to the native view unchanged
    bool report_offsets { false };
    bool report_phase { false };
    uint8_t bounce { 2 }; // 0 turns bouncing at the ends off
    bool dismiss_focus_on_drag { false };
    bool operator==(const ScrollProps&) const = default;
};

// The creation record of a "zub.text_area" node: a multi-line editor.
struct TextAreaProps {
    std::string text {};
    std::string placeholder {};
    uint32_t min_lines { 1 };
    uint32_t max_lines { 0 }; // 0 = no maximum; never below min_lines otherwise
    bool editable { true };
    bool selectable { true };
    bool spellcheck { false };
    bool submit_on_enter { false }; // Enter submits, Shift+Enter breaks the line

    static void seed_piece_state(const TextAreaProps& props, zub::core::PieceState& state)
    {
        state.text = props.text;
    }
};

// The creation record of a "zub.picker" node: one choice among text options, drawn as a drop-down
// menu (0), a row of linked buttons (1) or a column of radio buttons (any other style).
struct PickerProps {
    std::vector<std::string> options;
    uint64_t selected { 0 };
    bool enabled { true };
    uint8_t style { 0 };

    static void seed_piece_state(const PickerProps& props, zub::core::PieceState& state)
    {
        state.option_titles = props.options;
        state.selected_index = int64_t(props.selected);
        state.enabled = props.enabled ? 1 : 0;
        state.recompute_picker_text();
    }
};

// Where an image comes from: a file, a named image resource shipped with the program, an image
// handle of the core, encoded bytes, or a drawing whose pixels are rendered at a scale.
struct ImageSource {
    enum class Tag : uint8_t { File = 0, Resource = 1, Handle = 2, Bytes = 3, Drawing = 4 };
    Tag tag { Tag::Resource };
    std::string name; // File: the path; Resource: the image name
    uint64_t handle { 0 };
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    // Drawing: the list, its size in units and the pixels per unit it is rendered at.
    std::shared_ptr<const DrawList> drawing {};
    double width { 0 };
    double height { 0 };
    double scale { 1 };

    static ImageSource file(std::string path) { return { Tag::File, std::move(path), 0, nullptr }; }
    static ImageSource resource(std::string name) { return { Tag::Resource, std::move(name), 0, nullptr }; }
    static ImageSource image_handle(uint64_t id) { return { Tag::Handle, {}, id, nullptr }; }
    static ImageSource encoded(std::vector<uint8_t> data)
    {
        return { Tag::Bytes, {}, 0, std::make_shared<const std::vector<uint8_t>>(std::move(data)) };
    }
    static ImageSource from_drawing(DrawList list, double width, double height, double scale)
    {
        return { Tag::Drawing, {}, 0, nullptr, std::make_shared<const DrawList>(std::move(list)), width,
            height, scale };
    }
};

// How an image is drawn: a tint replaces its colours and keeps its shape (its alpha), the
// rendering mode picks smooth (0) or pixelated (1) scaling, and a size asks for that many points.
struct ImageAppearance {
    std::optional<Color> tint {};
    uint8_t rendering { 0 };
    std::optional<double> width {};
    std::optional<double> height {};
};

struct ImageProps {
    ImageSource source;
    ImageAppearance appearance {};
    uint8_t fit { 0 }; // 0 contain, 1 cover, 2 and 3 fill
    // A symbol drawn in one colour: without a tint of its own it takes the style's foreground.
    bool symbolic { false };
};

struct BackgroundShadow {
    Color color;
    double blur { 0.0 };
    double x { 0.0 };
    double y { 0.0 };
    friend bool operator==(const BackgroundShadow&, const BackgroundShadow&) = default;
};

struct BackgroundBorder {
    Color color;
    double width { 0.0 };
    friend bool operator==(const BackgroundBorder&, const BackgroundBorder&) = default;
};

// The props of a decoration container: what the backend paints behind the decorated piece.
struct DecorationProps {
    std::optional<BackgroundShadow> shadow;
    std::optional<BackgroundBorder> border;
    double corner_radius { 0.0 };
    std::optional<Paint> fill;
    uint8_t corner_mask { 15 }; // bit 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
    uint8_t native_style { 255 }; // 0 card surface, 1 window background, 255 the record's own fields
    bool clip { false };
    friend bool operator==(const DecorationProps&, const DecorationProps&) = default;
};

// The creation record of a "zub.cover" node made by the cover piece: its three option flags. The
// backend shows a cover with `sheet` as a sheet over the lower half of the window and lets Escape
// dismiss a cover shown over the whole window when either other flag is set. Without native
// sheets, a cover that asks for a sheet style (`first`) but is not drawn as one may fill the
// window through the full-window container, with `third` as that container's option.
struct CoverNodeProps {
    bool first { false };
    bool sheet { false };
    bool third { false };
    friend bool operator==(const CoverNodeProps&, const CoverNodeProps&) = default;
};

}
