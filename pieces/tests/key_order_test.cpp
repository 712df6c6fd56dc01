#include <gtest/gtest.h>

#include <zub/pieces/key_order.hpp>

namespace zub::pieces {
namespace {

    using model::Key;

    constexpr uint64_t A = 10, B = 20, C = 30;

    TEST(KeyOrder, MovesOneKeyWhenBothIndicesAreInside)
    {
        struct Case {
            const char* name;
            uint64_t from;
            uint64_t to;
            std::vector<uint64_t> after;
        };
        const Case cases[] = {
            { "first to last", 0, 2, { B, C, A } },
            { "last to first", 2, 0, { C, A, B } },
            { "to the middle", 0, 1, { B, A, C } },
            { "onto itself", 1, 1, { A, B, C } },
            { "from the count", 3, 0, { A, B, C } },
            { "to the count", 0, 3, { A, B, C } },
            { "far past the end", 0, UINT64_MAX, { A, B, C } },
        };
        for (const Case& c : cases) {
            KeyOrder order;
            const Key keys[] = { Key(A), Key(B), Key(C) };
            EXPECT_EQ(*order.snapshot(keys), (std::vector<uint64_t> { A, B, C })) << c.name;
            order.move_key(c.from, c.to);
            EXPECT_EQ(*order.keys(), c.after) << c.name;
        }
    }

    TEST(KeyOrder, ASnapshotReplacesAMovedOrderAndAnEmptyOrderMovesNothing)
    {
        KeyOrder order;
        order.move_key(0, 0);
        EXPECT_EQ(order.size(), 0u);
        EXPECT_EQ(order.at(0), std::nullopt);

        const Key keys[] = { Key(A), Key(B), Key(C) };
        order.snapshot(keys);
        order.move_key(0, 2);
        order.remove(5);
        EXPECT_EQ(*order.keys(), (std::vector<uint64_t> { B, C, A }));
        const Key later[] = { Key(C), Key(A), Key(B), Key(40) };
        EXPECT_EQ(*order.snapshot(later), (std::vector<uint64_t> { C, A, B, 40 }));
        EXPECT_EQ(*order.keys(), (std::vector<uint64_t> { C, A, B, 40 }))
            << "the source's order, not the moved one";
        RowKeys answered = order.keys();
        order.remove(1);
        EXPECT_EQ(*order.keys(), (std::vector<uint64_t> { C, B, 40 }));
        order.move_key(0, 1);
        EXPECT_EQ(*order.keys(), (std::vector<uint64_t> { B, C, 40 }));
        EXPECT_EQ(*answered, (std::vector<uint64_t> { C, A, B, 40 }))
            << "the edits leave the keys answered before as they were";
        EXPECT_EQ(order.at(2), 40u);
    }

}
}
