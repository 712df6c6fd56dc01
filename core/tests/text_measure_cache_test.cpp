#include <zub/core/text/text_measure_cache.hpp>

#include <array>
#include <thread>

#include <gtest/gtest.h>

using namespace zub::core;

namespace {

using Metrics = std::array<double, 8>;

struct KeyCase {
    const char* name;
    std::string_view text;
    TextFontKey font;
    double size;
    std::string key;
};

TEST(TextMeasureCache, KeyTable)
{
    const KeyCase cases[] = {
        { "no family, no weight", "Hi", {}, 17.0, "4031000000000000:0:0:0:Hi" },
        { "size 12", "Hi", {}, 12.0, "4028000000000000:0:0:0:Hi" },
        { "family ab, text c", "c", { "ab", std::nullopt, 0 }, 12.0, "4028000000000000:0:0:2:abc" },
        { "family a, text bc", "bc", { "a", std::nullopt, 0 }, 12.0, "4028000000000000:0:0:1:abc" },
        { "weight index 3 and italic", "x", { "Sans", uint8_t(3), 1 }, 1.0,
            "3ff0000000000000:400:1:4:Sansx" },
        { "size 0 has no leading zeros", "", {}, 0.0, "0:0:0:0:" },
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(text_measure_key(c.text, c.font, c.size), c.key) << c.name;
}

TEST(TextMeasureCache, RotationAtFiveHundredTwelve)
{
    TextMeasureCache<Metrics> cache;
    auto text = [](int i) { return "t" + std::to_string(i); };
    for (int i = 0; i < 512; ++i)
        cache.insert(text(i), {}, 12.0, Metrics { double(i) });
    EXPECT_EQ(cache.current_size(), 512u);
    EXPECT_EQ(cache.previous_size(), 0u);

    cache.insert(text(512), {}, 12.0, Metrics { 512 });
    EXPECT_EQ(cache.current_size(), 1u) << "the 513th store rotates";
    EXPECT_EQ(cache.previous_size(), 512u);
    for (int i = 0; i < 512; i += 97)
        EXPECT_EQ(cache.lookup(text(i), {}, 12.0), (Metrics { double(i) }))
            << "still answered from the previous generation";

    // The looked-up entries moved into the current generation; lookups never rotate.
    EXPECT_EQ(cache.current_size(), 7u);
    uint64_t stores = 513;
    for (int i = 1000; cache.current_size() < 512; ++i, ++stores)
        cache.insert(text(i), {}, 12.0, Metrics {});
    cache.insert(text(5000), {}, 12.0, Metrics {});
    EXPECT_TRUE(cache.lookup(text(97), {}, 12.0)) << "brought back, it survived the second rotation";
    EXPECT_FALSE(cache.lookup(text(1), {}, 12.0)) << "not brought back, it is forgotten";
    EXPECT_EQ(cache.stores(), stores + 1);
    EXPECT_EQ(cache.hits(), 6u + 1u) << "six lookups after the first rotation, one after the second";
}

TEST(TextMeasureCache, FontAndSizeSeparateEntries)
{
    TextMeasureCache<Metrics> cache;
    cache.insert("Hi", { "Serif", std::nullopt, 0 }, 12.0, Metrics { 1 });
    EXPECT_FALSE(cache.lookup("Hi", { "Sans", std::nullopt, 0 }, 12.0));
    EXPECT_FALSE(cache.lookup("Hi", { "Serif", std::nullopt, 0 }, 13.0));
    EXPECT_FALSE(cache.lookup("Hi", { "Serif", uint8_t(0), 0 }, 12.0));
    EXPECT_TRUE(cache.lookup("Hi", { "Serif", std::nullopt, 0 }, 12.0));
}

TEST(NavViewWindows, NewestViewOfAWindowIsFound)
{
    std::thread([] {
        NodeId first { 1, 1 }, second { 2, 1 };
        register_nav_view_window(first, 10);
        EXPECT_EQ(nav_view_for_window(10), first);
        register_nav_view_window(second, 10);
        EXPECT_EQ(nav_view_for_window(10), second);
        register_nav_view_window(first, 10);
        EXPECT_EQ(nav_view_for_window(10), first) << "rebuilding moves its entry to the end";
        remove_nav_view(first);
        EXPECT_EQ(nav_view_for_window(10), second);
        EXPECT_FALSE(nav_view_for_window(11));
    }).join();
}

}
