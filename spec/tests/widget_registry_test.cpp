#include <zub/reactive/panic.hpp>
#include <zub/spec/widget_registry.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zub::spec;

namespace {

TEST(WidgetRegistry, ForgetWidgetEmptiesEveryRegistryOfTheThreadAndCallsRemovalOnce)
{
    std::vector<std::string> removed;
    WidgetRegistry<std::string> plain;
    WidgetRegistry<std::string> with_removal([&](std::string v) { removed.push_back(v); });
    plain.insert(0x1000, "a");
    plain.insert(0x2000, "b");
    with_removal.insert(0x1000, "c");

    forget_widget(0x1000);
    EXPECT_FALSE(plain.get(0x1000));
    EXPECT_FALSE(with_removal.contains(0x1000));
    EXPECT_EQ(plain.get(0x2000), "b");
    EXPECT_EQ(removed, std::vector<std::string> { "c" });

    forget_widget(0x1000);
    EXPECT_EQ(removed.size(), 1u);
}

TEST(WidgetRegistry, RemoveWithARemovalCallbackAnswersNone)
{
    int calls = 0;
    WidgetRegistry<int> registry([&](int v) { calls += v; });
    registry.insert(7, 5);
    EXPECT_FALSE(registry.remove(7));
    EXPECT_EQ(calls, 5);
    EXPECT_FALSE(registry.remove(7));
    EXPECT_EQ(calls, 5);

    WidgetRegistry<int> plain;
    plain.insert(7, 3);
    EXPECT_EQ(plain.remove(7), 3);
}

TEST(WidgetRegistry, UpdateStartsFromTheDefaultAndStoresTheResult)
{
    WidgetRegistry<int> registry;
    int answer = registry.update(9, [](int& v) {
        v += 4;
        return v * 10;
    });
    EXPECT_EQ(answer, 40);
    EXPECT_EQ(registry.get(9), 4);
    EXPECT_EQ(registry.insert(9, 6), 4);
}

TEST(WidgetRegistry, ARemovalCallbackMayUseItsOwnRegistry)
{
    WidgetRegistry<int>* self = nullptr;
    WidgetRegistry<int> registry([&](int v) {
        if (v == 1)
            self->insert(99, 2);
    });
    self = &registry;
    registry.insert(5, 1);
    forget_widget(5);
    EXPECT_EQ(registry.get(99), 2);
    EXPECT_FALSE(registry.contains(5));
}

TEST(WidgetRegistry, ConflictingBorrowPanics)
{
    WidgetRegistry<int> registry;
    registry.insert(1, 1);
    try {
        registry.for_each([&](WidgetKey, int) { registry.insert(2, 2); });
        FAIL() << "no panic";
    } catch (const zub::Panic& p) {
        EXPECT_EQ(p.message(), "already borrowed");
    }
    EXPECT_FALSE(registry.contains(2));
}

TEST(WidgetRegistry, ARegistryMadeDuringForgetIsNotVisitedByThatRun)
{
    std::unique_ptr<WidgetRegistry<int>> late;
    WidgetRegistry<int> first([&](int) {
        late = std::make_unique<WidgetRegistry<int>>();
        late->insert(3, 8);
    });
    first.insert(3, 1);
    forget_widget(3);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->get(3), 8);
    forget_widget(3);
    EXPECT_FALSE(late->contains(3));
}

}
