#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <zub/core/tree/props.hpp>
#include <zub/spec/color.hpp>
#include <zub/spec/drawing.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/styled_text.hpp>

// The update records that property bindings send through update_node. The tree recognises each
// by its type and keeps on the node what automation reads back.
namespace zub::spec {

// Letter spacing, line height, line limit and truncation of a label, sent together.
struct LineSettings {
    int32_t line_limit { 0 }; // 0 = unlimited
    uint8_t truncation { 0 };
    double tracking { 0.0 }; // ems; 0 or non-finite = none
    double line_height { 0.0 }; // multiple of the font size; 0 or non-finite = natural
    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Updates of "zub.label" nodes. Every variant but Color asks for a new layout.
struct LabelUpdate {
    using Value = std::variant<Color, std::string, TextAttributes, StyledText, LineSettings>;
    Value value;

    static LabelUpdate color(Color c) { return { std::move(c) }; }
    static LabelUpdate text(std::string t) { return { std::move(t) }; }
    // The label's base attributes (font, scale, style fields).
    static LabelUpdate font(TextAttributes a) { return { std::move(a) }; }
    static LabelUpdate styled_text(StyledText t) { return { std::move(t) }; }
    static LabelUpdate line_settings(LineSettings s) { return { s }; }

    static void note_piece_state(const LabelUpdate& update, zub::core::PieceState& state)
    {
        if (const std::string* text = std::get_if<std::string>(&update.value))
            state.text = *text;
        else if (const auto* styled = std::get_if<StyledText>(&update.value))
            state.text = styled->text;
    }
};

// Updates of "zub.button" nodes.
struct ButtonUpdate {
    enum class Tag : uint8_t { Tint = 0, Title = 1, TitleWithSymbol = 2, Enabled = 3, Checked = 4 };
    Tag tag { Tag::Title };
    Color tint;
    std::string title;
    bool flag { false };
    // TitleWithSymbol: the symbol shown with (or, with `flag` set, instead of) the title.
    std::optional<ButtonIcon> icon {};

    static ButtonUpdate with_tint(Color c) { return { Tag::Tint, std::move(c), {}, false, std::nullopt }; }
    static ButtonUpdate with_title(std::string t)
    {
        return { Tag::Title, {}, std::move(t), false, std::nullopt };
    }
    static ButtonUpdate with_title_and_icon(std::string t, std::optional<ButtonIcon> icon, bool icon_only)
    {
        return { Tag::TitleWithSymbol, {}, std::move(t), icon_only, std::move(icon) };
    }
    static ButtonUpdate enabled(bool on) { return { Tag::Enabled, {}, {}, on, std::nullopt }; }
    static ButtonUpdate checked(bool on) { return { Tag::Checked, {}, {}, on, std::nullopt }; }

    static void note_piece_state(const ButtonUpdate& update, zub::core::PieceState& state)
    {
        switch (update.tag) {
        case Tag::Title:
        case Tag::TitleWithSymbol:
            state.text = update.title;
            break;
        case Tag::Enabled:
            state.enabled = update.flag;
            break;
        case Tag::Checked:
            state.flag = update.flag;
            break;
        case Tag::Tint:
            break;
        }
    }
    static bool is_enabling_update(const ButtonUpdate& update)
    {
        return update.tag == Tag::Enabled && update.flag;
    }
};

// Updates of "zub.toggle" nodes.
struct ToggleUpdate {
    enum class Tag : uint8_t { Enabled = 0, On = 1 };
    Tag tag { Tag::On };
    bool flag { false };

    static ToggleUpdate enabled(bool on) { return { Tag::Enabled, on }; }
    static ToggleUpdate with_on(bool on) { return { Tag::On, on }; }
    static void note_piece_state(const ToggleUpdate& update, zub::core::PieceState& state)
    {
        (update.tag == Tag::On ? state.flag : state.enabled) = update.flag ? 1 : 0;
    }
    static bool is_enabling_update(const ToggleUpdate& update)
    {
        return update.tag == Tag::Enabled && update.flag;
    }
};

// Updates of "zub.slider" nodes.
struct SliderUpdate {
    enum class Tag : uint8_t { Enabled = 0, Value = 1 };
    Tag tag { Tag::Value };
    bool flag { false };
    double value { 0.0 };

    static SliderUpdate enabled(bool on) { return { Tag::Enabled, on, 0.0 }; }
    static SliderUpdate with_value(double v) { return { Tag::Value, false, v }; }
    static void note_piece_state(const SliderUpdate& update, zub::core::PieceState& state)
    {
        if (update.tag == Tag::Value)
            state.number = update.value;
        else
            state.enabled = update.flag ? 1 : 0;
    }
    static bool is_enabling_update(const SliderUpdate& update)
    {
        return update.tag == Tag::Enabled && update.flag;
    }
};

// Updates of "zub.text_field" nodes. `echo` marks a text that the field itself reported and that
// comes back through its binding: the field already shows it.
struct TextFieldUpdate {
    enum class Tag : uint8_t { Text = 0, Placeholder = 1, Enabled = 2, Selection = 3 };
    Tag tag { Tag::Text };
    std::string text {};
    bool echo { false };
    std::optional<std::string> placeholder {};
    bool flag { false };
    uint64_t start { 0 };
    uint64_t end { 0 };

    static TextFieldUpdate with_text(std::string t, bool echo = false)
    {
        TextFieldUpdate u;
        u.text = std::move(t);
        u.echo = echo;
        return u;
    }
    static TextFieldUpdate with_placeholder(std::optional<std::string> p)
    {
        TextFieldUpdate u;
        u.tag = Tag::Placeholder;
        u.placeholder = std::move(p);
        return u;
    }
    static TextFieldUpdate enabled(bool on)
    {
        TextFieldUpdate u;
        u.tag = Tag::Enabled;
        u.flag = on;
        return u;
    }
    static TextFieldUpdate selection(uint64_t start, uint64_t end)
    {
        TextFieldUpdate u;
        u.tag = Tag::Selection;
        u.start = start;
        u.end = end;
        return u;
    }
    static void note_piece_state(const TextFieldUpdate& update, zub::core::PieceState& state)
    {
        if (update.tag == Tag::Text)
            state.text = update.text;
        else if (update.tag == Tag::Enabled)
            state.enabled = update.flag ? 1 : 0;
    }
    static bool is_enabling_update(const TextFieldUpdate& update)
    {
        return update.tag == Tag::Enabled && update.flag;
    }
};

// Updates of "zub.progress" nodes; none asks for a new layout.
struct ProgressUpdate {
    enum class Tag : uint8_t { Indeterminate = 0, Fraction = 1, Spinning = 2 };
    Tag tag { Tag::Fraction };
    double fraction { 0.0 }; // Fraction: already clamped to [0, 1] (NaN stays NaN)
    bool spinning { false };

    static ProgressUpdate with_fraction(double f) { return { Tag::Fraction, f, false }; }
    static ProgressUpdate with_spinning(bool on) { return { Tag::Spinning, 0.0, on }; }

    static void note_piece_state(const ProgressUpdate& update, zub::core::PieceState& state)
    {
        if (update.tag == Tag::Indeterminate) {
            state.flag = 1;
            state.number = 0.0;
        } else if (update.tag == Tag::Fraction) {
            state.flag = 0;
            state.number = update.fraction;
        }
    }
};

// Updates of "zub.text_area" nodes.
struct TextAreaUpdate {
    enum class Tag : uint8_t { SetText = 0, SetEditable = 1, SetSelectable = 2, SetSpellCheck = 3 };
    Tag tag { Tag::SetText };
    std::string text {};
    bool flag { false };

    static TextAreaUpdate set_text(std::string t) { return { Tag::SetText, std::move(t), false }; }
    static TextAreaUpdate set_editable(bool on) { return { Tag::SetEditable, {}, on }; }
    static TextAreaUpdate set_selectable(bool on) { return { Tag::SetSelectable, {}, on }; }
    static TextAreaUpdate set_spell_check(bool on) { return { Tag::SetSpellCheck, {}, on }; }

    static void note_piece_state(const TextAreaUpdate& update, zub::core::PieceState& state)
    {
        if (update.tag == Tag::SetText)
            state.text = update.text;
    }
};

// Changes of "zub.picker" nodes: new option labels, the selected index, or the enabled state.
struct PickerChange {
    enum class Tag : uint8_t { SetOptions = 0, Select = 1, SetEnabled = 2 };
    Tag tag { Tag::Select };
    std::vector<std::string> options {};
    uint64_t index { 0 };
    bool flag { false };

    static PickerChange set_options(std::vector<std::string> labels)
    {
        return { Tag::SetOptions, std::move(labels), 0, false };
    }
    static PickerChange select(uint64_t i) { return { Tag::Select, {}, i, false }; }
    static PickerChange set_enabled(bool on) { return { Tag::SetEnabled, {}, 0, on }; }

    static void note_piece_state(const PickerChange& change, zub::core::PieceState& state)
    {
        switch (change.tag) {
        case Tag::SetOptions:
            state.option_titles = change.options;
            break;
        case Tag::Select:
            state.selected_index = int64_t(change.index);
            break;
        case Tag::SetEnabled:
            state.enabled = change.flag ? 1 : 0;
            return;
        }
        state.recompute_picker_text();
    }
    static bool is_enabling_update(const PickerChange& change)
    {
        return change.tag == Tag::SetEnabled && change.flag;
    }
};

// Updates of "zub.image" nodes: a new tint (none: the image's own colours) or a new source.
struct ImageUpdate {
    std::variant<std::optional<Color>, ImageSource> value;

    static ImageUpdate tint(std::optional<Color> c) { return { std::move(c) }; }
    static ImageUpdate source(ImageSource s) { return { std::move(s) }; }
};

// Updates of a decoration container: a new fill only, or a whole new record.
struct DecorationUpdate {
    std::variant<Paint, DecorationProps> value;
};

// Updates of a "zub.cover" node made by the cover piece. Show carries the background to draw behind
// the content (none: the window's own background), two numbers for the backend's presentation and
// whether an input shield was up when it was shown; Hold carries the core's hold flag.
struct CoverUpdate {
    enum class Tag : uint8_t { Show = 0, Hold = 1, Dismiss = 2 };
    Tag tag { Tag::Show };
    std::optional<DecorationProps> background;
    double first { 0.0 };
    double second { 0.0 };
    bool hold { false };
    bool shielded { false };
    friend bool operator==(const CoverUpdate&, const CoverUpdate&) = default;
};

// Updates of a "zub.split" node: the orientation (0 side by side, 1 stacked) or the divider's
// position as a fraction of the split's extent.
struct SplitUpdate {
    enum class Tag : uint8_t { Orientation = 0, Position = 1 };
    Tag tag { Tag::Position };
    uint8_t orientation { 0 };
    double fraction { 0.0 };

    static SplitUpdate with_orientation(uint8_t value) { return { Tag::Orientation, value, 0.0 }; }
    static SplitUpdate with_fraction(double value) { return { Tag::Position, 0, value }; }
};

// The update that sets the enabled state of a control: a text field, button, toggle, slider or
// picker; none for a node of any other kind.
std::optional<zub::core::PropsValue> enabled_update(zub::core::NodeKind kind, bool enabled);

// Has the node tree keep the controls of a disabled subtree disabled with these updates: an
// enabling update that a piece sends there is replaced by a disabling one, and enabling the subtree
// again gives each control the state its piece asked for. Installing it again changes nothing.
void install_enabled_updates();

}
