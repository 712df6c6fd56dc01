#pragma once

#include <zub/spec/styled_text.hpp>

#include <bit>
#include <cstdint>
#include <vector>

// The readers make one run per stretch of text between two tags, and a long document has hundreds
// of thousands of them in a few styles: `AttributeSets` hands out one shared set per style, so the
// runs hold small handles instead of a copy of their attributes each.
namespace zub::spec::attribute_sets {

// Exact sameness: every number bit for bit (so -0 and 0 differ, and a NaN is the same as itself),
// which equality is not. Two attributes that are the same can share one set without anything
// reading them seeing a difference.
inline bool same(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

inline bool same(const Rgba& a, const Rgba& b)
{
    return same(a.red, b.red) && same(a.green, b.green) && same(a.blue, b.blue) && same(a.alpha, b.alpha);
}

inline bool same(const Color& a, const Color& b)
{
    return a.tag() == b.tag() && same(a.first(), b.first()) && same(a.second(), b.second())
        && a.color_role() == b.color_role() && a.opacity().has_value() == b.opacity().has_value()
        && (!a.opacity() || same(*a.opacity(), *b.opacity()));
}

inline bool same(const std::string& a, const std::string& b) { return a == b; }
inline bool same(FontWeight a, FontWeight b) { return a == b; }
inline bool same(const LineDecoration& a, const LineDecoration& b);

template <class T> bool same(const std::optional<T>& a, const std::optional<T>& b)
{
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

inline bool same(const LineDecoration& a, const LineDecoration& b)
{
    return a.pattern == b.pattern && same(a.color, b.color);
}

template <class C> bool same(const CharacterAttributes<C>& a, const CharacterAttributes<C>& b)
{
    return a.font.tag == b.font.tag && same(a.font.size, b.font.size) && a.font.family == b.font.family
        && same(a.scale, b.scale) && a.italic == b.italic && a.tabular_numerals == b.tabular_numerals
        && a.monospace == b.monospace && a.small_caps == b.small_caps
        && a.old_style_numerals == b.old_style_numerals && same(a.weight, b.weight) && same(a.link, b.link)
        && same(a.foreground, b.foreground) && same(a.background, b.background)
        && same(a.underline, b.underline) && same(a.strikethrough, b.strikethrough);
}

// The shared sets of a few distinct attributes asked for lately (one found moves a place to the
// front, a new one takes the last place). `Key` is what
// the caller has (TextAttributes, or the resolved attributes a reader keeps per open element);
// `make` turns a key into the attributes of a new set.
template <class Key> class AttributeSets {
public:
    static constexpr size_t KEPT = 8;

    template <class Make> SharedAttributes of(const Key& key, Make make)
    {
        for (size_t i = 0; i < m_kept.size(); ++i) {
            if (same(m_kept[i].key, key)) {
                if (i > 0)
                    std::swap(m_kept[i], m_kept[i - 1]);
                return m_kept[i > 0 ? i - 1 : 0].set;
            }
        }
        SharedAttributes set(make(key));
        if (m_kept.size() < KEPT)
            m_kept.push_back({ key, set });
        else
            m_kept.back() = { key, set };
        return set;
    }

private:
    struct Entry {
        Key key;
        SharedAttributes set;
    };
    std::vector<Entry> m_kept;
};

}
