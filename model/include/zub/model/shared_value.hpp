#pragma once

#include <memory>
#include <typeinfo>
#include <utility>

namespace zub::model {

// A shared, type-erased value: the before and after slots of change records (a record copy, a
// position, a field value). Copies share the one value. Reading asks for an exact type, so a value
// of another type reads as nothing.
class SharedValue {
public:
    SharedValue() = default;

    template <class T> static SharedValue of(T value)
    {
        SharedValue shared;
        shared.m_value = std::make_shared<const T>(std::move(value));
        shared.m_type = &typeid(T);
        return shared;
    }

    // The value when it is exactly a T; null otherwise (also when empty).
    template <class T> const T* get() const
    {
        if (!m_type || *m_type != typeid(T))
            return nullptr;
        return static_cast<const T*>(m_value.get());
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Whether both name the same shared value (not an equality of contents).
    bool shares(const SharedValue& other) const { return m_value == other.m_value; }

private:
    std::shared_ptr<const void> m_value;
    const std::type_info* m_type { nullptr };
};

}
