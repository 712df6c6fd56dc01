#include <cstdio>
#include <functional>
#include <sstream>

#include <zub/pieces/row_store.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>
#include <zub/testing/processes.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Signal;

    std::string hex(std::string_view bytes)
    {
        std::string out;
        char digits[3];
        for (unsigned char byte : bytes) {
            std::snprintf(digits, sizeof digits, "%02x", byte);
            out += digits;
        }
        return out;
    }

    // CPython's hash of bytes is SipHash-1-3; with PYTHONHASHSEED=0 both of its keys are zero.
    TEST(RowKeyTest, TheDigestIsSipHash13WithZeroKeysAsPythonComputesIt)
    {
        std::vector<std::string> inputs { std::string("\xff", 1), "7", "abc", "0123456", "01234567",
            "012345678", "a longer text of more than two blocks of eight bytes", std::string("\0\0\0\0", 4) };
        std::string script = "import sys\nfor line in sys.stdin.read().split():\n"
                             "    print(hash(bytes.fromhex(line)) & (2**64 - 1))\n";
        std::string input;
        for (const std::string& bytes : inputs)
            input += hex(bytes) + "\n";
        zub::testing::CommandResult python
            = zub::testing::run_tool({ "env", "PYTHONHASHSEED=0", "python3", "-c", script }, input);
        ASSERT_EQ(python.status, 0);
        std::istringstream answers(python.output);
        for (const std::string& bytes : inputs) {
            SCOPED_TRACE(hex(bytes));
            uint64_t expected = 0;
            ASSERT_TRUE(answers >> expected);
            EXPECT_EQ(siphash13(bytes), expected);
        }
    }

    TEST(RowKeyTest, KeyValuesAreEncodedByKind)
    {
        struct Case {
            const char* name;
            uint64_t key;
            std::string encoding;
        };
        for (const Case& c : {
                 Case { "text", row_key("7"), std::string("7\xff", 2) },
                 Case { "empty text", row_key(""), std::string("\xff", 1) },
                 Case { "64-bit", row_key(uint64_t(7)), std::string("\x07\0\0\0\0\0\0\0", 8) },
                 Case { "signed 64-bit", row_key(int64_t(-2)),
                     std::string("\xfe\xff\xff\xff\xff\xff\xff\xff", 8) },
                 Case { "32-bit", row_key(uint32_t(0x01020304)), std::string("\x04\x03\x02\x01", 4) },
                 Case { "pair", row_key(std::pair<uint32_t, uint64_t>(1, 2)),
                     std::string("\x01\0\0\0\x02\0\0\0\0\0\0\0", 12) },
             }) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.key, siphash13(c.encoding));
        }
        EXPECT_NE(row_key("7"), row_key(uint64_t(7))) << "a text digit and an integer differ";
        EXPECT_EQ(row_key(std::string("same")), row_key("same"));
    }

    struct Item {
        std::string id;
        int value { 0 };
        bool operator==(const Item&) const = default;
    };

    class RowStoreTest : public PieceTest {
    protected:
        std::vector<Item> items { { "a", 1 }, { "b", 2 }, { "a", 3 } };
        std::shared_ptr<RowStore<Item, std::string>> store = std::make_shared<RowStore<Item, std::string>>(
            std::make_shared<RowStore<Item, std::string>::Items>([this] { return items; }),
            std::make_shared<RowStore<Item, std::string>::KeyOf>([](const Item& item) { return item.id; }));
    };

    TEST_F(RowStoreTest, RefreshKeysEveryRowAndEqualKeyValuesShareAKey)
    {
        EXPECT_EQ(*store->refresh(), (std::vector<uint64_t> { row_key("a"), row_key("b"), row_key("a") }));
        EXPECT_EQ(store->row_count(), 3u);
        EXPECT_EQ(store->row_key_at(1), row_key("b"));
        EXPECT_EQ(store->row_key_at(3), 0u) << "past the end";

        items.clear();
        EXPECT_TRUE(store->refresh()->empty());
        EXPECT_EQ(store->row_count(), 0u);
        EXPECT_EQ(store->row_key_at(0), 0u);
        EXPECT_FALSE(store->row_signals(0));
    }

    TEST_F(RowStoreTest, TheKeyFunctionMayReadTheStoreDuringARefresh)
    {
        store->refresh();
        std::vector<uint64_t> seen;
        auto reading = std::make_shared<RowStore<Item, std::string>>(
            std::make_shared<RowStore<Item, std::string>::Items>([this] { return items; }),
            std::make_shared<RowStore<Item, std::string>::KeyOf>([&](const Item& item) {
                seen.push_back(store->row_count() + store->row_key_at(0));
                return item.id;
            }));
        store = reading;
        EXPECT_NO_THROW(store->refresh());
        EXPECT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen.front(), 0u) << "the store was empty while its rows were keyed";
    }

    // Each step's rows, the store's edits before it, and how many rows the refresh keys at most:
    // the keys always equal those of keying every row afresh.
    TEST_F(RowStoreTest, ARefreshKeysOnlyTheRowsThatChangedAndEndsWithEveryRowsKey)
    {
        int keyed = 0;
        store = std::make_shared<RowStore<Item, std::string>>(
            std::make_shared<RowStore<Item, std::string>::Items>([this] { return items; }),
            std::make_shared<RowStore<Item, std::string>::KeyOf>([&](const Item& item) {
                ++keyed;
                return item.id;
            }));
        struct Step {
            const char* name;
            std::vector<Item> rows;
            int most_keyed;
            std::function<void()> edit {};
        };
        std::vector<Item> start { { "a", 1 }, { "b", 2 }, { "c", 3 }, { "d", 4 }, { "e", 5 } };
        for (const Step& step : std::vector<Step> {
                 { "first read", start, 5 },
                 { "unchanged", start, 0 },
                 { "one inserted in the middle",
                     { { "a", 1 }, { "b", 2 }, { "x", 9 }, { "c", 3 }, { "d", 4 }, { "e", 5 } }, 1 },
                 { "a duplicate key inserted",
                     { { "a", 1 }, { "b", 2 }, { "x", 9 }, { "c", 3 }, { "a", 7 }, { "d", 4 }, { "e", 5 } },
                     1 },
                 { "a row's data changed under its key",
                     { { "a", 1 }, { "b", 2 }, { "x", 9 }, { "c", 8 }, { "a", 7 }, { "d", 4 }, { "e", 5 } },
                     1 },
                 { "a removal next to an insertion",
                     { { "a", 1 }, { "b", 2 }, { "y", 6 }, { "c", 8 }, { "a", 7 }, { "d", 4 }, { "e", 5 } },
                     1 },
                 { "a move",
                     { { "a", 1 }, { "c", 8 }, { "a", 7 }, { "b", 2 }, { "y", 6 }, { "d", 4 }, { "e", 5 } },
                     4 },
                 { "after the store's own removal",
                     { { "a", 1 }, { "a", 7 }, { "b", 2 }, { "y", 6 }, { "d", 4 }, { "e", 5 } }, 0,
                     [&] { store->remove(1); } },
                 { "after the store's own move",
                     { { "e", 5 }, { "a", 1 }, { "a", 7 }, { "b", 2 }, { "y", 6 }, { "d", 4 } }, 0,
                     [&] { store->move(5, 0); } },
                 { "the first and last rows replaced",
                     { { "f", 1 }, { "a", 1 }, { "a", 7 }, { "b", 2 }, { "y", 6 }, { "g", 4 } }, 6 },
                 { "appended",
                     { { "f", 1 }, { "a", 1 }, { "a", 7 }, { "b", 2 }, { "y", 6 }, { "g", 4 }, { "h", 0 } },
                     1 },
                 { "emptied", {}, 0 },
                 { "filled again", start, 5 },
             }) {
            SCOPED_TRACE(step.name);
            if (step.edit)
                step.edit();
            items = step.rows;
            keyed = 0;
            std::vector<uint64_t> expected;
            for (const Item& item : items)
                expected.push_back(row_key(item.id));
            EXPECT_EQ(*store->refresh(), expected);
            EXPECT_EQ(*store->keys(), expected);
            EXPECT_LE(keyed, step.most_keyed);
            for (uint64_t row = 0; row < items.size(); ++row)
                EXPECT_EQ(store->row_at(row), items[row]);
        }
    }

    TEST_F(RowStoreTest, ACellsSignalsFollowTheRowItIsPointedAt)
    {
        store->refresh();
        EXPECT_FALSE(store->row_signals(3)) << "the row count is past the end";
        auto signals = store->row_signals(1);
        ASSERT_TRUE(signals);
        EXPECT_EQ(signals->first.get_untracked(), (Item { "b", 2 }));
        EXPECT_EQ(signals->second.get_untracked(), "b");

        std::vector<std::string> runs;
        zub::reactive::Effect::create_plain([&, signals = *signals] {
            runs.push_back(signals.second.get() + std::to_string(signals.first.get().value));
        });
        ASSERT_EQ(runs, std::vector<std::string> { "b2" });
        EXPECT_TRUE(store->update_row(*signals, 2));
        zub::reactive::drain_effects();
        EXPECT_EQ(runs, (std::vector<std::string> { "b2", "a3" })) << "one run sees both writes";

        EXPECT_FALSE(store->update_row(*signals, 3));
        zub::reactive::drain_effects();
        EXPECT_EQ(runs.size(), 2u) << "past the end writes nothing";
        EXPECT_EQ(signals->first.get_untracked(), (Item { "a", 3 }));

        // The row the pair holds, at its index or moved to another, is not written again; a row
        // whose data changed under the same key is.
        EXPECT_FALSE(store->update_row(*signals, 2));
        items = { { "a", 3 }, { "b", 2 }, { "a", 4 } };
        store->refresh();
        EXPECT_FALSE(store->update_row(*signals, 0));
        zub::reactive::drain_effects();
        EXPECT_EQ(runs.size(), 2u) << "an equal row changes nothing";
        EXPECT_TRUE(store->update_row(*signals, 2));
        zub::reactive::drain_effects();
        EXPECT_EQ(runs, (std::vector<std::string> { "b2", "a3", "a4" }));
    }

    TEST_F(RowStoreTest, ARefreshTellsWhichRowsMayDifferFromTheRowsBefore)
    {
        store->refresh();
        EXPECT_EQ(store->changed_rows(), (zub::core::RowSpan { 0, 3 })) << "the first rows are all new";
        struct Case {
            const char* name;
            std::vector<Item> rows;
            zub::core::RowSpan changed;
        };
        for (const Case& c : {
                 Case { "the same rows", { { "a", 1 }, { "b", 2 }, { "a", 3 } }, { 3, 3 } },
                 Case { "one inserted", { { "a", 1 }, { "c", 5 }, { "b", 2 }, { "a", 3 } }, { 1, 2 } },
                 Case { "data changed under its key", { { "a", 1 }, { "c", 6 }, { "b", 2 }, { "a", 3 } },
                     { 1, 2 } },
                 Case { "one removed", { { "a", 1 }, { "b", 2 }, { "a", 3 } }, { 1, 1 } },
                 Case { "the last changed", { { "a", 1 }, { "b", 2 }, { "a", 4 } }, { 2, 3 } },
             }) {
            SCOPED_TRACE(c.name);
            items = c.rows;
            store->refresh();
            EXPECT_EQ(store->changed_rows(), std::optional<zub::core::RowSpan>(c.changed));
        }
        store->remove(0);
        EXPECT_FALSE(store->changed_rows()) << "an edit leaves nothing known until the next refresh";
    }

    // Rows of plain numbers are compared a block at a time: a difference anywhere in a long list,
    // next to the block edges too, still bounds the rows that may differ, and the keys are the
    // rows' own.
    TEST_F(PieceTest, ARefreshOfNumberRowsTellsWhichRowsMayDifferAnywhereInALongList)
    {
        using Numbers = RowStore<uint64_t, uint64_t>;
        std::vector<uint64_t> rows(2'000);
        for (size_t k = 0; k < rows.size(); ++k)
            rows[k] = k + 1;
        auto store = std::make_shared<Numbers>(std::make_shared<Numbers::Items>([&] { return rows; }),
            std::make_shared<Numbers::KeyOf>([](const uint64_t& row) { return row; }));
        store->refresh();
        uint64_t next = 100'000;
        struct Case {
            const char* name;
            std::function<void(std::vector<uint64_t>&)> change;
            zub::core::RowSpan changed;
        };
        for (const Case& c : {
                 Case { "nothing", [](auto&) {}, { 2'000, 2'000 } },
                 Case { "the first changed", [&](auto& r) { r[0] = next++; }, { 0, 1 } },
                 Case { "the last changed", [&](auto& r) { r[1'999] = next++; }, { 1'999, 2'000 } },
                 Case { "at a block's last row", [&](auto& r) { r[511] = next++; }, { 511, 512 } },
                 Case { "at a block's first row", [&](auto& r) { r[512] = next++; }, { 512, 513 } },
                 Case { "one inserted in the middle", [&](auto& r) { r.insert(r.begin() + 1'000, next++); },
                     { 1'000, 1'001 } },
                 Case { "two apart", [&](auto& r) { r[3] = next++, r[1'500] = next++; }, { 3, 1'501 } },
                 Case { "one removed", [](auto& r) { r.erase(r.begin() + 7); }, { 7, 7 } },
             }) {
            SCOPED_TRACE(c.name);
            c.change(rows);
            std::shared_ptr<const std::vector<uint64_t>> keys = store->refresh();
            EXPECT_EQ(store->changed_rows(), std::optional<zub::core::RowSpan>(c.changed));
            ASSERT_EQ(keys->size(), rows.size());
            for (size_t k = 0; k < rows.size(); ++k)
                ASSERT_EQ((*keys)[k], row_key(rows[k])) << "row " << k;
        }
    }

    TEST_F(RowStoreTest, EditsChangeRowsAndKeysTogether)
    {
        items = { { "a", 1 }, { "b", 2 }, { "c", 3 }, { "d", 4 } };
        const std::vector<uint64_t> read { row_key("a"), row_key("b"), row_key("c"), row_key("d") };
        RowKeys answered = store->refresh();
        EXPECT_EQ(answered, store->keys()) << "the keys are shared, not copied";
        store->move(2, 0);
        EXPECT_EQ(*store->keys(),
            (std::vector<uint64_t> { row_key("c"), row_key("a"), row_key("b"), row_key("d") }));
        EXPECT_EQ(*answered, read) << "an edit leaves the keys answered before as they were";
        EXPECT_EQ(store->row_at(0), (Item { "c", 3 }));
        store->remove(1);
        EXPECT_EQ(*store->keys(), (std::vector<uint64_t> { row_key("c"), row_key("b"), row_key("d") }));
        EXPECT_EQ(store->row_at(1), (Item { "b", 2 }));
        EXPECT_EQ(*answered, read);
        store->remove(9);
        store->move(0, 9);
        EXPECT_EQ(store->row_count(), 3u) << "edits past the end change nothing";
    }

}
}
