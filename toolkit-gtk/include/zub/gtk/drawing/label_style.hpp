#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <zub/spec/color.hpp>
#include <zub/spec/font.hpp>
#include <zub/spec/styled_text.hpp>

// The look of a label as one record: font, styled runs, spacing and line settings, colour. Every
// property change replaces its part of the record and the label is styled again from the whole
// record, since GTK takes a label's look as one attribute list (or one markup text).
namespace zub::gtk {

// A weak reference to a widget that can be copied with the record that holds it.
class WeakWidget {
public:
    WeakWidget() = default;
    explicit WeakWidget(GtkWidget* widget);
    // A new strong reference, or null once the widget is gone; the caller unrefs it.
    GtkWidget* get() const;
    bool empty() const { return !m_ref; }

private:
    std::shared_ptr<GWeakRef> m_ref;
};

struct LabelStyle {
    zub::spec::Font font { zub::spec::Font::style(zub::spec::Font::Body) };
    double scale { 1.0 };
    bool italic { false };
    bool monospace { false };
    uint8_t weight { 255 }; // index 0..8; 255 = the text style's own weight
    bool tabular_numerals { false };
    bool small_caps { false };
    bool old_style_numerals { false };
    struct Runs {
        std::string text;
        std::vector<zub::spec::TextRun> runs;
    };
    std::optional<Runs> runs;
    double letter_spacing { 0.0 }; // multiples of the font size
    double line_height { 0.0 }; // multiples of the font size; 0 = natural
    uint32_t max_lines { 0 }; // 0 = no limit
    uint8_t truncation { 0 }; // 0 end, 1 start, 2 middle, 3 never
    std::optional<zub::spec::Color> colour;
    // The whole label links here. Runs carry their own links; without runs the shown text is
    // made one link.
    std::optional<std::string> link;
    WeakWidget label;
    bool wrap { false };
};

// The point size of a text style: the named styles' table, or the custom size of tags 11 and 12.
double text_style_points(const zub::spec::Font& font);
// The weight index of a text style when the record asks for none (Headline is semibold).
uint8_t text_style_weight(const zub::spec::Font& font);
// Weight index 0..8 → Pango weight (UltraLight 200, Thin 100, … Heavy 900, Black 1000).
int pango_weight_of(uint8_t index);

// The record's font size in points: style size × scale, at least 1.
double label_points(const LabelStyle& style);

// The attribute list of a record without runs (the caller unrefs it); `dpi` converts the spacing
// multipliers to pixels.
PangoAttrList* label_attributes(const LabelStyle& style, double dpi);

// The font resolution of the GTK settings, 96 when they give none.
double settings_dpi();

// Styles the label from a snapshot: attributes or markup, then wrapping, lines and ellipsizing.
void apply_label_style(GtkLabel* label, const LabelStyle& style);

// The record operations: each replaces its part of the label's record (made with the defaults when
// the label has none) and answers a snapshot of the whole record for apply_label_style.
LabelStyle set_label_font(GtkWidget* label, const zub::spec::TextAttributes& font);
LabelStyle set_label_colour(GtkWidget* label, std::optional<zub::spec::Color> colour);
LabelStyle set_label_spacing(
    GtkWidget* label, double letter_spacing, double line_height, uint32_t max_lines, uint8_t truncation);
// A node's text style on the label: the font's text style when one is given (the label's scale,
// weight and other font settings kept), the line limit when it is not 0.
LabelStyle set_label_text_style(GtkWidget* label, std::optional<zub::spec::Font> font, uint32_t max_lines);
// An empty run list stores no runs.
LabelStyle set_label_runs(GtkWidget* label, std::string text, std::vector<zub::spec::TextRun> runs);
// Drops the record's runs (the label now shows plain text); true when the label must be styled
// again once its new text is set: it had runs, or the whole label is a link.
bool clear_label_runs(GtkWidget* label);

// Stores the record a label is created with (its weak reference is set here).
void store_label_style(GtkWidget* label, LabelStyle style);
std::optional<LabelStyle> label_style_of(GtkWidget* label);

}
