#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include <zub/reactive/small_heap.hpp>

namespace zub::reactive {

class ValueCell;

// One constant record per stored value type; its address is the type's identity, so two types
// with the same layout are still told apart. It also destroys the cells of its type, so that a
// cell needs no virtual table.
struct TypeRecord {
    const char* name;
    size_t size;
    size_t alignment;
    void (*destroy)(ValueCell* cell);
    // Destroying the value runs no code of the application (so it may happen while the runtime
    // is held).
    bool plain;
};

template <class T> constexpr const char* type_name() { return __PRETTY_FUNCTION__; }

template <class T> class TypedCell;
template <class T> void destroy_cell(ValueCell* cell);

template <class T>
inline constexpr TypeRecord TYPE_RECORD { type_name<T>(), sizeof(T), alignof(T), &destroy_cell<T>,
    std::is_trivially_destructible_v<T> };

template <class T> constexpr const TypeRecord* type_of() { return &TYPE_RECORD<std::remove_cvref_t<T>>; }

// A reference-counted, borrow-checked box around one type-erased value. Counts are not atomic:
// cells never leave the thread that owns the runtime (they live on its small heap).
class ValueCell {
public:
    explicit ValueCell(const TypeRecord* type)
        : m_type(type)
    {
    }
    ValueCell(const ValueCell&) = delete;
    ValueCell& operator=(const ValueCell&) = delete;

    const TypeRecord* type() const { return m_type; }
    uint32_t strong_count() const { return m_strong; }

    // Shared readers (borrow > 0) or one exclusive writer (borrow < 0).
    bool is_borrowed() const { return m_borrow != 0; }
    bool is_borrowed_exclusively() const { return m_borrow < 0; }
    void borrow_shared() { ++m_borrow; }
    void release_shared() { --m_borrow; }
    void borrow_exclusive() { m_borrow = -1; }
    void release_exclusive() { m_borrow = 0; }

    void retain() { ++m_strong; }
    void release()
    {
        if (--m_strong == 0)
            m_type->destroy(this);
    }
    // Whether releasing this reference would destroy the value without running application code.
    bool releases_plainly() const { return m_strong == 1 && m_type->plain; }

protected:
    ~ValueCell() = default;

private:
    uint32_t m_strong { 1 };
    int32_t m_borrow { 0 };
    const TypeRecord* m_type;
};

template <class T> class TypedCell final : public ValueCell {
public:
    template <class... Args>
    explicit TypedCell(Args&&... args)
        : ValueCell(type_of<T>())
        , value(std::forward<Args>(args)...)
    {
    }
    ~TypedCell() = default;
    T value;

    static constexpr bool ON_SMALL_HEAP = alignof(T) <= alignof(void*);
    static void* operator new(size_t size)
    {
        if constexpr (ON_SMALL_HEAP)
            return small_allocate(size);
        else
            return ::operator new(size, std::align_val_t(alignof(TypedCell)));
    }
    static void operator delete(void* block, size_t size) noexcept
    {
        if constexpr (ON_SMALL_HEAP)
            small_free(block, size);
        else
            ::operator delete(block, size, std::align_val_t(alignof(TypedCell)));
    }
};

template <class T> void destroy_cell(ValueCell* cell) { delete static_cast<TypedCell<T>*>(cell); }

// The value of `cell` as T, or null when the cell holds another type.
template <class T> T* cell_value(ValueCell* cell)
{
    if (cell && cell->type() == type_of<T>())
        return &static_cast<TypedCell<T>*>(cell)->value;
    return nullptr;
}

// An owning reference to a ValueCell.
class CellRef {
public:
    CellRef() = default;
    // Adopts a reference the caller already holds.
    static CellRef adopt(ValueCell* cell)
    {
        CellRef ref;
        ref.m_cell = cell;
        return ref;
    }
    // Takes a new reference.
    static CellRef share(ValueCell* cell)
    {
        if (cell)
            cell->retain();
        return adopt(cell);
    }
    CellRef(const CellRef& other) = delete;
    CellRef& operator=(const CellRef&) = delete;
    CellRef(CellRef&& other) noexcept
        : m_cell(std::exchange(other.m_cell, nullptr))
    {
    }
    CellRef& operator=(CellRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_cell = std::exchange(other.m_cell, nullptr);
        }
        return *this;
    }
    ~CellRef() { reset(); }

    void reset()
    {
        if (ValueCell* cell = std::exchange(m_cell, nullptr))
            cell->release();
    }
    ValueCell* get() const { return m_cell; }
    ValueCell* operator->() const { return m_cell; }
    ValueCell& operator*() const { return *m_cell; }
    explicit operator bool() const { return m_cell != nullptr; }

private:
    ValueCell* m_cell { nullptr };
};

template <class T, class... Args> CellRef make_cell(Args&&... args)
{
    return CellRef::adopt(new TypedCell<T>(std::forward<Args>(args)...));
}

}
