// The platform's look and text rendering on the UI thread: dark mode, the palette and the text
// scale as reactive values, the two-generation measurement cache and the font family list.

#include <zub/core/environment/appearance.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "runtime/thread_record.hpp"
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/process/fonts.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/trigger.hpp>

namespace zub::core {

namespace {

    struct AppearanceState {
        // One detached scope owns the values below, so they live as long as the thread.
        std::optional<zub::reactive::ScopeKey> scope;
        std::optional<zub::reactive::Signal<bool>> dark;
        std::optional<zub::reactive::Signal<ThemePalette>> palette;
        std::optional<zub::reactive::Trigger> text_scale;
        BorrowCell<TextMeasureCache<TextMetrics>> cache;
        std::optional<FontFamilyList> families;
    };

    AppearanceState& state() { return detail::ThreadRecord<AppearanceState>::require(); }

    zub::reactive::ScopeKey owner(AppearanceState& s)
    {
        if (!s.scope)
            s.scope = zub::reactive::Scope::new_root();
        return *s.scope;
    }

    // The tree's palette when a tree is free to answer, else the thread's palette in force.
    ThemePalette appearance_palette()
    {
        std::optional<ThemePalette> answered = try_with_tree([](NativeTree& tree) {
            ThemePalette palette;
            palette.colors = tree_role_palette(tree);
            palette.is_dark = tree.is_dark();
            return palette;
        });
        return answered ? *answered : theme_palette();
    }

    bool ascii_iequal(std::string_view a, std::string_view b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
            return lower(x) == lower(y);
        });
    }

    bool ascii_iless(std::string_view a, std::string_view b)
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
            return lower(x) < lower(y);
        });
    }

    std::vector<std::string> own_font_families()
    {
        std::vector<std::string> names;
        for (const std::filesystem::path& path : zub::process::bundled_font_files()) {
            std::ifstream in(path, std::ios::binary);
            std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in),
                std::istreambuf_iterator<char>() };
            if (std::optional<std::string> name = zub::process::font_family_names(bytes))
                names.push_back(std::move(*name));
        }
        return names;
    }

}

bool is_dark()
{
    AppearanceState& s = state();
    if (!s.dark) {
        bool answer = with_tree([](NativeTree& tree) { return tree.is_dark(); });
        s.dark = zub::reactive::Signal<bool>::create_in(answer, owner(s));
    }
    return s.dark->get();
}

ThemePalette current_palette()
{
    AppearanceState& s = state();
    if (!s.palette) {
        ThemePalette palette = appearance_palette();
        s.palette = zub::reactive::Signal<ThemePalette>::create_in(palette, owner(s));
    }
    return s.palette->get();
}

void refresh_appearance()
{
    std::optional<bool> dark = try_with_tree([](NativeTree& tree) { return tree.is_dark(); });
    if (!dark)
        return;
    AppearanceState& s = state();
    if (!s.dark)
        s.dark = zub::reactive::Signal<bool>::create_in(*dark, owner(s));
    else
        s.dark->set_if_changed(*dark);
    ThemePalette palette = appearance_palette();
    set_current_palette(palette);
    if (s.palette)
        s.palette->set_if_changed(palette);
}

void set_color_scheme(ColorScheme scheme)
{
    with_tree([&](NativeTree& tree) { tree.set_color_scheme(scheme); });
    refresh_appearance();
}

double text_scale_for(uint8_t style)
{
    if (!core_state_alive() || !tree_installed())
        return 1.0;
    AppearanceState& s = state();
    if (!s.text_scale)
        s.text_scale = zub::reactive::with_scope(owner(s), [] { return zub::reactive::Trigger::create(); });
    s.text_scale->track();
    double scale
        = try_with_tree([&](NativeTree& tree) { return tree.text_scale_factor(style); }).value_or(1.0);
    // A platform answer that is not a positive normal number scales nothing.
    return std::isnormal(scale) && scale > 0 ? scale : 1.0;
}

double text_scale() { return text_scale_for(BODY_TEXT_STYLE); }

void text_scale_changed()
{
    AppearanceState& s = state();
    if (s.text_scale)
        s.text_scale->notify();
    try_with_tree([](NativeTree& tree) {
        tree.invalidate_all_layout();
        tree.flush_layout();
        return true;
    });
}

TextMetrics measure_text(std::string_view text, const TextFontKey& font, double size)
{
    AppearanceState& s = state();
    if (std::optional<TextMetrics> cached = s.cache.borrow_mut()->lookup(text, font, size))
        return *cached;
    // The cache is not held while the tree measures.
    std::optional<std::optional<TextMetrics>> measured
        = try_with_tree([&](NativeTree& tree) { return tree.measure_text(text, font, size); });
    if (measured && *measured) {
        s.cache.borrow_mut()->insert(text, font, size, **measured);
        return **measured;
    }
    return estimate_text_size(text, size);
}

MeasureCacheStats measure_cache_stats()
{
    auto cache = state().cache.borrow();
    return MeasureCacheStats { cache->hits(), cache->stores(),
        uint64_t(cache->current_size() + cache->previous_size()) };
}

std::vector<FontFamily> merge_font_families(
    std::vector<FontFamily> families, const std::vector<std::string>& own)
{
    for (const std::string& name : own) {
        bool known = std::any_of(families.begin(), families.end(),
            [&](const FontFamily& family) { return ascii_iequal(family.name, name); });
        if (!known)
            families.push_back(FontFamily { name, { FontFace { "Regular", false, 3 } } });
    }
    std::stable_sort(families.begin(), families.end(), [](const FontFamily& a, const FontFamily& b) {
        if (ascii_iless(a.name, b.name))
            return true;
        if (ascii_iless(b.name, a.name))
            return false;
        return a.name < b.name;
    });
    auto last = std::unique(families.begin(), families.end(),
        [](const FontFamily& a, const FontFamily& b) { return ascii_iequal(a.name, b.name); });
    families.erase(last, families.end());
    return families;
}

std::pair<FontFamilyList, size_t> font_families()
{
    if (!tree_installed())
        return { std::make_shared<const std::vector<FontFamily>>(), 0 };
    AppearanceState& s = state();
    if (!s.families) {
        std::vector<FontFamily> platform = with_tree([](NativeTree& tree) { return tree.font_families(); });
        s.families = std::make_shared<const std::vector<FontFamily>>(
            merge_font_families(std::move(platform), own_font_families()));
    }
    return { *s.families, (*s.families)->size() };
}

}
