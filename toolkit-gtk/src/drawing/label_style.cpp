#include <zub/gtk/drawing/label_style.hpp>

#include <algorithm>
#include <cmath>

#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/spec/pango_markup.hpp>

namespace zub::gtk {

WeakWidget::WeakWidget(GtkWidget* widget)
    : m_ref(new GWeakRef, [](GWeakRef* ref) {
        g_weak_ref_clear(ref);
        delete ref;
    })
{
    g_weak_ref_init(m_ref.get(), widget);
}

GtkWidget* WeakWidget::get() const
{
    return m_ref ? static_cast<GtkWidget*>(g_weak_ref_get(m_ref.get())) : nullptr;
}

double text_style_points(const zub::spec::Font& font)
{
    static constexpr double POINTS[] = { 26, 22, 17, 15, 13, 11, 13, 12, 10, 10, 10 };
    if (font.tag < std::size(POINTS))
        return POINTS[font.tag];
    return std::isfinite(font.size) ? font.size : 0.0;
}

uint8_t text_style_weight(const zub::spec::Font& font)
{
    return font.tag == zub::spec::Font::Headline ? 5 : 3;
}

int pango_weight_of(uint8_t index)
{
    static constexpr int WEIGHTS[] = { 200, 100, 300, 400, 500, 600, 700, 900, 1000 };
    return index < std::size(WEIGHTS) ? WEIGHTS[index] : 400;
}

double label_points(const LabelStyle& style)
{
    double scale = std::isfinite(style.scale) ? style.scale : 1.0;
    double points = text_style_points(style.font) * scale;
    return std::isfinite(points) ? std::max(points, 1.0) : 1.0;
}

double settings_dpi()
{
    GtkSettings* settings = gtk_settings_get_default();
    int xft_dpi = 0;
    if (settings)
        g_object_get(settings, "gtk-xft-dpi", &xft_dpi, nullptr);
    return xft_dpi > 0 ? double(xft_dpi) / 1024.0 : 96.0;
}

namespace {
    guint16 channel16(double value)
    {
        if (!(value > 0.0))
            return 0;
        if (value >= 1.0)
            return 65535;
        return guint16(std::lround(value * 65535.0));
    }

    int pango_units(double value)
    {
        double scaled = std::round(value * PANGO_SCALE);
        if (!(scaled > double(G_MININT)))
            return G_MININT;
        if (scaled >= double(G_MAXINT))
            return G_MAXINT;
        return int(scaled);
    }

    // Pixels of `multiplier` × the font size, in Pango units.
    int spacing_units(double multiplier, double points, double dpi)
    {
        return pango_units(multiplier * points * dpi / 72.0);
    }
}

PangoAttrList* label_attributes(const LabelStyle& style, double dpi)
{
    PangoAttrList* list = pango_attr_list_new();
    double points = label_points(style);
    if (style.font.tag == zub::spec::Font::Family && !style.font.family.empty())
        pango_attr_list_insert(list, pango_attr_family_new(style.font.family.c_str()));
    else if (style.monospace)
        pango_attr_list_insert(list, pango_attr_family_new("monospace"));
    pango_attr_list_insert(list, pango_attr_size_new(pango_units(points)));
    uint8_t weight = style.weight == 255 ? text_style_weight(style.font) : style.weight;
    pango_attr_list_insert(list, pango_attr_weight_new(PangoWeight(pango_weight_of(weight))));
    if (style.italic)
        pango_attr_list_insert(list, pango_attr_style_new(PANGO_STYLE_ITALIC));

    zub::spec::TextAttributes flags;
    flags.tabular_numerals = style.tabular_numerals;
    flags.small_caps = style.small_caps;
    flags.old_style_numerals = style.old_style_numerals;
    std::string features;
    for (std::string_view tag : zub::spec::font_features(flags)) {
        if (!features.empty())
            features += ", ";
        features.append(tag).append(" 1");
    }
    if (!features.empty())
        pango_attr_list_insert(list, pango_attr_font_features_new(features.c_str()));

    if (std::isfinite(style.letter_spacing) && style.letter_spacing != 0.0)
        pango_attr_list_insert(
            list, pango_attr_letter_spacing_new(spacing_units(style.letter_spacing, points, dpi)));
    if (std::isfinite(style.line_height) && style.line_height > 0.0)
        pango_attr_list_insert(list,
            pango_attr_line_height_new_absolute(
                std::max(spacing_units(style.line_height, points, dpi), PANGO_SCALE)));

    if (style.colour) {
        zub::spec::Rgba rgba = zub::spec::resolve_color(*style.colour);
        pango_attr_list_insert(list,
            pango_attr_foreground_new(channel16(rgba.red), channel16(rgba.green), channel16(rgba.blue)));
        if (rgba.alpha < 1.0)
            pango_attr_list_insert(
                list, pango_attr_foreground_alpha_new(std::max<guint16>(channel16(rgba.alpha), 1)));
    }
    return list;
}

void apply_label_style(GtkLabel* label, const LabelStyle& style)
{
    if (style.runs && !style.runs->runs.empty()) {
        gtk_label_set_attributes(label, nullptr);
        gtk_label_set_markup(label,
            zub::spec::runs_to_pango_markup(style.runs->text, style.runs->runs, label_points(style)).c_str());
    } else if (style.link && *gtk_label_get_text(label)) {
        // The link comes from the markup; GTK merges the label's attribute list over it, so the
        // text keeps the label's own font and colour.
        std::string text = gtk_label_get_text(label);
        zub::spec::TextRun whole;
        whole.end = text.size();
        whole.attributes.edit().link = style.link;
        gtk_label_set_markup(
            label, zub::spec::runs_to_pango_markup(text, { whole }, label_points(style)).c_str());
        PangoAttrList* list = label_attributes(style, settings_dpi());
        gtk_label_set_attributes(label, list);
        pango_attr_list_unref(list);
    } else {
        PangoAttrList* list = label_attributes(style, settings_dpi());
        gtk_label_set_attributes(label, list);
        pango_attr_list_unref(list);
    }
    gtk_label_set_wrap(label, style.wrap);
    bool limited = style.wrap && style.max_lines > 0;
    gtk_label_set_lines(label, limited ? int(std::min<uint32_t>(style.max_lines, G_MAXINT)) : -1);
    static constexpr PangoEllipsizeMode ELLIPSIZE[]
        = { PANGO_ELLIPSIZE_END, PANGO_ELLIPSIZE_START, PANGO_ELLIPSIZE_MIDDLE, PANGO_ELLIPSIZE_NONE };
    PangoEllipsizeMode mode = PANGO_ELLIPSIZE_NONE;
    if (style.max_lines > 0 || !style.wrap)
        mode = ELLIPSIZE[std::min<uint8_t>(style.truncation, 3)];
    gtk_label_set_ellipsize(label, mode);
    gtk_widget_set_overflow(GTK_WIDGET(label), limited ? GTK_OVERFLOW_HIDDEN : GTK_OVERFLOW_VISIBLE);
}

namespace {
    template <class F> LabelStyle change_record(GtkWidget* label, F&& change)
    {
        return toolkit_state().label_styles.update(widget_key(label), [&](LabelStyle& record) {
            change(record);
            LabelStyle snapshot = record;
            snapshot.label = WeakWidget(label);
            return snapshot;
        });
    }
}

LabelStyle set_label_font(GtkWidget* label, const zub::spec::TextAttributes& font)
{
    return change_record(label, [&](LabelStyle& record) {
        record.font = font.font;
        record.scale = font.scale;
        record.italic = font.italic;
        record.monospace = font.monospace;
        record.weight = font.weight ? uint8_t(*font.weight) : uint8_t(255);
        record.tabular_numerals = font.tabular_numerals;
        record.small_caps = font.small_caps;
        record.old_style_numerals = font.old_style_numerals;
    });
}

LabelStyle set_label_colour(GtkWidget* label, std::optional<zub::spec::Color> colour)
{
    return change_record(label, [&](LabelStyle& record) { record.colour = std::move(colour); });
}

LabelStyle set_label_spacing(
    GtkWidget* label, double letter_spacing, double line_height, uint32_t max_lines, uint8_t truncation)
{
    return change_record(label, [&](LabelStyle& record) {
        record.letter_spacing = letter_spacing;
        record.line_height = line_height;
        record.max_lines = max_lines;
        record.truncation = truncation;
    });
}

LabelStyle set_label_text_style(GtkWidget* label, std::optional<zub::spec::Font> font, uint32_t max_lines)
{
    return change_record(label, [&](LabelStyle& record) {
        if (font)
            record.font = std::move(*font);
        if (max_lines > 0)
            record.max_lines = max_lines;
    });
}

LabelStyle set_label_runs(GtkWidget* label, std::string text, std::vector<zub::spec::TextRun> runs)
{
    return change_record(label, [&](LabelStyle& record) {
        if (runs.empty())
            record.runs.reset();
        else
            record.runs = LabelStyle::Runs { std::move(text), std::move(runs) };
    });
}

bool clear_label_runs(GtkWidget* label)
{
    bool had = false;
    toolkit_state().label_styles.with_mut(widget_key(label), [&](LabelStyle& record) {
        had = record.runs.has_value() || record.link.has_value();
        record.runs.reset();
    });
    return had;
}

void store_label_style(GtkWidget* label, LabelStyle style)
{
    style.label = WeakWidget(label);
    toolkit_state().label_styles.insert(widget_key(label), std::move(style));
}

std::optional<LabelStyle> label_style_of(GtkWidget* label)
{
    return toolkit_state().label_styles.get(widget_key(label));
}

}
