#pragma once

#include <cstdint>
#include <utility>

#include <zub/reactive/panic.hpp>

namespace zub::core {

// A value behind a run-time borrow check: any number of readers, or one writer. A conflicting
// borrow is a programming error (re-entry into the same field) and panics.
template <class T> class BorrowCell {
public:
    BorrowCell() = default;
    explicit BorrowCell(T value)
        : m_value(std::move(value))
    {
    }
    BorrowCell(const BorrowCell&) = delete;
    BorrowCell& operator=(const BorrowCell&) = delete;

    class Mut {
    public:
        explicit Mut(BorrowCell& cell)
            : m_cell(&cell)
        {
            if (cell.m_borrow != 0)
                zub::panic("already borrowed");
            cell.m_borrow = -1;
        }
        Mut(Mut&& other) noexcept
            : m_cell(std::exchange(other.m_cell, nullptr))
        {
        }
        Mut(const Mut&) = delete;
        ~Mut()
        {
            if (m_cell)
                m_cell->m_borrow = 0;
        }
        T& operator*() const { return m_cell->m_value; }
        T* operator->() const { return &m_cell->m_value; }

    private:
        BorrowCell* m_cell;
    };

    class Ref {
    public:
        explicit Ref(BorrowCell& cell)
            : m_cell(&cell)
        {
            if (cell.m_borrow < 0)
                zub::panic("already mutably borrowed");
            ++cell.m_borrow;
        }
        Ref(Ref&& other) noexcept
            : m_cell(std::exchange(other.m_cell, nullptr))
        {
        }
        Ref(const Ref&) = delete;
        ~Ref()
        {
            if (m_cell)
                --m_cell->m_borrow;
        }
        const T& operator*() const { return m_cell->m_value; }
        const T* operator->() const { return &m_cell->m_value; }

    private:
        BorrowCell* m_cell;
    };

    Mut borrow_mut() { return Mut(*this); }
    Ref borrow() { return Ref(*this); }
    bool is_borrowed() const { return m_borrow != 0; }
    bool is_mutably_borrowed() const { return m_borrow < 0; }
    // Takes the value out, leaving a default one (one short exclusive borrow).
    T take()
    {
        auto guard = borrow_mut();
        return std::exchange(*guard, T {});
    }

private:
    T m_value {};
    int64_t m_borrow { 0 };
};

}
