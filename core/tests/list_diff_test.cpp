#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>

#include <zub/core/lists/list_ops.hpp>
#include <zub/core/lists/shared_ends.hpp>

namespace zub::core {
namespace {

    using Keys = std::vector<uint64_t>;
    using Ops = std::vector<ListOp>;
    constexpr uint64_t A = 1, B = 2, C = 3, D = 4, E = 5, HEADER = 100, EMPTY = 101;

    Keys range(uint64_t first, uint64_t count)
    {
        Keys keys(count);
        std::iota(keys.begin(), keys.end(), first);
        return keys;
    }

    Keys concat(Keys a, const Keys& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Every length around the block sizes and every place of a difference, against a plain walk.
    template <class T> void check_shared_ends(size_t block)
    {
        for (size_t n : { size_t(0), size_t(1), block - 1, block, block + 1, 2 * block + 3 }) {
            std::vector<T> a(n);
            for (size_t k = 0; k < n; ++k)
                a[k] = T(k % 97 + 1);
            std::vector<std::optional<size_t>> places { std::nullopt };
            for (size_t at : { size_t(0), size_t(1), block - 1, block, block + 1, n / 2, n - 1 })
                if (at < n)
                    places.push_back(at);
            for (std::optional<size_t> place : places) {
                SCOPED_TRACE(::testing::Message() << "n " << n << " differing at " << place.value_or(n));
                std::vector<T> b = a;
                if (place)
                    b[*place] = T(0);
                size_t head = 0;
                while (head < n && a[head] == b[head])
                    ++head;
                size_t tail = 0;
                while (tail < n && a[n - 1 - tail] == b[n - 1 - tail])
                    ++tail;
                EXPECT_EQ(shared_prefix(a.data(), b.data(), n), head);
                EXPECT_EQ(shared_suffix(a.data() + n, b.data() + n, n), tail);
                EXPECT_EQ(head, place.value_or(n));
            }
        }
    }

    TEST(SharedEnds, KeysAndBytesAgreeWithAWalkOneByOne)
    {
        check_shared_ends<uint64_t>(4096 / sizeof(uint64_t));
        check_shared_ends<char>(4096);
        // Only part of the sequences is looked at: a difference past `n` is not seen.
        Keys a = range(1, 10);
        Keys b = concat(range(1, 6), { 0, 0, 0, 0 });
        EXPECT_EQ(shared_prefix(a.data(), b.data(), 6), 6u);
        EXPECT_EQ(shared_suffix(a.data() + 4, b.data() + 4, 4), 4u);
    }

    TEST(DiffEntryKeys, Table)
    {
        struct Case {
            const char* name;
            Keys old_keys;
            Keys new_keys;
            std::optional<Ops> ops;
        };
        const Case cases[] = {
            { "unchanged", { A, B, C }, { A, B, C }, Ops {} },
            { "both empty", {}, {}, Ops {} },
            { "appended", { A, B }, { A, B, C, D }, Ops { ListOp::insert(2), ListOp::insert(2) } },
            { "removed in the middle", { A, B, C }, { A, C }, Ops { ListOp::remove(1) } },
            { "moved to the front and appended", { A, B, C }, { C, A, B, D },
                Ops { ListOp::insert(3), ListOp::move(2, 0) } },
            { "no key in common", { A, B, C }, { D, E }, std::nullopt },
            { "key twice in new", { A, B }, { A, B, A }, std::nullopt },
            { "key twice in new, general path", { A, B }, { B, A, B }, std::nullopt },
            { "key twice in old", { A, B, A }, { A, B }, std::nullopt },
            { "to empty", { A }, {}, std::nullopt },
            { "from empty", {}, { A }, std::nullopt },
            { "empty view gives way to rows", { HEADER, EMPTY }, { HEADER, A, B, C },
                Ops { ListOp::remove(1), ListOp::insert(1), ListOp::insert(1), ListOp::insert(1) } },
            { "rows give way to the empty view", { HEADER, A, B, C }, { HEADER, EMPTY },
                Ops { ListOp::remove(3), ListOp::remove(2), ListOp::remove(1), ListOp::insert(1) } },
            { "empty view alone to rows", { EMPTY }, { A, B, C }, std::nullopt },
            { "swap keeps the last of the pair", { A, B }, { B, A }, Ops { ListOp::move(0, 1) } },
            { "512 appended", { A }, concat({ A }, range(1000, 512)), Ops(512, ListOp::insert(1)) },
            { "513 appended", { A }, concat({ A }, range(1000, 513)), std::nullopt },
            { "513 removed and inserted", concat({ A }, range(1000, 300)), concat({ A }, range(5000, 213)),
                std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(diff_entry_keys(c.old_keys, c.new_keys), c.ops) << c.name;
    }

    // Applies the ops to the old keys; inserted entries are 0, which no test key uses.
    Keys apply_ops(Keys keys, const Ops& ops)
    {
        for (const ListOp& op : ops) {
            switch (ListOpTag(op.tag)) {
            case ListOpTag::Insert:
                EXPECT_LE(op.a, keys.size());
                keys.insert(keys.begin() + ptrdiff_t(op.a), 0);
                break;
            case ListOpTag::Remove:
                EXPECT_LT(op.a, keys.size());
                keys.erase(keys.begin() + ptrdiff_t(op.a));
                break;
            case ListOpTag::Move: {
                EXPECT_LT(op.a, keys.size());
                uint64_t key = keys[op.a];
                keys.erase(keys.begin() + ptrdiff_t(op.a));
                EXPECT_LE(op.b, keys.size());
                keys.insert(keys.begin() + ptrdiff_t(op.b), key);
                break;
            }
            }
        }
        return keys;
    }

    TEST(DiffEntryKeys, AppliedOpsGiveTheNewSequence)
    {
        std::mt19937_64 random(20261215);
        int incremental = 0;
        for (int round = 0; round < 2000; ++round) {
            size_t old_size = random() % 40;
            Keys old_keys = range(1, old_size);
            std::shuffle(old_keys.begin(), old_keys.end(), random);
            // Keep some, drop some, add some fresh keys, then shuffle part of it.
            Keys new_keys;
            for (uint64_t key : old_keys)
                if (random() % 4 != 0)
                    new_keys.push_back(key);
            size_t fresh = random() % 8;
            for (size_t i = 0; i < fresh; ++i)
                new_keys.insert(new_keys.begin() + ptrdiff_t(random() % (new_keys.size() + 1)), 1000 + i);
            size_t swaps = random() % 4;
            for (size_t i = 0; i < swaps && new_keys.size() > 1; ++i)
                std::swap(new_keys[random() % new_keys.size()], new_keys[random() % new_keys.size()]);

            std::optional<Ops> ops = diff_entry_keys(old_keys, new_keys);
            if (!ops)
                continue;
            ++incremental;
            // Removes first, in descending position.
            size_t removes = 0;
            while (removes < ops->size() && (*ops)[removes].tag == uint64_t(ListOpTag::Remove))
                ++removes;
            for (size_t i = removes; i < ops->size(); ++i)
                ASSERT_NE((*ops)[i].tag, uint64_t(ListOpTag::Remove)) << "round " << round;
            for (size_t i = 1; i < removes; ++i)
                ASSERT_GT((*ops)[i - 1].a, (*ops)[i].a) << "round " << round;

            Keys result = apply_ops(old_keys, *ops);
            ASSERT_EQ(result.size(), new_keys.size()) << "round " << round;
            for (size_t i = 0; i < result.size(); ++i) {
                bool was_old = std::find(old_keys.begin(), old_keys.end(), new_keys[i]) != old_keys.end();
                ASSERT_EQ(result[i], was_old ? new_keys[i] : 0) << "round " << round << " position " << i;
            }
        }
        // Most rounds share keys; nearly all must diff incrementally.
        EXPECT_GT(incremental, 1500);
    }

    TEST(DiffEntryKeys, LargeShuffleWithinTheLimitStaysIncremental)
    {
        std::mt19937_64 random(7);
        Keys old_keys = range(1, 10000);
        Keys new_keys = old_keys;
        for (int i = 0; i < 100; ++i)
            std::swap(new_keys[random() % new_keys.size()], new_keys[random() % new_keys.size()]);
        std::optional<Ops> ops = diff_entry_keys(old_keys, new_keys);
        ASSERT_TRUE(ops);
        EXPECT_LE(ops->size(), 200u);
        EXPECT_EQ(apply_ops(old_keys, *ops), new_keys);
    }

    TEST(PositionalChange, Table)
    {
        using Shape = PositionalChange::Shape;
        struct Case {
            const char* name;
            Keys old_keys;
            Keys new_keys;
            std::optional<Ops> ops;
            Shape shape { Shape::Splice };
        };
        const Case cases[] = {
            { "unchanged", { A, B, C }, { A, B, C }, Ops {} },
            { "both empty", {}, {}, Ops {} },
            { "inserted in the middle", { A, B, C }, { A, D, E, B, C },
                Ops { ListOp::insert(1), ListOp::insert(1) } },
            { "appended", { A, B }, { A, B, C }, Ops { ListOp::insert(2) } },
            { "removed at the front", { A, B, C, D }, { C, D },
                Ops { ListOp::remove(1), ListOp::remove(0) } },
            { "replaced", { A, B, C }, { A, D, C }, Ops { ListOp::remove(1), ListOp::insert(1) } },
            { "moved down", { A, B, C, D, E }, { A, C, D, B, E }, Ops { ListOp::move(1, 3) },
                Shape::MoveForward },
            { "moved up", { A, B, C, D, E }, { A, D, B, C, E }, Ops { ListOp::move(3, 1) },
                Shape::MoveBackward },
            { "swapped neighbours", { A, B }, { B, A }, Ops { ListOp::move(0, 1) }, Shape::MoveForward },
            { "a duplicate already there is no obstacle", { A, B, A }, { A, C, B, A },
                Ops { ListOp::insert(1) } },
            { "an inserted key that is there already", { A, B, C }, { A, B, A, C }, std::nullopt },
            { "a key inserted twice", { A, B }, { A, C, C, B }, std::nullopt },
            { "a replacement by a key that is there already", { A, B, C }, { A, C, C }, std::nullopt },
            { "an inserted key that is there after it", { A, B, C }, { A, C, B, C }, std::nullopt },
            { "a run of nine new keys", { A, B }, concat(concat({ A }, range(1000, 9)), { B }),
                Ops(9, ListOp::insert(1)) },
            { "a run of nine holding a key that is there already", { A, B },
                concat(concat({ A }, concat(range(1000, 8), { B })), { B }), std::nullopt },
            { "a run of nine holding one key twice", { A, B },
                concat(concat({ A }, concat(range(1000, 8), { 1003 })), { B }), std::nullopt },
            { "two moves", { A, B, C, D }, { B, A, D, C }, std::nullopt },
            { "nothing in common", { A, B, C }, { D, E }, std::nullopt },
            { "a replaced run that holds a moved key", { A, B, C, D }, { A, C, E, D }, std::nullopt },
            { "to empty", { A }, {}, std::nullopt },
            { "from empty", {}, { A }, std::nullopt },
            { "513 inserted", { A }, concat({ A }, range(1000, 513)), std::nullopt },
            { "65 replaced", concat({ A }, range(1000, 33)), concat({ A }, range(2000, 32)), std::nullopt },
        };
        for (const Case& c : cases) {
            std::optional<PositionalChange> change = positional_change(c.old_keys, c.new_keys);
            ASSERT_EQ(change.has_value(), c.ops.has_value()) << c.name;
            if (!change)
                continue;
            EXPECT_EQ(change->ops, *c.ops) << c.name;
            EXPECT_EQ(change->shape, c.shape) << c.name;
        }
    }

    // For single random edits of a long sequence: the ops give the new sequence, and every old
    // entry that stays is mapped to the place its key now has.
    TEST(PositionalChange, OneEditAnywhereIsFoundAndEveryEntryFollowsIt)
    {
        std::mt19937_64 random(20261217);
        uint64_t next = 100000;
        Keys keys = range(1, 300);
        for (int round = 0; round < 3000; ++round) {
            Keys old_keys = keys;
            uint64_t n = keys.size();
            uint64_t at = random() % (n + 1);
            switch (random() % 3) {
            case 0:
                for (uint64_t k = 0, count = 1 + random() % 5; k < count; ++k)
                    keys.insert(keys.begin() + ptrdiff_t(at + k), next++);
                break;
            case 1:
                if (n > 10)
                    keys.erase(keys.begin() + ptrdiff_t(std::min(at, n - 3)),
                        keys.begin() + ptrdiff_t(std::min(at, n - 3) + 1 + random() % 2));
                break;
            default: {
                uint64_t from = random() % n;
                uint64_t to = random() % n;
                uint64_t moved = keys[from];
                keys.erase(keys.begin() + ptrdiff_t(from));
                keys.insert(keys.begin() + ptrdiff_t(to), moved);
            }
            }
            std::optional<PositionalChange> change = positional_change(old_keys, keys);
            ASSERT_TRUE(change) << "round " << round;
            Keys result = apply_ops(old_keys, change->ops);
            ASSERT_EQ(result.size(), keys.size()) << "round " << round;
            for (uint64_t i = 0; i < old_keys.size(); ++i) {
                std::optional<uint64_t> now = change->new_position(i);
                auto found = std::find(keys.begin(), keys.end(), old_keys[i]);
                if (found == keys.end()) {
                    ASSERT_FALSE(now) << "round " << round << " entry " << i;
                    continue;
                }
                ASSERT_TRUE(now) << "round " << round << " entry " << i;
                ASSERT_EQ(*now, uint64_t(found - keys.begin())) << "round " << round << " entry " << i;
                ASSERT_EQ(result[*now], old_keys[i]) << "round " << round;
            }
        }
    }

}
}
