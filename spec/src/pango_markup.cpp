#include <zub/spec/pango_markup.hpp>
#include <zub/spec/styled_codec.hpp>

#include <zub/reactive/format.hpp>

#include <algorithm>
#include <cmath>

namespace zub::spec {

namespace {

    bool on_boundary(std::string_view text, uint64_t at)
    {
        return at == 0 || at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    }

    std::string colour_text(const Color& color) { return hex_rgb(resolve_color(color)); }

    bool plain(const std::optional<LineDecoration>& d)
    {
        return d && !d->color && d->pattern == UnderlinePattern::Single;
    }

    std::string range(const TextRun& r) { return zub::format("{}..{}", r.start, r.end); }

}

std::optional<std::string> validate_runs(std::string_view text, const std::vector<TextRun>& runs)
{
    uint64_t previous_end = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const TextRun& r = runs[i];
        if (r.start < previous_end)
            return zub::format(
                "run {} starts at {} but the previous run ends at {} \xe2\x80\x94 runs must be ascending "
                "and non-overlapping",
                i, r.start, previous_end);
        previous_end = r.end;
        if (r.end > text.size())
            return zub::format("run {} ends at {} but the text is {} bytes", i, r.end, text.size());
        if (r.start > r.end)
            return zub::format("run {} has an inverted range {}", i, range(r));
        if (!on_boundary(text, r.start) || !on_boundary(text, r.end))
            return zub::format("run {} range {} splits a multi-byte character", i, range(r));
    }
    return std::nullopt;
}

std::string runs_to_pango_markup(std::string_view text, const std::vector<TextRun>& runs, double base_size)
{
    std::string out;
    out.reserve(text.size() + 24 * runs.size());
    uint64_t cursor = 0;
    for (const TextRun& run : runs) {
        const TextAttributes& a = run.attributes;
        if (!(run.start <= run.end && run.end <= text.size() && on_boundary(text, run.start)
                && on_boundary(text, run.end)))
            continue;
        if (cursor < run.start)
            escape_markup(text.substr(cursor, run.start - cursor), out, true);
        if (a.link) {
            out += "<a href=\"";
            escape_markup(*a.link, out, true);
            out += "\">";
        }
        std::vector<std::string_view> features = font_features(a);
        bool fancy_underline = a.underline && !plain(a.underline);
        bool fancy_strike = a.strikethrough && !plain(a.strikethrough);
        bool span = a.foreground || a.background || !(a.scale == 1.0) || !features.empty() || fancy_underline
            || fancy_strike || a.monospace;
        if (span) {
            out += "<span";
            if (a.foreground)
                out += " foreground=\"" + colour_text(*a.foreground) + "\"";
            if (a.background)
                out += " background=\"" + colour_text(*a.background) + "\"";
            if (a.monospace)
                out += " font_family=\"monospace\"";
            if (!(a.scale == 1.0)) {
                double s = a.font.tag <= 10 ? base_size : a.font.size;
                double points = std::max(a.scale * s, 1.0); // NaN gives 1.0
                double units = std::round(points * 1024.0);
                out += zub::format(" size=\"{}\"", static_cast<long long>(std::min(units, 9e18)));
            }
            if (!features.empty()) {
                out += " font_features=\"";
                for (size_t i = 0; i < features.size(); ++i) {
                    if (i)
                        out += ", ";
                    out += features[i];
                    out += " 1";
                }
                out += "\"";
            }
            if (fancy_underline) {
                static const char* names[] = { "single", "double", "single", "error" };
                size_t p = static_cast<size_t>(a.underline->pattern);
                out += zub::format(" underline=\"{}\"", p < 4 ? names[p] : "single");
                if (a.underline->color)
                    out += " underline_color=\"" + colour_text(*a.underline->color) + "\"";
            }
            if (fancy_strike) {
                out += " strikethrough=\"true\"";
                if (a.strikethrough->color)
                    out += " strikethrough_color=\"" + colour_text(*a.strikethrough->color) + "\"";
            }
            out += ">";
        }
        bool bold = a.weight && static_cast<uint8_t>(*a.weight) >= 5;
        bool u = plain(a.underline);
        bool s = plain(a.strikethrough);
        if (bold)
            out += "<b>";
        if (a.italic)
            out += "<i>";
        if (u)
            out += "<u>";
        if (s)
            out += "<s>";
        escape_markup(text.substr(run.start, run.end - run.start), out, true);
        if (s)
            out += "</s>";
        if (u)
            out += "</u>";
        if (a.italic)
            out += "</i>";
        if (bold)
            out += "</b>";
        if (span)
            out += "</span>";
        if (a.link)
            out += "</a>";
        cursor = run.end;
    }
    if (cursor < text.size())
        escape_markup(text.substr(cursor), out, true);
    return out;
}

}
