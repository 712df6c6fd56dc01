#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <variant>

// Keys name records, collections and path steps of the model: one 64-bit word. Integers (record
// ids, store numbers) are their own key; 128-bit ids, texts and pairs of keys are interned once per
// process and named by the index of their entry with the top bit set.
namespace zub::model {

namespace detail {
    // Spreads the bits of a word over the whole word: the step of every hash of keys and paths.
    constexpr uint64_t mix64(uint64_t x)
    {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53ull;
        x ^= x >> 33;
        return x;
    }
}

// A 128-bit identifier, compared and hashed as one value.
struct Id128 {
    uint64_t high { 0 };
    uint64_t low { 0 };
    friend constexpr bool operator==(Id128, Id128) = default;
};

// Immutable text shared by reference count; interning takes a share of it.
using SharedText = std::shared_ptr<const std::string>;

inline SharedText share_text(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

class Key;
struct KeyPair;
using KeySource = std::variant<Key, Id128, SharedText, KeyPair>;
// What a key stands for: the integer of an integer key, or the content of an interned entry.
using KeyValue = std::variant<uint64_t, Id128, SharedText, KeyPair>;

class Key {
public:
    static constexpr uint64_t INTERNED_BIT = uint64_t(1) << 63;

    constexpr Key() = default;
    constexpr explicit Key(uint64_t word)
        : m_word(word)
    {
    }

    // The word with every bit set: a collection's membership and order in change paths.
    static constexpr Key all_ones() { return Key(~uint64_t(0)); }

    // An existing key comes back unchanged without touching the interner; any other source is
    // interned process-wide. Any thread.
    static Key intern(const KeySource& source);
    static Key intern_text(std::string text);

    // The inverse: an integer key gives its word without a lock; an interned key its entry, or
    // nothing when no entry has that index. Any thread.
    std::optional<KeyValue> resolve() const;

    constexpr uint64_t word() const { return m_word; }
    constexpr bool is_interned() const { return (m_word & INTERNED_BIT) != 0; }

    friend constexpr bool operator==(Key, Key) = default;
    friend constexpr auto operator<=>(Key, Key) = default;

private:
    uint64_t m_word { 0 };
};

struct KeyPair {
    Key first;
    Key second;
    friend constexpr bool operator==(KeyPair, KeyPair) = default;
};

// One interned entry: an identifier, a text or a pair.
using KeyEntry = std::variant<Id128, SharedText, KeyPair>;

// The table behind interned keys: entries only appended, never removed or reordered, so a key
// handed out stays valid for the life of the process. Lookups that hit run in parallel under the
// shared lock; an insert repeats the lookup under the exclusive lock, so equal content interned on
// two threads at once gets one key and one entry.
class KeyInterner {
public:
    KeyInterner();
    KeyInterner(const KeyInterner&) = delete;
    KeyInterner& operator=(const KeyInterner&) = delete;

    // The process-wide interner, created on first use and never destroyed.
    static KeyInterner& process();

    // The key of an equal entry, or the key of the entry appended for it.
    Key intern(KeyEntry entry);
    std::optional<KeyValue> resolve(Key key) const;
    size_t size() const;

private:
    struct EntryHash {
        uint64_t seed;
        size_t operator()(const KeyEntry& entry) const;
    };
    struct EntryEqual {
        bool operator()(const KeyEntry& a, const KeyEntry& b) const;
    };

    Key insert_locked(KeyEntry entry) noexcept;

    mutable std::shared_mutex m_lock;
    std::deque<KeyEntry> m_entries;
    std::unordered_map<KeyEntry, Key, EntryHash, EntryEqual> m_index;
};

}

template <> struct std::hash<zub::model::Key> {
    size_t operator()(zub::model::Key key) const noexcept
    {
        // Record ids are small and dense; spread them before a power-of-two table sees them.
        return size_t(zub::model::detail::mix64(key.word()));
    }
};
