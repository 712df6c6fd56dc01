#pragma once

#include <cstdint>
#include <source_location>

#include <zub/reactive/keys.hpp>

namespace zub::reactive {

// A signal without a value: readers track it, notify() re-runs them. Its counter wraps at 2^64.
class Trigger {
public:
    Trigger() = default;

    // A new trigger under the current scope.
    static Trigger create(std::source_location created_at = std::source_location::current());

    // Records a dependency of the running effect or memo on this trigger.
    void track() const;

    // Counts a change and marks the readers; a disposed trigger records a dead write instead.
    void notify() const;

    NodeKey key() const { return m_key; }
    const std::source_location& created_at() const { return m_created_at; }

private:
    NodeKey m_key;
    std::source_location m_created_at;
};

}
