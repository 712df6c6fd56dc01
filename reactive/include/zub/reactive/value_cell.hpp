#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace zub::reactive {

// One constant record per stored value type; its address is the type's identity, so two types
// with the same layout are still told apart.
struct TypeRecord {
    const char* name;
    size_t size;
    size_t alignment;
};

template <class T> constexpr const char* type_name() { return __PRETTY_FUNCTION__; }

template <class T> inline constexpr TypeRecord TYPE_RECORD { type_name<T>(), sizeof(T), alignof(T) };

template <class T> constexpr const TypeRecord* type_of() { return &TYPE_RECORD<std::remove_cvref_t<T>>; }

// A reference-counted, borrow-checked box around one type-erased value. Counts are not atomic:
// cells never leave the thread that owns the runtime.
class ValueCell {
public:
    explicit ValueCell(const TypeRecord* type)
        : m_type(type)
    {
    }
    virtual ~ValueCell() = default;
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
            delete this;
    }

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
    T value;
};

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
