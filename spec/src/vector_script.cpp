#include <zub/spec/vector_script.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace zub::spec {

namespace {

    double colour_word(const Rgba& c)
    {
        auto byte = [](double v) -> uint64_t {
            v = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
            return static_cast<uint64_t>(v * 255.0);
        };
        return static_cast<double>(
            byte(c.alpha) << 24 | byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue));
    }

    struct Writer {
        VectorScript& out;

        void command(
            double op, std::initializer_list<double> operands = {}, double width = 0, double colour = 0)
        {
            double words[VECTOR_WORDS] = { op, 0, 0, 0, 0, 0, 0, width, colour };
            size_t i = 1;
            for (double v : operands)
                if (i < 7)
                    words[i++] = v;
            out.commands.insert(out.commands.end(), words, words + VECTOR_WORDS);
        }
        void string(std::string s) { out.strings.push_back(std::move(s)); }

        // Appends opcode 14 for a gradient; answers the colour word the shape command carries.
        double paint(const Paint& p)
        {
            switch (p.tag) {
            case Paint::Tag::Rgba:
            case Paint::Tag::Adaptive:
            case Paint::Tag::Role:
                return colour_word(resolve_color(p.color));
            default:
                break;
            }
            double kind = p.tag == Paint::Tag::LinearGradient ? 0
                : p.tag == Paint::Tag::RadialGradient         ? 1
                                                              : 2;
            double count = static_cast<double>(p.stops.size());
            if (p.tag == Paint::Tag::LinearGradient)
                command(14, { p.x0, p.y0, p.x1, p.y1, count, kind });
            else if (p.tag == Paint::Tag::RadialGradient)
                command(14, { p.x0, p.y0, p.radius, 0, count, kind });
            else
                command(14, { p.x0, p.y0, p.start_angle, 0, count, kind });
            std::string joined;
            for (const std::string& s : gradient_stop_strings(p.stops)) {
                if (!joined.empty())
                    joined += ' ';
                joined += s;
            }
            string(std::move(joined));
            return colour_word(Rgba { 1, 1, 1, 1 });
        }

        void stroke_style(const StrokeStyle& s)
        {
            if (s.cap == 0 && s.join == 0 && s.dash.empty() && s.miter_limit == 10.0)
                return;
            command(
                18, { double(s.cap), double(s.join), s.miter_limit, s.dash_phase, double(s.dash.size()) });
            std::string joined;
            for (const std::string& n : number_strings(s.dash)) {
                if (!joined.empty())
                    joined += ' ';
                joined += n;
            }
            string(std::move(joined));
        }

        void geometry(const Geometry& g, bool stroke, double width, double colour)
        {
            const Rect& r = g.rect;
            switch (g.tag) {
            case Geometry::Tag::Rect:
                command(stroke ? 1 : 0, { r.x, r.y, r.width, r.height }, width, colour);
                break;
            case Geometry::Tag::RoundedRect:
                command(stroke ? 13 : 2, { r.x, r.y, r.width, r.height, g.radius }, width, colour);
                break;
            case Geometry::Tag::Ellipse:
                command(stroke ? 4 : 3, { r.x, r.y, r.width, r.height }, width, colour);
                break;
            case Geometry::Tag::Arc:
                command(5, { r.x, r.y, r.width, r.height, g.start_degrees, g.sweep_degrees }, width, colour);
                break;
            case Geometry::Tag::Line:
                command(6, { g.from.x, g.from.y, g.to.x, g.to.y }, width, colour);
                break;
            case Geometry::Tag::Polygon:
                command(stroke ? 12 : 11, { geometry_id(g) }, width, colour);
                string(point_list_text(g.points));
                break;
            case Geometry::Tag::Path:
                command(
                    stroke ? 16 : 15, { geometry_id(g), 0, 0, 0, 0, g.even_odd ? 1.0 : 0.0 }, width, colour);
                string(path_data_text(g.segments));
                break;
            }
        }

        void clip(const Geometry& g)
        {
            const Rect& r = g.rect;
            switch (g.tag) {
            case Geometry::Tag::Rect:
                command(17, { r.x, r.y, r.width, r.height, 0, 0 });
                break;
            case Geometry::Tag::RoundedRect:
                command(17, { r.x, r.y, r.width, r.height, g.radius, 1 });
                break;
            case Geometry::Tag::Ellipse:
                command(17, { r.x, r.y, r.width, r.height, 0, 2 });
                break;
            case Geometry::Tag::Path:
                command(17, { geometry_id(g), 0, 0, 0, g.even_odd ? 1.0 : 0.0, 3 });
                string(path_data_text(g.segments));
                break;
            case Geometry::Tag::Polygon:
                command(17, { geometry_id(g), 0, 0, 0, 0, 4 });
                string(point_list_text(g.points));
                break;
            case Geometry::Tag::Arc:
            case Geometry::Tag::Line: {
                Rect b = g.bounds();
                command(17, { b.x, b.y, b.width, b.height, 0, 0 });
                break;
            }
            }
        }

        void operator()(const SaveCommand&) { command(8); }
        void operator()(const RestoreCommand&) { command(9); }
        void operator()(const TransformCommand& t) { command(10, { t.a, t.b, t.c, t.d, t.e, t.f }); }
        void operator()(const BlendCommand& b) { command(25, { double(b.mode) }); }
        void operator()(const ShadowCommand& s)
        {
            if (s.color)
                command(24, { s.offset.x, s.offset.y, std::max(s.blur, 0.0) }, 0,
                    colour_word(resolve_color(*s.color)));
            else
                command(24);
        }
        void operator()(const ImageCommand& i)
        {
            if (i.has_source)
                command(23, { i.source.x, i.source.y, i.source.width, i.source.height });
            command(22,
                { i.destination.x, i.destination.y, i.destination.width, i.destination.height,
                    double(i.image), i.opacity });
        }
        void operator()(const TextCommand& t)
        {
            if (t.italic != 0 || t.family || t.weight) {
                command(19, { t.weight ? double(numeric_weight(*t.weight)) : 0.0, double(t.italic) });
                std::string family = t.family.value_or("");
                std::replace(family.begin(), family.end(), '\x1e', ' ');
                std::replace(family.begin(), family.end(), '\x1f', ' ');
                string(std::move(family));
            }
            command(7,
                { t.position.x, t.position.y, 0, 0, t.size, double(t.h_align) * 4 + double(t.v_align) }, 0,
                colour_word(t.color));
            string(t.text);
        }
        void operator()(const FillCommand& f)
        {
            double colour = paint(f.paint);
            geometry(f.geometry, false, 0, colour);
        }
        void operator()(const StrokeCommand& s)
        {
            stroke_style(s.style);
            double colour = paint(s.paint);
            geometry(s.geometry, true, s.style.width, colour);
        }
        void operator()(const RepeatCommand& r)
        {
            if (!r.record || r.record->offsets.empty())
                return;
            const RepeatRecord& rec = *r.record;
            double colour = paint(rec.paint);
            command(20, { double(rec.offsets.size()) });
            for (size_t i = 0; i < rec.offsets.size(); i += 4) {
                double w[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
                for (size_t k = 0; k < 4 && i + k < rec.offsets.size(); ++k) {
                    w[2 * k] = rec.offsets[i + k].x;
                    w[2 * k + 1] = rec.offsets[i + k].y;
                }
                double words[VECTOR_WORDS] = { 21, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7] };
                out.commands.insert(out.commands.end(), words, words + VECTOR_WORDS);
            }
            if (rec.stroke) {
                stroke_style(*rec.stroke);
                geometry(rec.geometry, true, rec.stroke->width, colour);
            } else {
                geometry(rec.geometry, false, 0, colour);
            }
        }
        void operator()(const ClipCommand& c) { clip(c.geometry); }
    };

    uint64_t mix(uint64_t h, uint64_t v)
    {
        // FNV-1a over the eight bytes of v.
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 0x100000001b3ULL;
        }
        return h;
    }

    uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

}

std::string plain_number(double x)
{
    if (std::isnan(x))
        return "NaN";
    if (std::isinf(x))
        return x > 0 ? "inf" : "-inf";
    return shortest_decimal(x);
}

std::string coordinate_text(double x)
{
    double v = std::round(x * 1000000.0);
    if (std::isnan(v) || std::fabs(v) >= 9e15)
        return plain_number(x);
    std::string out;
    if (v < 0)
        out += '-';
    uint64_t a = static_cast<uint64_t>(std::fabs(v));
    out += std::to_string(a / 1000000);
    uint64_t r = a % 1000000;
    if (r != 0) {
        char digits[7];
        for (int i = 5; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + r % 10);
            r /= 10;
        }
        int n = 6;
        while (n > 0 && digits[n - 1] == '0')
            --n;
        out += '.';
        out.append(digits, static_cast<size_t>(n));
    }
    return out;
}

std::string path_data_text(const PathSegments& path)
{
    std::string out;
    auto point = [&](Point p) {
        out += ' ';
        out += coordinate_text(p.x);
        out += ' ';
        out += coordinate_text(p.y);
    };
    for (const PathSegment& s : path) {
        if (!out.empty())
            out += ' ';
        switch (s.tag) {
        case PathSegment::Tag::MoveTo:
            out += 'M';
            point(s.p[0]);
            break;
        case PathSegment::Tag::LineTo:
            out += 'L';
            point(s.p[0]);
            break;
        case PathSegment::Tag::QuadTo:
            out += 'Q';
            point(s.p[0]);
            point(s.p[1]);
            break;
        case PathSegment::Tag::CubicTo:
            out += 'C';
            point(s.p[0]);
            point(s.p[1]);
            point(s.p[2]);
            break;
        case PathSegment::Tag::Close:
            out += 'Z';
            break;
        }
    }
    return out;
}

std::string point_list_text(const std::vector<Point>& points)
{
    std::string out;
    for (const Point& p : points) {
        if (!out.empty())
            out += ' ';
        out += coordinate_text(p.x);
        out += ',';
        out += coordinate_text(p.y);
    }
    return out;
}

double geometry_id(const Geometry& g)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    if (g.tag == Geometry::Tag::Path) {
        h = mix(h, g.even_odd ? 2 : 1);
        for (const PathSegment& s : g.segments) {
            h = mix(h, static_cast<uint64_t>(s.tag) + 16);
            int used = s.tag == PathSegment::Tag::Close ? 0
                : s.tag == PathSegment::Tag::QuadTo     ? 2
                : s.tag == PathSegment::Tag::CubicTo    ? 3
                                                        : 1;
            for (int i = 0; i < used; ++i) {
                h = mix(h, bits(s.p[i].x));
                h = mix(h, bits(s.p[i].y));
            }
        }
    } else {
        h = mix(h, 3);
        for (const Point& p : g.points) {
            h = mix(h, bits(p.x));
            h = mix(h, bits(p.y));
        }
    }
    uint64_t id = h & ((uint64_t(1) << 53) - 1);
    return static_cast<double>(id == 0 ? 1 : id);
}

VectorScript encode_draw_list(const DrawList& commands)
{
    VectorScript script;
    script.commands.reserve(commands.size() * VECTOR_WORDS);
    Writer writer { script };
    for (const DrawCommand& c : commands)
        std::visit(writer, c);
    return script;
}

std::pair<uint8_t, uint8_t> decode_text_alignment(double code)
{
    double r = std::round(code);
    int c = std::isnan(r) ? 0 : static_cast<int>(std::clamp(r, 0.0, 11.0));
    return { static_cast<uint8_t>(c / 4), static_cast<uint8_t>(c % 4) };
}

}
