#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zub/pieces/handlers.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/text.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/spec/color.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/spec/styled_text.hpp>

// The leaf pieces: label, button, progress bar, divider and spacer. Each is a builder value filled
// with chained setters and consumed by its build, which creates one node under the parent and
// binds the properties that follow reactive state (fixed values need no binding).
namespace zub::pieces {

// What a built label keeps for restyling its text: the base attributes (font, scale, flags and the
// link and colours that fill runs), the markup flag, the label's own runs and the last text shown.
struct LabelStyle {
    zub::spec::TextAttributes base;
    bool markup { false };
    std::vector<zub::spec::TextRun> runs;
    std::string last_text;
    std::string last_display;

    bool has_base_fill() const { return base.link || base.foreground || base.background; }
};

// The display text and runs of `text` under the style: inline markdown parsed when the style says
// so (the given runs, over the source text, move with it to the text without markup), runs validated (invalid
// runs are dropped with a warning and the text shows unstyled), gaps filled with the base link and colours
// when the style has any. Records the text as last shown.
zub::spec::StyledText styled_label_text(
    LabelStyle& style, const std::string& text, const std::vector<zub::spec::TextRun>& runs);

// Text modifiers applied to a label at once (Label::text_style). A value that is present replaces
// the label's, a weight other than 255 replaces the label's weight, the font flags are added to the
// label's, and dimmed and no_wrap only ever turn their setting on.
struct TextModifiers {
    std::optional<zub::spec::Color> color;
    std::optional<double> tracking;
    std::optional<double> line_height;
    std::optional<double> scale;
    std::optional<double> max_text_scale;
    uint8_t weight { 255 }; // 0..8 ultra light … black; 255 (or any value above 8) leaves it
    bool italic { false };
    bool tabular_numerals { false };
    bool monospace { false };
    bool small_caps { false };
    bool dimmed { false };
    bool no_wrap { false };
};

class Label final : public Piece {
public:
    explicit Label(TextArg text)
        : m_text(std::move(text.source))
    {
    }

    Label&& runs(std::vector<zub::spec::TextRun> runs) &&;
    // The text is inline markdown, shown without its markup.
    Label&& markup() &&;
    // The whole label links to the target (the link rule: "#route" or a URL).
    Label&& link(std::string target) &&;
    Label&& on_link(std::function<void(const std::string&)> handler) &&;
    // The same with a handler shared with other labels.
    Label&& on_link(std::shared_ptr<const std::function<void(const std::string&)>> handler) &&;
    Label&& on_select(std::function<void(const TextSelection&)> handler) &&;
    Label&& font(zub::spec::Font font) &&;
    Label&& color(ValueSource<zub::spec::Color> color) &&;
    // A multiplier of the font size; a value that is not a finite number above zero counts as 1.
    Label&& scale(ValueSource<double> scale) &&;
    // Caps the platform's text enlargement: when the platform scales text by more than `max`, the
    // label's scale is reduced so that the text ends at `max` times its scale.
    Label&& max_text_scale(double max) &&;
    Label&& line_limit(ValueSource<int32_t> lines) &&;
    Label&& truncation(ValueSource<uint8_t> mode) &&;
    Label&& tracking(ValueSource<double> ems) &&;
    Label&& line_height(ValueSource<double> multiple) &&;
    Label&& italic() &&;
    Label&& monospace() &&;
    Label&& weight(zub::spec::FontWeight weight) &&;
    Label&& dimmed() &&;
    // Keeps the text on one line instead of wrapping it.
    Label&& no_wrap() &&;
    // 0 start, 1 centre, 2 end.
    Label&& alignment(uint8_t alignment) &&;
    Label&& text_style(const TextModifiers& modifiers) &&;

    NodeId build(NodeId parent) override;

private:
    NodeId build_node(NodeId parent);

    TextSource m_text;
    std::vector<zub::spec::TextRun> m_runs;
    zub::spec::TextAttributes m_attributes;
    bool m_markup { false };
    std::optional<std::string> m_link;
    std::shared_ptr<const std::function<void(const std::string&)>> m_link_handler;
    std::function<void(const TextSelection&)> m_select;
    std::optional<ValueSource<zub::spec::Color>> m_color;
    ValueSource<double> m_scale { 1.0 };
    std::optional<double> m_max_text_scale;
    ValueSource<int32_t> m_line_limit { 0 };
    ValueSource<uint8_t> m_truncation { uint8_t(0) };
    ValueSource<double> m_tracking { 0.0 };
    ValueSource<double> m_line_height { 0.0 };
    bool m_dimmed { false };
    bool m_wrap { true };
    uint8_t m_alignment { 0 };
    bool m_built { false };
};

inline Label label(TextArg text) { return Label(std::move(text)); }

class Command;

class Button final : public Piece {
public:
    explicit Button(TextArg title)
        : m_title(std::move(title.source))
    {
    }
    // A button showing the command's title (following it), enabled while the command is, with
    // the command's symbol, performing it on a click, and given the command's element id.
    static Decorated from_command(const Command& command);

    // Runs on a click, while the button's scope lives and `enabled` reads true at that moment.
    Button&& action(std::function<void()> action) &&;
    Button&& enabled(ValueSource<bool> enabled) &&;
    Button&& pressed(ValueSource<bool> pressed) &&;
    // A built-in symbol (its id) or a named vector image, shown with the title.
    Button&& symbol(ValueSource<zub::spec::ButtonIcon> symbol) &&;
    // With a symbol, shows only the symbol and gives the title as its tooltip.
    Button&& icon_only() &&;
    Button&& tint(ValueSource<zub::spec::Color> tint) &&;
    // One of the fixed styles 3..8, used while no tint is set.
    Button&& appearance(uint8_t style) &&;
    // The plain look (7), unless the button already has the borderless plain look (8).
    Button&& style() &&;

    NodeId build(NodeId parent) override;

private:
    TextSource m_title;
    std::shared_ptr<const std::function<void()>> m_action;
    ValueSource<bool> m_enabled { true };
    ValueSource<bool> m_pressed { false };
    std::optional<ValueSource<zub::spec::ButtonIcon>> m_symbol;
    std::optional<ValueSource<zub::spec::Color>> m_tint;
    uint8_t m_appearance { 3 };
    bool m_icon_only { false };
    bool m_built { false };
};

inline Button button(TextArg title) { return Button(std::move(title)); }

// A progress bar: determinate with a value clamped to [0, 1], or indeterminate while active.
class Progress final : public Piece {
public:
    static Progress determinate(ValueSource<double> value);
    static Progress indeterminate(ValueSource<bool> active = ValueSource<bool>(true));
    // 0 the regular bar; any other value the large one.
    Progress&& style(uint8_t style) &&
    {
        m_style = style;
        return std::move(*this);
    }
    NodeId build(NodeId parent) override;

private:
    Progress() = default;
    bool m_determinate { true };
    ValueSource<double> m_value { 0.0 };
    ValueSource<bool> m_active { true };
    uint8_t m_style { 0 };
    bool m_built { false };
};

// The slider-style reading of a number source: its value clamped to [0, 1].
double unit_value(const ValueSource<double>& source);

// A thin line across (horizontal) or along (vertical) its container.
class Divider final : public Piece {
public:
    explicit Divider(bool vertical = false)
        : m_vertical(vertical)
    {
    }
    NodeId build(NodeId parent) override;

private:
    bool m_vertical;
};

// Takes up the free space of the stack it stands in.
class Spacer final : public Piece {
public:
    NodeId build(NodeId parent) override;
};

inline Divider divider(bool vertical = false) { return Divider(vertical); }
inline Spacer spacer() { return Spacer(); }

// The link rule for a target that comes from the application itself.
void open_link(const std::string& target);

}
