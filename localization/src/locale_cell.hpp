#pragma once

#include <string>
#include <utility>

#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::localization {

// The current locale tag: a text signal owned by the thread's root scope, so that no page or
// window scope ever disposes it. Reads are tracked; every write notifies, even of an equal tag.
class LocaleCell {
public:
    void create(std::string initial)
    {
        m_signal = reactive::Signal<std::string>::create_in(std::move(initial), reactive::root_scope());
    }
    std::string read() const { return m_signal.get(); }
    void write(std::string value) const { m_signal.set(std::move(value)); }
    const reactive::Signal<std::string>& signal() const { return m_signal; }

private:
    reactive::Signal<std::string> m_signal;
};

}
