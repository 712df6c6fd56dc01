#pragma once

#include <memory>

namespace zub::gtk {

// Raises a shared guard flag for the lifetime of the object and puts back what it was, so that a
// change the core makes to a widget is not reported back to it as the user's.
class GuardRaised {
public:
    explicit GuardRaised(const std::shared_ptr<bool>& guard)
        : m_guard(guard)
        , m_before(*guard)
    {
        *m_guard = true;
    }
    ~GuardRaised() { *m_guard = m_before; }
    GuardRaised(const GuardRaised&) = delete;
    GuardRaised& operator=(const GuardRaised&) = delete;

private:
    std::shared_ptr<bool> m_guard;
    bool m_before;
};

}
