#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zub::platform {

class DbusValue;

namespace detail {
    // An owning pointer that copies what it points to, so that values stay plain trees.
    template <class T> class DeepBox {
    public:
        explicit DeepBox(T value)
            : m_value(std::make_unique<T>(std::move(value)))
        {
        }
        DeepBox(const DeepBox& other)
            : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr)
        {
        }
        DeepBox(DeepBox&&) noexcept = default;
        DeepBox& operator=(const DeepBox& other)
        {
            if (this != &other)
                m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
            return *this;
        }
        DeepBox& operator=(DeepBox&&) noexcept = default;

        T& operator*() { return *m_value; }
        const T& operator*() const { return *m_value; }
        T* operator->() { return m_value.get(); }
        const T* operator->() const { return m_value.get(); }

        bool operator==(const DeepBox& other) const
        {
            if (!m_value || !other.m_value)
                return m_value == other.m_value;
            return *m_value == *other.m_value;
        }

    private:
        std::unique_ptr<T> m_value;
    };
}

// One D-Bus value: a tree of typed values whose kinds are the sixteen this client speaks (there is
// no kind for unix file descriptors). Copying a value copies the whole tree. A moved-from value may
// only be assigned to or destroyed.
class DbusValue {
public:
    enum class Kind : uint8_t {
        Byte,
        Bool,
        Int16,
        UInt16,
        Int32,
        UInt32,
        Int64,
        UInt64,
        Double,
        String,
        ObjectPath,
        Signature,
        Array,
        Struct,
        DictEntry,
        Variant,
    };

    struct Byte {
        uint8_t value;
        bool operator==(const Byte&) const = default;
    };
    struct Bool {
        bool value;
        bool operator==(const Bool&) const = default;
    };
    struct Int16 {
        int16_t value;
        bool operator==(const Int16&) const = default;
    };
    struct UInt16 {
        uint16_t value;
        bool operator==(const UInt16&) const = default;
    };
    struct Int32 {
        int32_t value;
        bool operator==(const Int32&) const = default;
    };
    struct UInt32 {
        uint32_t value;
        bool operator==(const UInt32&) const = default;
    };
    struct Int64 {
        int64_t value;
        bool operator==(const Int64&) const = default;
    };
    struct UInt64 {
        uint64_t value;
        bool operator==(const UInt64&) const = default;
    };
    struct Double {
        double value;
        bool operator==(const Double&) const = default;
    };
    struct String {
        std::string value;
        bool operator==(const String&) const = default;
    };
    struct ObjectPath {
        std::string value;
        bool operator==(const ObjectPath&) const = default;
    };
    struct Signature {
        std::string value;
        bool operator==(const Signature&) const = default;
    };
    // The element signature is kept with the items, so that an empty array still has a full type.
    struct Array {
        std::string element_signature;
        std::vector<DbusValue> items;
        bool operator==(const Array&) const;
    };
    struct Struct {
        std::vector<DbusValue> fields;
        bool operator==(const Struct&) const;
    };
    struct DictEntry {
        DictEntry(DbusValue key, DbusValue value);
        const DbusValue& key() const { return m_entry->first; }
        DbusValue& key() { return m_entry->first; }
        const DbusValue& value() const { return m_entry->second; }
        DbusValue& value() { return m_entry->second; }
        bool operator==(const DictEntry&) const;

    private:
        detail::DeepBox<std::pair<DbusValue, DbusValue>> m_entry;
    };
    struct Variant {
        explicit Variant(DbusValue inner);
        const DbusValue& inner() const { return *m_inner; }
        DbusValue& inner() { return *m_inner; }
        bool operator==(const Variant&) const;

    private:
        detail::DeepBox<DbusValue> m_inner;
    };

    DbusValue(Byte value)
        : m_value(value)
    {
    }
    DbusValue(Bool value)
        : m_value(value)
    {
    }
    DbusValue(Int16 value)
        : m_value(value)
    {
    }
    DbusValue(UInt16 value)
        : m_value(value)
    {
    }
    DbusValue(Int32 value)
        : m_value(value)
    {
    }
    DbusValue(UInt32 value)
        : m_value(value)
    {
    }
    DbusValue(Int64 value)
        : m_value(value)
    {
    }
    DbusValue(UInt64 value)
        : m_value(value)
    {
    }
    DbusValue(Double value)
        : m_value(value)
    {
    }
    DbusValue(String value)
        : m_value(std::move(value))
    {
    }
    DbusValue(ObjectPath value)
        : m_value(std::move(value))
    {
    }
    DbusValue(Signature value)
        : m_value(std::move(value))
    {
    }
    DbusValue(Array value)
        : m_value(std::move(value))
    {
    }
    DbusValue(Struct value)
        : m_value(std::move(value))
    {
    }
    DbusValue(DictEntry value)
        : m_value(std::move(value))
    {
    }
    DbusValue(Variant value)
        : m_value(std::move(value))
    {
    }

    // Builders.
    static DbusValue variant(DbusValue inner);
    static DbusValue array(std::string element_signature, std::vector<DbusValue> items);
    static DbusValue byte_array(std::string_view bytes);
    // An a{sv} from (name, value) pairs in their order, each value wrapped in a Variant.
    static DbusValue dict_sv(std::vector<std::pair<std::string, DbusValue>> pairs);
    // The same, keeping only the pairs named in `wanted` when it is not empty.
    static DbusValue dict_sv(
        std::vector<std::pair<std::string, DbusValue>> pairs, const std::vector<std::string>& wanted);

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool is_basic() const { return m_value.index() <= static_cast<size_t>(Kind::Signature); }

    template <class T> const T* get_if() const { return std::get_if<T>(&m_value); }
    template <class T> T* get_if() { return std::get_if<T>(&m_value); }

    // Accessors; each looks through Variants, however deeply nested.
    //
    // Any integer kind that fits in a signed 64-bit integer; absent for Bool, Double, text kinds
    // and containers, and for a UInt64 above 2^63 - 1.
    std::optional<int64_t> as_i64() const;
    // The text of a String, ObjectPath or Signature.
    std::optional<std::string_view> as_str() const;
    std::optional<std::string> as_string() const;
    const std::vector<DbusValue>* as_array() const;
    const std::vector<DbusValue>* as_struct() const;

    // The value's type signature ("a{sv}", "(yv)", …); an Array gives "a" and its stored element
    // signature whatever its items are.
    std::string signature() const;
    void append_signature(std::string& out) const;
    // Whether the value conforms to the single complete type `type`. Array items are not looked at.
    bool matches_signature(std::string_view type) const;

    bool operator==(const DbusValue&) const = default;

private:
    const DbusValue& through_variants() const;

    std::variant<Byte, Bool, Int16, UInt16, Int32, UInt32, Int64, UInt64, Double, String, ObjectPath,
        Signature, Array, Struct, DictEntry, Variant>
        m_value;
};

// A readable rendering for test messages and logs, for example Struct(Byte(1), UInt32(2)).
std::ostream& operator<<(std::ostream& out, const DbusValue& value);
std::ostream& operator<<(std::ostream& out, DbusValue::Kind kind);

// The signature code of a kind: 'y', 'b', … for the basic kinds and Variant, 'a', '(' and '{' for
// the other containers.
char type_code(DbusValue::Kind kind);

}
