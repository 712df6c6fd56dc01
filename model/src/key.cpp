#include <zub/model/key.hpp>

#include <cstring>
#include <mutex>
#include <random>

namespace zub::model {

namespace {

    using detail::mix64;

    uint64_t process_seed()
    {
        std::random_device device;
        return (uint64_t(device()) << 32) ^ device();
    }

}

size_t KeyInterner::EntryHash::operator()(const KeyEntry& entry) const
{
    // The variant first, then the content, so that equal bytes of different variants differ.
    uint64_t h = mix64(seed ^ entry.index());
    if (const Id128* id = std::get_if<Id128>(&entry)) {
        h = mix64(h ^ id->high);
        h = mix64(h ^ id->low);
    } else if (const SharedText* text = std::get_if<SharedText>(&entry)) {
        // Bytes with a terminator, eight at a time.
        const std::string& bytes = **text;
        size_t at = 0;
        for (; at + 8 <= bytes.size(); at += 8) {
            uint64_t word;
            std::memcpy(&word, bytes.data() + at, 8);
            h = mix64(h ^ word);
        }
        uint64_t tail = 0xFF;
        for (size_t i = 0; at + i < bytes.size(); ++i)
            tail = tail << 8 | uint8_t(bytes[at + i]);
        h = mix64(h ^ tail ^ (uint64_t(bytes.size()) << 56));
    } else {
        const KeyPair& pair = std::get<KeyPair>(entry);
        h = mix64(h ^ pair.first.word());
        h = mix64(h ^ pair.second.word());
    }
    return size_t(h);
}

bool KeyInterner::EntryEqual::operator()(const KeyEntry& a, const KeyEntry& b) const
{
    if (a.index() != b.index())
        return false;
    if (const SharedText* text = std::get_if<SharedText>(&a)) {
        const SharedText& other = std::get<SharedText>(b);
        return *text == other || **text == *other; // two shares of one storage are equal at once
    }
    return a == b;
}

KeyInterner::KeyInterner()
    : m_index(16, EntryHash { process_seed() }, EntryEqual {})
{
}

KeyInterner& KeyInterner::process()
{
    // Never destroyed: keys stay valid while other threads and static destructors still run.
    static KeyInterner* interner = new KeyInterner();
    return *interner;
}

Key KeyInterner::intern(KeyEntry entry)
{
    {
        std::shared_lock lock(m_lock);
        auto found = m_index.find(entry);
        if (found != m_index.end())
            return found->second;
    }
    std::unique_lock lock(m_lock);
    // Another thread may have added it between the two locks.
    auto found = m_index.find(entry);
    if (found != m_index.end())
        return found->second;
    return insert_locked(std::move(entry));
}

// Nothing here can fail but allocation, and an allocation failure ends the process (noexcept), so
// the table is never left half-written behind its lock.
Key KeyInterner::insert_locked(KeyEntry entry) noexcept
{
    Key key(Key::INTERNED_BIT | uint64_t(m_entries.size()));
    m_entries.push_back(entry); // the list and the index each hold a share of a text
    m_index.emplace(std::move(entry), key);
    return key;
}

std::optional<KeyValue> KeyInterner::resolve(Key key) const
{
    if (!key.is_interned())
        return KeyValue(std::in_place_index<0>, key.word());
    uint64_t index = key.word() & ~Key::INTERNED_BIT;
    std::shared_lock lock(m_lock);
    if (index >= m_entries.size())
        return std::nullopt;
    const KeyEntry& entry = m_entries[index];
    if (const Id128* id = std::get_if<Id128>(&entry))
        return KeyValue(*id);
    if (const SharedText* text = std::get_if<SharedText>(&entry))
        return KeyValue(*text);
    return KeyValue(std::get<KeyPair>(entry));
}

size_t KeyInterner::size() const
{
    std::shared_lock lock(m_lock);
    return m_entries.size();
}

Key Key::intern(const KeySource& source)
{
    switch (source.index()) {
    case 0:
        return std::get<Key>(source);
    case 1:
        return KeyInterner::process().intern(KeyEntry(std::get<Id128>(source)));
    case 2:
        return KeyInterner::process().intern(KeyEntry(std::get<SharedText>(source)));
    default:
        return KeyInterner::process().intern(KeyEntry(std::get<KeyPair>(source)));
    }
}

Key Key::intern_text(std::string text) { return intern(KeySource(share_text(std::move(text)))); }

std::optional<KeyValue> Key::resolve() const
{
    if (!is_interned())
        return KeyValue(std::in_place_index<0>, m_word);
    return KeyInterner::process().resolve(*this);
}

}
