#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include <zub/reactive/panic.hpp>

namespace zub::reactive {

struct ReactiveNode;

// One half of a dependency edge: the record of the node at the other end, and `back`, the
// position of the matching half in that node's list, so that either half is removed in constant
// time. Records never move, and an edge loses both halves before either node goes, so a link
// never names a removed record: following one needs no lookup. Packed to 12 bytes (the address
// is read unaligned), so that the inline link and the list's size fill 16 bytes.
struct [[gnu::packed, gnu::aligned(4)]] Link
{
    ReactiveNode* node;
    uint32_t back;
};
static_assert(sizeof(Link) == 12);

// The dependency list of a node: most nodes read one source and have one reader, so the first
// link is kept inline and such a node needs neither an allocation nor a second cache line. Once
// the list has grown it keeps its heap block (like a vector keeps its capacity), so that a node
// whose reader count goes up and down does not allocate on every change. 16 bytes.
class LinkList {
public:
    LinkList() = default;
    LinkList(const LinkList&) = delete;
    LinkList& operator=(const LinkList&) = delete;
    LinkList(LinkList&& other) noexcept
    {
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(LinkList));
        other.m_meta = 0;
    }
    LinkList& operator=(LinkList&& other) noexcept
    {
        if (this != &other) {
            free_block();
            std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(LinkList));
            other.m_meta = 0;
        }
        return *this;
    }
    ~LinkList() { free_block(); }

    uint32_t size() const { return m_meta & SIZE_MASK; }
    bool empty() const { return size() == 0; }
    Link* data() { return on_heap() ? heap() + 1 : &m_one; }
    const Link* data() const { return on_heap() ? heap() + 1 : &m_one; }
    Link& operator[](uint32_t i) { return data()[i]; }
    const Link& operator[](uint32_t i) const { return data()[i]; }
    Link& back() { return data()[size() - 1]; }
    Link* begin() { return data(); }
    Link* end() { return data() + size(); }
    const Link* begin() const { return data(); }
    const Link* end() const { return data() + size(); }

    void push_back(Link link)
    {
        uint32_t count = size();
        if (count == 0 && !on_heap()) [[likely]] {
            m_one = link;
            m_meta = 1;
            return;
        }
        if (count == capacity()) [[unlikely]]
            grow();
        heap()[1 + count] = link;
        m_meta += 1;
    }
    void pop_back() { m_meta -= 1; }
    // Empties the list; a heap block is kept for the next links.
    void clear() { m_meta &= HEAP_FLAG; }

private:
    static constexpr uint32_t HEAP_FLAG = 0x80000000u;
    static constexpr uint32_t SIZE_MASK = 0x7FFFFFFFu;

    bool on_heap() const { return (m_meta & HEAP_FLAG) != 0; }
    // A heap block starts with a header entry whose `back` holds the block's capacity.
    uint32_t capacity() const { return on_heap() ? heap()[0].back : 1; }
    // Once on the heap, the inline link's bytes hold the block's address.
    Link* heap() const
    {
        Link* block;
        std::memcpy(&block, &m_one, sizeof block);
        return block;
    }

    void grow()
    {
        uint32_t count = size();
        uint32_t capacity = count < 4 ? 4 : count * 2;
        if (count >= SIZE_MASK / 2)
            zub::panic("zub-reactive: dependency list is full");
        Link* block = static_cast<Link*>(::operator new(sizeof(Link) * (size_t(capacity) + 1)));
        block[0] = Link { nullptr, capacity };
        std::memcpy(static_cast<void*>(block + 1), static_cast<const void*>(data()), sizeof(Link) * count);
        free_block();
        std::memcpy(static_cast<void*>(&m_one), &block, sizeof block);
        m_meta = HEAP_FLAG | count;
    }
    void free_block()
    {
        if (on_heap())
            ::operator delete(heap());
    }

    Link m_one {};
    uint32_t m_meta { 0 }; // size, and HEAP_FLAG once the links live in a heap block
};

static_assert(sizeof(LinkList) == 16);

}
