#include <cstdio>
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <zub/model/key.hpp>

namespace zub::model {
namespace {

    constexpr uint64_t TOP = uint64_t(1) << 63;

    // Runs `checks` in a re-executed copy of this test binary, so that it sees the process-wide
    // tables as a fresh process has them. `checks` answers an empty text or what went wrong.
    void in_fresh_process(std::string (*checks)())
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                std::string failure = checks();
                std::fprintf(stderr, "%s", failure.c_str());
                std::exit(failure.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }

    TEST(Keys, AFreshProcessNumbersEntriesFromTheTopBitInOrderOfFirstInterning)
    {
        in_fresh_process([]() -> std::string {
            if (KeyInterner::process().size() != 0)
                return "the interner was not empty";
            Key first = Key::intern(KeySource(share_text("alpha")));
            if (first.word() != TOP)
                return "first text got " + std::to_string(first.word());
            std::string elsewhere = std::string("al") + "pha"; // equal bytes in other storage
            if (Key::intern(KeySource(share_text(elsewhere))) != first)
                return "an equal text got another key";
            if (Key::intern(KeySource(first)) != first)
                return "an existing key was interned again";
            Key second = Key::intern(KeySource(share_text("beta")));
            if (second.word() != TOP + 1)
                return "second text got " + std::to_string(second.word());
            if (KeyInterner::process().size() != 2)
                return "entries: " + std::to_string(KeyInterner::process().size());
            if (Key(TOP + 2).resolve().has_value())
                return "an index past the last entry resolved";
            return "";
        });
    }

    TEST(Keys, SourcesAndTheirKeys)
    {
        SharedText shared = share_text("shared storage");
        Key a = Key::intern_text("pair-a");
        Key b = Key::intern_text("pair-b");
        struct Case {
            const char* name;
            KeySource source;
            bool interned;
        };
        const Case cases[] = {
            { "an existing integer key", KeySource(Key(42)), false },
            { "the text 7", KeySource(share_text("7")), true },
            { "the identifier 7", KeySource(Id128 { 0, 7 }), true },
            { "the pair (7, 0)", KeySource(KeyPair { Key(7), Key(0) }), true },
            { "the pair (a, b)", KeySource(KeyPair { a, b }), true },
            { "the pair (b, a)", KeySource(KeyPair { b, a }), true },
            { "a high identifier", KeySource(Id128 { 1, 7 }), true },
            { "a shared text", KeySource(shared), true },
        };
        std::vector<Key> keys;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Key key = Key::intern(c.source);
            EXPECT_EQ(key.is_interned(), c.interned);
            EXPECT_EQ(Key::intern(c.source), key) << "the same word for an equal source";
            std::optional<KeyValue> value = key.resolve();
            ASSERT_TRUE(value.has_value());
            switch (c.source.index()) {
            case 0:
                EXPECT_EQ(std::get<uint64_t>(*value), std::get<Key>(c.source).word());
                break;
            case 1:
                EXPECT_EQ(std::get<Id128>(*value), std::get<Id128>(c.source));
                break;
            case 2:
                EXPECT_EQ(*std::get<SharedText>(*value), *std::get<SharedText>(c.source));
                break;
            case 3:
                EXPECT_EQ(std::get<KeyPair>(*value), std::get<KeyPair>(c.source));
                break;
            }
            for (Key earlier : keys)
                EXPECT_NE(earlier, key) << "every source of the table is distinct";
            keys.push_back(key);
        }
        EXPECT_EQ(keys[0].word(), 42u);
        EXPECT_NE(keys[1], Key(7)) << "a text of digits is never the integer key";
        EXPECT_EQ(Key::intern(KeySource(shared)), Key::intern_text("shared storage"));
    }

    TEST(Keys, EntriesOfDifferentKindsNeverMatchWhateverTheirBytes)
    {
        KeyInterner interner;
        Key id = interner.intern(Id128 { 0, 7 });
        Key pair = interner.intern(KeyPair { Key(7), Key(0) });
        // The same sixteen bytes as the identifier, as text.
        std::string bytes(16, '\0');
        bytes[0] = 7;
        Key text = interner.intern(share_text(bytes));
        EXPECT_EQ(id.word(), TOP);
        EXPECT_EQ(pair.word(), TOP + 1);
        EXPECT_EQ(text.word(), TOP + 2);
        EXPECT_EQ(interner.size(), 3u);
        EXPECT_FALSE(interner.resolve(Key(TOP + 3)).has_value());
        EXPECT_EQ(interner.intern(Id128 { 0, 7 }), id);
        EXPECT_EQ(interner.size(), 3u) << "a hit appends nothing";
        EXPECT_NE(
            interner.intern(share_text(std::string())), interner.intern(share_text(std::string(1, '\0'))))
            << "the empty text and one NUL differ";
    }

    TEST(Keys, TwoThreadsInterningOneNewTextGetOneKeyAndOneEntry)
    {
        constexpr int rounds = 300;
        // The interner is the process's: a repeated run needs texts no run has interned yet.
        static int run_number = 0;
        const std::string of_run
            = " of " + std::to_string(rounds) + " in run " + std::to_string(++run_number);
        for (int round = 0; round < rounds; ++round) {
            size_t entries = KeyInterner::process().size();
            std::latch start(2);
            Key got[2];
            auto run = [&](int slot) {
                // Each thread builds the text in its own storage.
                std::string text = "race " + std::to_string(round) + of_run;
                start.arrive_and_wait();
                got[slot] = Key::intern(KeySource(share_text(std::move(text))));
            };
            std::thread first(run, 0);
            std::thread second(run, 1);
            first.join();
            second.join();
            ASSERT_EQ(got[0], got[1]) << "round " << round;
            ASSERT_EQ(KeyInterner::process().size(), entries + 1) << "round " << round;
            auto value = got[0].resolve();
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(*std::get<SharedText>(*value), "race " + std::to_string(round) + of_run);
        }
    }

    TEST(Keys, ManyThreadsInterningOverlappingTextsAgreeOnEveryKey)
    {
        constexpr int threads = 6;
        constexpr int texts = 400;
        std::vector<std::vector<Key>> seen(threads, std::vector<Key>(texts));
        std::latch start(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                start.arrive_and_wait();
                // Every thread walks the texts in its own order, resolving as it goes.
                for (int i = 0; i < texts; ++i) {
                    int n = (i * 7 + t * 13) % texts;
                    Key key = Key::intern_text("overlap " + std::to_string(n));
                    seen[t][n] = key;
                    auto value = key.resolve();
                    if (!value || *std::get<SharedText>(*value) != "overlap " + std::to_string(n))
                        ADD_FAILURE() << "text " << n << " resolved wrongly";
                }
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        for (int n = 0; n < texts; ++n)
            for (int t = 1; t < threads; ++t)
                ASSERT_EQ(seen[t][n], seen[0][n]) << "text " << n;
    }

}
}
