#include <zub/spec/accessibility.hpp>
#include <zub/spec/image_format.hpp>
#include <zub/spec/text_util.hpp>

#include <gtest/gtest.h>

using namespace zub::spec;

namespace {

TEST(ImageSniff, Signatures)
{
    using V = std::vector<uint8_t>;
    using namespace std::string_literals;
    auto bytes = [](std::string s) { return V(s.begin(), s.end()); };
    struct Case {
        const char* name;
        V data;
        std::optional<ImageFormat> expected;
    } cases[] = {
        { "png", { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A }, ImageFormat::Png },
        { "png_truncated", { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A }, std::nullopt },
        { "bmp_two_bytes", bytes("BM"), ImageFormat::Bmp },
        { "bmp_long", bytes("BMxxxxxxxxxxxx"), ImageFormat::Bmp },
        { "one_byte", bytes("B"), std::nullopt },
        { "empty", {}, std::nullopt },
        { "jpeg", { 0xFF, 0xD8, 0xFF }, ImageFormat::Jpeg },
        { "gif89a", bytes("GIF89a"), ImageFormat::Gif },
        { "gif87a", bytes("GIF87a..."), ImageFormat::Gif },
        { "gif88a", bytes("GIF88a"), std::nullopt },
        { "gif_short", bytes("GIF89"), std::nullopt },
        { "tiff_le", { 0x49, 0x49, 0x2A, 0x00 }, ImageFormat::Tiff },
        { "tiff_be", { 0x4D, 0x4D, 0x00, 0x2A }, ImageFormat::Tiff },
        { "webp", bytes("RIFF\x10\0\0\0WEBP"s), ImageFormat::WebP },
        { "riff_wave", bytes("RIFF\x10\0\0\0WAVE"s), std::nullopt },
        { "heic",
            bytes("\0\0\0\x18"
                  "ftypheic"s),
            ImageFormat::Heif },
        { "mif1",
            bytes("\0\0\0\x18"
                  "ftypmif1"s),
            ImageFormat::Heif },
        { "avif_not_heif",
            bytes("\0\0\0\x18"
                  "ftypavif"s),
            std::nullopt },
        { "eleven_bytes",
            bytes("\0\0\0\x18"
                  "ftyphei"s),
            std::nullopt },
        { "text", bytes("hello world!"), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sniff_image_format(c.data), c.expected) << c.name;
}

TEST(ErrorTexts, DisplayForms)
{
    EXPECT_EQ(to_string(ImageError::Undecodable), "the bytes are not a decodable image");
    EXPECT_EQ(to_string(ImageError::CannotEncode), "this backend cannot encode that format");
    EXPECT_EQ(to_string(ImageError::Unavailable), "image support is unavailable on this backend");
    EXPECT_EQ(to_string(ImageError::Released), "the image was released");
    EXPECT_EQ(ExportError::too_large(20000, 30000).text(),
        "a 20000 \xc3\x97 30000 pixel bitmap is too large to render");
    EXPECT_EQ(ExportError::unavailable().text(), "this export is unavailable on this backend");
    EXPECT_EQ(ExportError::empty().text(), "the drawing has no size or the PDF has no pages");
    EXPECT_EQ(ExportError::failed("no memory").text(), "rendering failed: no memory");
}

TEST(AccessibilityMerge, Rules)
{
    Accessibility target;
    target.label = "old";
    target.value = "v";
    target.role = AccessibilityRole::Heading;
    target.level = 2;
    target.hidden = true;
    target.selected = true;
    Accessibility unchanged = target;
    target.merge(Accessibility {});
    EXPECT_EQ(target, unchanged);

    Accessibility update;
    update.label = "new";
    update.identifier = "elem";
    update.role = AccessibilityRole::Button;
    update.level = 0;
    update.second_flag = true;
    update.selected = false;
    target.merge(update);
    EXPECT_EQ(target.label, "new");
    EXPECT_EQ(target.value, "v");
    EXPECT_EQ(target.identifier, "elem");
    EXPECT_EQ(target.role, AccessibilityRole::Button);
    EXPECT_EQ(target.level, 0);
    EXPECT_TRUE(target.hidden); // never cleared
    EXPECT_TRUE(target.second_flag);
    EXPECT_EQ(target.selected, false);
}

TEST(UrlRoutePart, Cases)
{
    struct Case {
        const char* url;
        const char* route;
    } cases[] = {
        { "vitrello://lists/a", "lists/a" },
        { "a://b://c", "b://c" },
        { "no-scheme", "no-scheme" },
        { "://", "" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(url_route_part(c.url), c.route) << c.url;
}

TEST(TextUtilities, TrimAndShare)
{
    EXPECT_EQ(trimmed_text("  a b \t\n"), "a b");
    EXPECT_EQ(trimmed_text("\xe3\x80\x80x\xc2\xa0"), "x"); // ideographic and no-break space
    EXPECT_EQ(trimmed_text("\xc3\xa9"), "\xc3\xa9");
    EXPECT_EQ(trimmed_text("   "), "");
    auto shared = shared_text("abc");
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_EQ(*shared, "abc");
    EXPECT_EQ(exact_text(std::string("xyz")), "xyz");
    EXPECT_EQ(owned_text("q"), "q");
}

struct Item {
    std::string id;
    bool toggle { false };
    bool on { false };
};

TEST(ToolbarItems, InsertRemoveUpdate)
{
    std::vector<Item> list { { "a" }, { "b" } };
    toolbar_items_insert(list, 99, Item { "c" });
    toolbar_items_insert(list, 0, Item { "t", true });
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].id, "t");
    EXPECT_EQ(list[3].id, "c");
    auto set_on = [](Item& item) {
        if (!item.toggle)
            return false;
        item.on = true;
        return true;
    };
    EXPECT_TRUE(toolbar_items_update(list, "t", set_on));
    EXPECT_TRUE(list[0].on);
    EXPECT_FALSE(toolbar_items_update(list, "a", set_on)); // does not fit the kind
    EXPECT_FALSE(toolbar_items_update(list, "zz", set_on));
    auto removed = toolbar_items_remove(list, "b");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->id, "b");
    EXPECT_EQ(list.size(), 3u);
    EXPECT_FALSE(toolbar_items_remove(list, "b"));
}

}
