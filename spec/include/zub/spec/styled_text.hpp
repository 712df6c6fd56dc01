#pragma once

#include <zub/spec/color.hpp>
#include <zub/spec/font.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zub::spec {

// 0 single, 1 double, 2 dotted, 3 wavy.
enum class UnderlinePattern : uint8_t { Single = 0, Double = 1, Dotted = 2, Wavy = 3 };

struct LineDecoration {
    std::optional<Color> color;
    UnderlinePattern pattern { UnderlinePattern::Single };

    friend bool operator==(const LineDecoration&, const LineDecoration&) = default;
};

// Character attributes, with colours as `ColorValue`: theme descriptions or resolved values.
template <class ColorValue> struct CharacterAttributes {
    Font font;
    double scale { 1.0 };
    bool italic { false };
    bool tabular_numerals { false };
    bool monospace { false };
    bool small_caps { false };
    bool old_style_numerals { false };
    std::optional<FontWeight> weight;
    std::optional<std::string> link;
    std::optional<ColorValue> foreground;
    std::optional<ColorValue> background;
    std::optional<LineDecoration> underline;
    std::optional<LineDecoration> strikethrough;

    friend bool operator==(const CharacterAttributes&, const CharacterAttributes&) = default;
};

// Character attributes with colours still described against the theme.
struct TextAttributes : CharacterAttributes<Color> { };

// The same attributes with foreground and background resolved against the palette in force.
struct ResolvedAttributes : CharacterAttributes<Rgba> {
    // The attributes of unstyled text in `base`.
    static ResolvedAttributes neutral(const Font& base);

    // Field-wise equality; a NaN component never compares equal.
    friend bool operator==(const ResolvedAttributes&, const ResolvedAttributes&) = default;

    // `font_features` over the same three flags.
    TextAttributes flags_only() const;
};

// Resolves foreground and background with resolve_color; everything else is copied.
ResolvedAttributes resolve(const TextAttributes& attributes);

// The unresolved form of resolved attributes (colours become literals).
TextAttributes unresolve(const ResolvedAttributes& attributes);

// The attributes of a run: one immutable set that every copy of the handle shares, so that the
// runs of a long text hold a handful of sets between them instead of one each. Made implicitly
// from `TextAttributes`; read through `->`, `*` or `get()`; changed through `edit()`.
class SharedAttributes {
public:
    SharedAttributes() = default;
    SharedAttributes(TextAttributes attributes);

    const TextAttributes& get() const { return m_set ? *m_set : defaults(); }
    const TextAttributes& operator*() const { return get(); }
    const TextAttributes* operator->() const { return &get(); }
    operator const TextAttributes&() const { return get(); }

    // The attributes of this handle alone, to change in place: a set that other handles share is
    // copied first, so they keep what they had.
    TextAttributes& edit();

    // Whether both handles hold the very same set (so their attributes are equal without a look).
    bool shares(const SharedAttributes& other) const { return m_set == other.m_set; }

    friend bool operator==(const SharedAttributes& a, const SharedAttributes& b)
    {
        return a.get() == b.get();
    }
    friend bool operator==(const SharedAttributes& a, const TextAttributes& b) { return a.get() == b; }

private:
    static const TextAttributes& defaults();

    // None for the default attributes.
    std::shared_ptr<TextAttributes> m_set;
};

struct TextRun {
    SharedAttributes attributes;
    uint64_t start { 0 };
    uint64_t end { 0 };
};

// 0 not a list item, 1 bullet, any other value numbered.
enum class TextAlignment : uint8_t { Natural = 0, Center = 1, Trailing = 2, Justified = 3 };

struct ParagraphAttributes {
    uint32_t list { 0 };
    uint32_t ordinal { 0 };
    double indent { 0 };
    double space_before { 0 };
    double space_after { 0 };
    uint8_t alignment { 0 };
    uint8_t indent_level { 0 };

    bool is_neutral() const { return *this == ParagraphAttributes {}; }
    friend bool operator==(const ParagraphAttributes&, const ParagraphAttributes&) = default;
};

inline constexpr double INDENT_STEP = 24.0;
inline constexpr double CODEC_BASE_SIZE = 16.0;

struct ParagraphRun {
    ParagraphAttributes attributes;
    uint64_t start { 0 };
    uint64_t end { 0 };
};

struct StyledSegment {
    uint64_t start { 0 };
    uint64_t end { 0 };
    ResolvedAttributes attributes;
};

// The caller's font of unstyled text and a base size in points.
struct BaseStyle {
    Font font;
    double size { CODEC_BASE_SIZE };
};

// A UTF-8 text with character and paragraph runs over byte ranges [start, end).
struct StyledText {
    std::string text;
    std::vector<TextRun> runs;
    std::vector<ParagraphRun> paragraph_runs;

    // Runs and the gaps between them as segments, in run order; runs are neither split nor clipped.
    std::vector<StyledSegment> segments(const Font& base) const;

    // Drops empty runs, merges touching runs with equal resolved attributes and drops neutral runs.
    static std::vector<TextRun> from_runs(std::vector<TextRun> raw, const BaseStyle& base);

    // Snaps every boundary down to a character boundary and drops empty runs.
    void normalize();

    // Moves run boundaries after the caller replaced `removed` bytes at `position` with `inserted`
    // bytes; text typed at the end of a run extends it.
    void replace_range_adjust(uint64_t position, uint64_t removed, uint64_t inserted);

    // The first paragraph run containing `offset`, else neutral attributes.
    ParagraphAttributes paragraph_attributes_at(uint64_t offset) const;

    // The attributes the whole range agrees on (each disagreement falls back to neutral); for an
    // empty range, what typing at `start` would take.
    ResolvedAttributes common_attributes(uint64_t start, uint64_t end, const Font& base) const;
};

// Paragraph ranges, each including its closing "\n"; a text ending in "\n" ends with an empty range.
std::vector<std::pair<uint64_t, uint64_t>> split_paragraphs(std::string_view text);

// `offset` clamped to the text and moved back to the start of the character it points into.
uint64_t snap_to_char_boundary(std::string_view text, uint64_t offset);

}
