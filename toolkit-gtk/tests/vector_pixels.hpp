#pragma once

// Sample vector documents and reading back what a paintable draws, for the vector image tests.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace zub::gtk::test {

// A 24 × 24 symbol: a black square from (6, 6) to (18, 18) on a clear ground.
inline const std::string SQUARE_SVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
                                      "viewBox=\"0 0 24 24\"><path d=\"M6 6h12v12H6z\" fill=\"#000\"/></svg>";

inline void write_text(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The pixels the paintable draws at w × h, rendered by the window's renderer, as straight-alpha
// 0xAARRGGBB; empty when it draws nothing.
inline std::vector<uint32_t> paintable_pixels(GdkPaintable* paintable, int w, int h, GtkWidget* window)
{
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), w, h);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (!node)
        return {};
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window));
    EXPECT_TRUE(renderer);
    graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, float(w), float(h));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
    gsk_render_node_unref(node);
    std::vector<guchar> data(size_t(w) * size_t(h) * 4);
    gdk_texture_download(texture, data.data(), size_t(w) * 4);
    g_object_unref(texture);
    std::vector<uint32_t> out;
    for (size_t i = 0; i < data.size(); i += 4) {
        // Premultiplied B, G, R, A in memory.
        uint32_t a = data[i + 3];
        auto un = [&](guchar c) { return a ? uint32_t((c * 255 + a / 2) / a) : 0u; };
        out.push_back((a << 24) | (un(data[i + 2]) << 16) | (un(data[i + 1]) << 8) | un(data[i]));
    }
    return out;
}

// The icon theme of the display, made to look only in `folder` while the test runs.
class ThemeFolder {
public:
    explicit ThemeFolder(const std::filesystem::path& folder)
        : m_theme(gtk_icon_theme_get_for_display(gdk_display_get_default()))
        , m_folder(folder)
    {
        m_search = gtk_icon_theme_get_search_path(m_theme);
        m_resources = gtk_icon_theme_get_resource_path(m_theme);
        const char* no_resources[] = { nullptr };
        gtk_icon_theme_set_resource_path(m_theme, no_resources);
        rescan();
    }
    ~ThemeFolder()
    {
        gtk_icon_theme_set_search_path(m_theme, m_search);
        gtk_icon_theme_set_resource_path(m_theme, m_resources);
        g_strfreev(m_search);
        g_strfreev(m_resources);
    }
    // An icon of the fallback theme, found in a folder of the theme's own layout.
    void add(const std::string& icon)
    {
        std::filesystem::path theme = m_folder / "hicolor";
        std::filesystem::create_directories(theme / "scalable" / "actions");
        write_text(theme / "index.theme",
            "[Icon Theme]\nName=Hicolor\nDirectories=scalable/actions\n\n"
            "[scalable/actions]\nSize=16\nMinSize=1\nMaxSize=512\nType=Scalable\n");
        write_text(theme / "scalable" / "actions" / (icon + ".svg"), SQUARE_SVG);
        rescan();
    }
    void rescan()
    {
        const char* only[] = { m_folder.c_str(), nullptr };
        gtk_icon_theme_set_search_path(m_theme, only);
    }

private:
    GtkIconTheme* m_theme;
    std::filesystem::path m_folder;
    char** m_search { nullptr };
    char** m_resources { nullptr };
};

// Whether two colours differ by at most `tolerance` in every channel.
inline bool near_argb(uint32_t a, uint32_t b, int tolerance = 3)
{
    for (int shift = 0; shift < 32; shift += 8) {
        int x = int((a >> shift) & 0xff), y = int((b >> shift) & 0xff);
        if (std::abs(x - y) > tolerance)
            return false;
    }
    return true;
}

}
