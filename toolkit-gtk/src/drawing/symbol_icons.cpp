#include "symbol_icons.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <system_error>

#include <adwaita.h>

#include <zub/process/identity.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/spec/resource.hpp>
#include <zub/spec/symbols.hpp>

#include "svg_paintable.hpp"

namespace zub::gtk {

namespace fs = std::filesystem;

namespace {

    using Candidates = std::initializer_list<std::string_view>;

    // Indexed by symbol id: the freedesktop names tried for each, best first.
    const std::array<Candidates, zub::spec::BUILTIN_SYMBOL_COUNT> CANDIDATES = { {
        /* 0 Add */ { "list-add-symbolic" },
        /* 1 Remove */ { "list-remove-symbolic" },
        /* 2 Delete */ { "user-trash-symbolic", "edit-delete-symbolic" },
        /* 3 Edit */ { "document-edit-symbolic", "edit-symbolic" },
        /* 4 New */ { "document-new-symbolic", "list-add-symbolic" },
        /* 5 Open */ { "document-open-symbolic", "folder-open-symbolic" },
        /* 6 Save */ { "document-save-symbolic" },
        /* 7 Print */ { "document-print-symbolic", "printer-symbolic" },
        /* 8 Refresh */ { "view-refresh-symbolic" },
        /* 9 Search */ { "system-search-symbolic", "edit-find-symbolic" },
        /* 10 Share */ { "emblem-shared-symbolic", "send-to-symbolic" },
        /* 11 Settings */ { "preferences-system-symbolic", "emblem-system-symbolic" },
        /* 12 Info */ { "dialog-information-symbolic", "help-about-symbolic" },
        /* 13 Star */ { "starred-symbolic", "non-starred-symbolic", "star-symbolic" },
        /* 14 Bookmark */ { "user-bookmarks-symbolic", "bookmark-new-symbolic" },
        /* 15 Back */ { "go-previous-symbolic" },
        /* 16 Forward */ { "go-next-symbolic" },
        /* 17 Up */ { "go-up-symbolic", "pan-up-symbolic" },
        /* 18 Down */ { "go-down-symbolic", "pan-down-symbolic" },
        /* 19 Home */ { "go-home-symbolic", "user-home-symbolic" },
        /* 20 Sidebar */ { "sidebar-show-symbolic", "view-dual-symbolic" },
        /* 21 Filter */ { "view-filter-symbolic", "funnel-symbolic" },
        /* 22 Sort */ { "view-sort-ascending-symbolic" },
        /* 23 More */ { "view-more-symbolic", "open-menu-symbolic" },
        /* 24 Play */ { "media-playback-start-symbolic" },
        /* 25 Pause */ { "media-playback-pause-symbolic" },
        /* 26 Stop */ { "media-playback-stop-symbolic" },
        /* 27 Camera */ { "camera-photo-symbolic", "camera-symbolic" },
        /* 28 Code */ { "text-x-script-symbolic", "utilities-terminal-symbolic" },
        /* 29 Light */ { "weather-clear-symbolic", "display-brightness-symbolic" },
        /* 30 Dark */ { "weather-clear-night-symbolic", "night-light-symbolic" },
        /* 31 Auto */ { "preferences-desktop-theme-symbolic", "emblem-system-symbolic" },
        /* 32 ZoomIn */ { "zoom-in-symbolic" },
        /* 33 ZoomOut */ { "zoom-out-symbolic" },
        /* 34 ZoomReset */ { "zoom-original-symbolic", "zoom-original" },
        /* 35 Undo */ { "edit-undo-symbolic" },
        /* 36 Redo */ { "edit-redo-symbolic" },
        /* 37 Copy */ { "edit-copy-symbolic" },
        /* 38 Cut */ { "edit-cut-symbolic" },
        /* 39 Paste */ { "edit-paste-symbolic" },
        /* 40 Mail */ { "mail-send-symbolic", "mail-unread-symbolic" },
        /* 41 Folder */ { "folder-symbolic" },
        /* 42 Document */ { "text-x-generic-symbolic", "document-symbolic" },
        /* 43 Check */ { "object-select-symbolic", "emblem-ok-symbolic" },
        /* 44 Close */ { "window-close-symbolic" },
        /* 45 Warning */ { "dialog-warning-symbolic" },
        /* 46 Rectangle */ { "draw-rectangle-symbolic", "draw-rectangle" },
        /* 47 Oval */ { "draw-ellipse-symbolic", "draw-ellipse" },
        /* 48 Circle */ {},
        /* 49 CircleFilled */ {},
        /* 50 Line */ { "draw-line-symbolic", "draw-line" },
        /* 51 Group */ { "object-group-symbolic", "object-group" },
        /* 52 Ungroup */ { "object-ungroup-symbolic", "object-ungroup" },
        /* 53 Text */ {},
        /* 54 Location */ { "find-location-symbolic", "find-location" },
        /* 55 Tabs */ { "view-paged-symbolic", "tab-new" },
        /* 56 Book */ { "user-bookmarks-symbolic", "bookmarks" },
        /* 57 History */ { "document-open-recent-symbolic", "document-open-recent" },
    } };

    // Symbol icons are rendered large, so the theme scales them down sharply.
    constexpr int ICON_RENDER_SIZE = 80;
    constexpr int SMALL_IMAGE_SIZE = 20;

    GtkIconTheme* default_icon_theme()
    {
        GdkDisplay* display = gdk_display_get_default();
        return display ? gtk_icon_theme_get_for_display(display) : nullptr;
    }

    // Setting the search path again, unchanged, makes the theme look at its folders afresh.
    void rescan_icon_theme()
    {
        GtkIconTheme* theme = default_icon_theme();
        if (!theme)
            return;
        char** path = gtk_icon_theme_get_search_path(theme);
        gtk_icon_theme_set_search_path(theme, path);
        g_strfreev(path);
    }

    // Whether the theme finds the icon. GTK 4.8 answers has-icon only for icons inside a theme's
    // folders; a loose file on the search path (the cache's icons) is found by a lookup, which
    // otherwise gives the missing-image icon.
    bool theme_has(std::string_view name)
    {
        GtkIconTheme* theme = default_icon_theme();
        if (!theme)
            return false;
        std::string icon(name);
        if (gtk_icon_theme_has_icon(theme, icon.c_str()))
            return true;
        GtkIconPaintable* found = gtk_icon_theme_lookup_icon(
            theme, icon.c_str(), nullptr, SMALL_IMAGE_SIZE, 1, GTK_TEXT_DIR_NONE, GtkIconLookupFlags(0));
        if (!found)
            return false;
        const char* shown = gtk_icon_paintable_get_icon_name(found);
        bool has = shown && icon == shown;
        g_object_unref(found);
        return has;
    }

    uint8_t byte_of(double channel)
    {
        if (std::isnan(channel))
            return 0;
        return uint8_t(std::clamp(channel * 255.0, 0.0, 255.0));
    }

    // The pixbuf with an alpha channel (a new reference either way).
    GdkPixbuf* with_alpha(GdkPixbuf* pixbuf)
    {
        if (gdk_pixbuf_get_has_alpha(pixbuf))
            return GDK_PIXBUF(g_object_ref(pixbuf));
        return gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    }

    // Writes the PNG beside its final name and renames it into place, so a reader never sees half
    // a file.
    bool save_png(GdkPixbuf* pixbuf, const fs::path& path)
    {
        gchar* buffer = nullptr;
        gsize size = 0;
        if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr))
            return false;
        bool saved = g_file_set_contents(path.c_str(), buffer, gssize(size), nullptr);
        g_free(buffer);
        return saved;
    }

    // Renders the SVG text into the cache as a black symbolic PNG (alpha kept).
    bool render_symbolic_png(std::string_view svg, const fs::path& png)
    {
        GdkPixbuf* rendered = render_svg_pixbuf(svg, ICON_RENDER_SIZE);
        if (!rendered)
            return false;
        GdkPixbuf* pixbuf = with_alpha(rendered);
        g_object_unref(rendered);
        tint_pixbuf(pixbuf, 0, 0, 0);
        bool saved = save_png(pixbuf, png);
        g_object_unref(pixbuf);
        return saved;
    }

    std::optional<std::string> read_text(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Whether the rendered file must be made again: missing, or older than what it was made from.
    bool stale(const fs::path& png, const fs::path& svg)
    {
        std::error_code error;
        fs::file_time_type made = fs::last_write_time(png, error);
        if (error)
            return true;
        fs::file_time_type source = fs::last_write_time(svg, error);
        return error || made < source;
    }

    GdkTexture* texture_tinted(GdkPixbuf* pixbuf, const zub::spec::Rgba& tint)
    {
        GdkPixbuf* coloured = with_alpha(pixbuf);
        tint_pixbuf(coloured, byte_of(tint.red), byte_of(tint.green), byte_of(tint.blue));
        GdkTexture* texture = gdk_texture_new_for_pixbuf(coloured);
        g_object_unref(coloured);
        return texture;
    }

    GtkWidget* small_image(GdkTexture* texture)
    {
        GtkWidget* image = gtk_image_new_from_paintable(GDK_PAINTABLE(texture));
        gtk_image_set_pixel_size(GTK_IMAGE(image), SMALL_IMAGE_SIZE);
        g_object_unref(texture);
        return image;
    }

    bool has_svg_extension(std::string_view name)
    {
        if (name.size() < 4)
            return false;
        std::string ext(name.substr(name.size() - 4));
        std::transform(
            ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return ext == ".svg";
    }
}

zub::spec::Rgba default_symbolic_tint()
{
    bool dark = adw_is_initialized() && adw_style_manager_get_dark(adw_style_manager_get_default());
    return dark ? zub::spec::Rgba { 1, 1, 1, 1 } : zub::spec::Rgba { 26 / 255.0, 26 / 255.0, 26 / 255.0, 1 };
}

void tint_pixbuf(GdkPixbuf* pixbuf, uint8_t red, uint8_t green, uint8_t blue)
{
    if (!pixbuf || gdk_pixbuf_get_n_channels(pixbuf) < 4)
        return;
    int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    size_t stride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; ++y) {
        guchar* row = pixels + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            guchar* p = row + size_t(x) * size_t(channels);
            p[0] = red;
            p[1] = green;
            p[2] = blue;
        }
    }
}

std::vector<std::string_view> symbol_icon_candidates(uint8_t symbol)
{
    if (symbol >= CANDIDATES.size())
        return {};
    return { CANDIDATES[symbol].begin(), CANDIDATES[symbol].end() };
}

std::optional<std::string_view> symbol_icon_name(uint8_t symbol)
{
    GtkIconTheme* theme = default_icon_theme();
    if (!theme)
        return std::nullopt;
    for (std::string_view name : symbol_icon_candidates(symbol))
        if (gtk_icon_theme_has_icon(theme, std::string(name).c_str()))
            return name;
    return std::nullopt;
}

uint64_t siphash13(std::string_view data)
{
    auto rotl = [](uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    // Both keys zero.
    uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL;
    uint64_t v2 = 0x6c7967656e657261ULL, v3 = 0x7465646279746573ULL;
    auto round = [&] {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    size_t length = data.size();
    size_t whole = length - length % 8;
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t m = 0;
        for (int k = 7; k >= 0; --k)
            m = (m << 8) | bytes[i + size_t(k)];
        v3 ^= m;
        round();
        v0 ^= m;
    }
    uint64_t last = uint64_t(length & 0xff) << 56;
    for (size_t k = 0; k < length % 8; ++k)
        last |= uint64_t(bytes[whole + k]) << (8 * k);
    v3 ^= last;
    round();
    v0 ^= last;
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

std::optional<fs::path> symbolic_icon_cache_path(const std::optional<std::string>& xdg_cache_home,
    const std::optional<std::string>& home, const fs::path& executable)
{
    fs::path base;
    if (xdg_cache_home && !xdg_cache_home->empty() && xdg_cache_home->front() == '/')
        base = *xdg_cache_home;
    else if (home && !home->empty())
        base = fs::path(*home) / ".cache";
    else
        return std::nullopt;
    char hex[17];
    std::snprintf(
        hex, sizeof hex, "%016llx", static_cast<unsigned long long>(siphash13(executable.native())));
    return base / "zub" / "symbolic" / hex;
}

std::optional<fs::path> symbolic_icon_cache_dir()
{
    enum class Init : uint8_t { No, Running, Done };
    static Init init = Init::No;
    static std::optional<fs::path> dir;
    if (init == Init::Done)
        return dir;
    if (init == Init::Running)
        zub::panic("reentrant init");
    init = Init::Running;
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    std::optional<fs::path> path;
    if (!error)
        path = symbolic_icon_cache_path(
            zub::process::env_text("XDG_CACHE_HOME"), zub::process::env_text("HOME"), executable);
    if (path) {
        fs::create_directories(*path, error);
        GtkIconTheme* theme = default_icon_theme();
        if (!error && fs::is_directory(*path) && theme) {
            gtk_icon_theme_add_search_path(theme, path->c_str());
            dir = path;
        }
    }
    init = Init::Done;
    return dir;
}

std::optional<std::string> icon_for_symbol(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    std::optional<fs::path> svg = zub::spec::vector_symbol_path(name);
    std::optional<fs::path> cache = symbolic_icon_cache_dir();
    if (!svg || !cache)
        return std::nullopt;
    std::string icon = std::string(name) + "-symbolic";
    fs::path png = *cache / (icon + ".symbolic.png");
    if (stale(png, *svg)) {
        std::optional<std::string> text = read_text(*svg);
        if (!text || !render_symbolic_png(*text, png))
            return std::nullopt;
        rescan_icon_theme();
    }
    return icon;
}

std::optional<std::string> icon_for_builtin_symbol(uint8_t symbol)
{
    if (std::optional<std::string_view> themed = symbol_icon_name(symbol))
        return std::string(*themed);
    std::optional<std::string> svg = zub::spec::builtin_symbol_svg(symbol);
    std::optional<fs::path> cache = symbolic_icon_cache_dir();
    if (!svg || !cache)
        return std::nullopt;
    std::string name(zub::spec::builtin_symbol_name(symbol));
    std::transform(
        name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::string icon = "zub-" + name + "-symbolic";
    fs::path png = *cache / (icon + ".symbolic.png");
    std::error_code error;
    if (!fs::exists(png, error)) {
        if (!render_symbolic_png(*svg, png))
            return std::nullopt;
        rescan_icon_theme();
    }
    return theme_has(icon) ? std::optional<std::string>(icon) : std::nullopt;
}

std::optional<std::string> blank_symbolic_icon()
{
    std::optional<fs::path> cache = symbolic_icon_cache_dir();
    if (!cache)
        return std::nullopt;
    constexpr std::string_view ICON = "zub-blank-symbolic";
    fs::path png = *cache / (std::string(ICON) + ".symbolic.png");
    std::error_code error;
    if (!fs::exists(png, error)) {
        GdkPixbuf* blank = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, SMALL_IMAGE_SIZE, SMALL_IMAGE_SIZE);
        gdk_pixbuf_fill(blank, 0);
        bool saved = save_png(blank, png);
        g_object_unref(blank);
        if (!saved)
            return std::nullopt;
        rescan_icon_theme();
    }
    return theme_has(ICON) ? std::optional<std::string>(ICON) : std::nullopt;
}

GtkWidget* image_for_builtin_symbol(uint8_t symbol, const std::optional<zub::spec::Rgba>& tint)
{
    std::optional<std::string> svg = zub::spec::builtin_symbol_svg(symbol);
    if (!svg)
        return nullptr;
    GdkPixbuf* pixbuf = render_svg_pixbuf(*svg, 2 * SMALL_IMAGE_SIZE);
    if (!pixbuf)
        return nullptr;
    GdkTexture* texture = texture_tinted(pixbuf, tint.value_or(default_symbolic_tint()));
    g_object_unref(pixbuf);
    return small_image(texture);
}

GtkWidget* image_for_name(std::string_view name, const std::optional<zub::spec::Rgba>& tint)
{
    zub::spec::Rgba colour = tint.value_or(default_symbolic_tint());
    std::optional<fs::path> svg = zub::spec::vector_symbol_path(name);
    std::error_code error;
    if (!svg && has_svg_extension(name) && fs::is_regular_file(fs::path(name), error))
        svg = fs::path(name);
    if (svg) {
        GdkPaintable* paintable = svg_paintable_new(svg->string(), colour, true, SMALL_IMAGE_SIZE);
        if (!paintable)
            return nullptr;
        GtkWidget* image = gtk_image_new_from_paintable(paintable);
        g_object_unref(paintable);
        gtk_widget_set_halign(image, GTK_ALIGN_CENTER);
        gtk_widget_set_valign(image, GTK_ALIGN_CENTER);
        return image;
    }
    std::optional<fs::path> file = zub::spec::resource_path(name);
    if (!file)
        return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file->c_str(), nullptr);
    if (!pixbuf)
        return nullptr;
    GdkTexture* texture = texture_tinted(pixbuf, colour);
    g_object_unref(pixbuf);
    return small_image(texture);
}

void set_window_icon(GtkWindow* window)
{
    std::optional<std::string> dir = zub::process::env_text("ZUB_ICON_THEME_DIR");
    std::optional<std::string> name = zub::process::env_text("ZUB_ICON_NAME");
    if (!dir || !name || !window)
        return;
    if (GtkIconTheme* theme = default_icon_theme())
        gtk_icon_theme_add_search_path(theme, dir->c_str());
    gtk_window_set_icon_name(window, name->c_str());
}

}
