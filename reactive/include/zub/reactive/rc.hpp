#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include <zub/reactive/small_heap.hpp>

namespace zub::reactive {

// Base of the runtime's shared callables (effect bodies, memo computations): a single-threaded
// reference count, since these never leave the runtime's thread, and storage on its small heap.
class RcObject {
public:
    RcObject() = default;
    RcObject(const RcObject&) = delete;
    RcObject& operator=(const RcObject&) = delete;
    virtual ~RcObject() = default;

    void retain() { ++m_refs; }
    uint32_t ref_count() const { return m_refs; }
    void release()
    {
        if (--m_refs == 0)
            delete this;
    }
    // Whether destroying the object runs no application code (what it holds has trivial
    // destructors), so that it may be released while the runtime is held.
    bool is_plain() const { return m_plain; }

    static void* operator new(size_t size) { return small_allocate(size); }
    static void operator delete(void* block, size_t size) noexcept { small_free(block, size); }

protected:
    // Set by subclasses whose captures need no clean-up. Sits in the padding after the count.
    bool m_plain { false };

private:
    uint32_t m_refs { 1 };
};

// An owning reference to an RcObject.
template <class T> class Rc {
public:
    Rc() = default;
    static Rc adopt(T* object)
    {
        Rc rc;
        rc.m_ptr = object;
        return rc;
    }
    Rc(const Rc& other)
        : m_ptr(other.m_ptr)
    {
        if (m_ptr)
            m_ptr->retain();
    }
    Rc(Rc&& other) noexcept
        : m_ptr(std::exchange(other.m_ptr, nullptr))
    {
    }
    Rc& operator=(Rc other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    ~Rc() { reset(); }

    void reset()
    {
        if (T* ptr = std::exchange(m_ptr, nullptr))
            ptr->release();
    }
    T* get() const { return m_ptr; }
    // Whether this is the only reference (releasing it would destroy the object).
    bool unique() const { return m_ptr && m_ptr->ref_count() == 1; }
    // Whether releasing this reference runs no application code: not the last one, or the last
    // one of an object without clean-up.
    bool releases_plainly() const { return !m_ptr || m_ptr->ref_count() > 1 || m_ptr->is_plain(); }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    T* m_ptr { nullptr };
};

// A callable without arguments or result, shared by reference count.
class Callable : public RcObject {
public:
    virtual void call() = 0;
};

template <class F> class CallableOf final : public Callable {
public:
    explicit CallableOf(F f)
        : m_f(std::move(f))
    {
        m_plain = std::is_trivially_destructible_v<F>;
    }
    void call() override { m_f(); }

private:
    F m_f;
};

template <class F> Rc<Callable> make_callable(F f)
{
    return Rc<Callable>::adopt(new CallableOf<F>(std::move(f)));
}

}
