#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zub::model {

// One column value of a stored row. Kinds keep their numbers where rows cross into the database.
class SqlValue {
public:
    enum class Kind : uint8_t { Null = 0, Int = 1, Real = 2, Text = 3, Blob = 4 };
    using Blob = std::vector<uint8_t>;

    SqlValue() = default;
    static SqlValue null() { return SqlValue(); }
    static SqlValue integer(int64_t value) { return SqlValue(Payload(std::in_place_index<1>, value)); }
    static SqlValue real(double value) { return SqlValue(Payload(std::in_place_index<2>, value)); }
    static SqlValue text(std::string value)
    {
        return SqlValue(Payload(std::in_place_index<3>, std::move(value)));
    }
    static SqlValue blob(Blob value) { return SqlValue(Payload(std::in_place_index<4>, std::move(value))); }

    Kind kind() const { return Kind(m_payload.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    // The payload of that kind, or null for another kind.
    const int64_t* as_int() const { return std::get_if<1>(&m_payload); }
    const double* as_real() const { return std::get_if<2>(&m_payload); }
    const std::string* as_text() const { return std::get_if<3>(&m_payload); }
    const Blob* as_blob() const { return std::get_if<4>(&m_payload); }

    // Same kind and payload; reals numerically (NaN equals nothing, 0.0 equals -0.0).
    friend bool operator==(const SqlValue& a, const SqlValue& b) { return a.m_payload == b.m_payload; }

private:
    using Payload = std::variant<std::monostate, int64_t, double, std::string, Blob>;
    explicit SqlValue(Payload payload)
        : m_payload(std::move(payload))
    {
    }
    Payload m_payload;
};

}
