#pragma once

#include <string>
#include <utility>

namespace zub::localization {

// Holds the current locale tag. Reads go through read() and writes through write(), so that the
// reactive runtime's signal can take this cell's place without touching the callers.
class LocaleCell {
public:
    void create(std::string initial) { m_value = std::move(initial); }
    std::string read() const { return m_value; }
    void write(std::string value) { m_value = std::move(value); }

private:
    std::string m_value;
};

}
