#include <gtest/gtest.h>

#include <zub/persistence/value_pool.hpp>

namespace zub::persistence {
namespace {

    SharedBytes bytes(size_t n) { return std::make_shared<const std::vector<uint8_t>>(n, uint8_t(7)); }
    PoolKey key(uint64_t record, std::string_view field = "title", uint64_t model = 1)
    {
        return { model, record, field };
    }

    std::vector<uint64_t> records(const ValuePool& pool)
    {
        std::vector<uint64_t> out;
        for (const PoolKey& k : pool.order())
            out.push_back(k.record);
        return out;
    }

    TEST(ValuePool, GivesUpTheOldestRetentionFirst)
    {
        ValuePool pool;
        pool.retain(key(1), bytes(4), 10);
        pool.retain(key(2), bytes(4), 10);
        pool.retain(key(3), bytes(4), 10);
        EXPECT_EQ(records(pool), (std::vector<uint64_t> { 2, 3 }));
        EXPECT_EQ(pool.total(), 8u);

        ValuePool renewed;
        for (uint64_t r : { 1, 2, 3, 1 })
            renewed.retain(key(r), bytes(4), 12);
        EXPECT_EQ(records(renewed), (std::vector<uint64_t> { 2, 3, 1 }));
        renewed.retain(key(4), bytes(4), 12);
        EXPECT_EQ(records(renewed), (std::vector<uint64_t> { 3, 1, 4 })) << "b goes first";
    }

    TEST(ValuePool, SizesAtAndOverTheBudget)
    {
        ValuePool pool;
        pool.retain(key(1), bytes(4), 10);
        pool.retain(key(2), bytes(4), 10);
        pool.retain(key(3), bytes(11), 10);
        EXPECT_EQ(records(pool), (std::vector<uint64_t> { 1, 2 })) << "too large: not kept, others untouched";
        pool.retain(key(1), bytes(11), 10);
        EXPECT_FALSE(pool.holds(key(1))) << "the earlier value under its key is gone";
        EXPECT_EQ(pool.total(), 4u);
        pool.retain(key(5), bytes(10), 10);
        EXPECT_EQ(records(pool), std::vector<uint64_t> { 5 })
            << "exactly the budget pushes out every older value";

        ValuePool shrink;
        shrink.retain(key(1), bytes(6), 100);
        shrink.retain(key(1), bytes(2), 100);
        EXPECT_EQ(shrink.total(), 2u);
        shrink.retain(key(2), bytes(0), 100);
        EXPECT_TRUE(shrink.holds(key(2)));
        EXPECT_EQ(shrink.total(), 2u);
        shrink.forget(key(9));
        EXPECT_EQ(shrink.size(), 2u);
    }

    TEST(ValuePool, ForgetsRecordsAndTypes)
    {
        ValuePool pool;
        pool.retain(key(1, "title", 1), bytes(1), 100);
        pool.retain(key(1, "body", 1), bytes(1), 100);
        pool.retain(key(2, "title", 2), bytes(1), 100);
        pool.retain(key(3, "title", 1), bytes(1), 100);
        pool.retain(key(4, "title", 2), bytes(1), 100);
        pool.forget_record(1, 1);
        EXPECT_EQ(records(pool), (std::vector<uint64_t> { 2, 3, 4 }));
        pool.forget_type(2);
        EXPECT_EQ(records(pool), std::vector<uint64_t> { 3 });
        EXPECT_EQ(pool.total(), 1u);
    }

}
}
