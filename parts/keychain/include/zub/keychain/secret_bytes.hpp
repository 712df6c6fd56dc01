#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/process/utf8.hpp>

namespace zub::keychain {

// An owned secret value. Released memory never keeps the secret: the destructor overwrites the
// value and the spare capacity of its buffer with zeros before the buffer goes back to the
// allocator. The value is never copied implicitly.
template <class Allocator = std::allocator<uint8_t>> class BasicSecretBytes {
public:
    BasicSecretBytes() = default;
    explicit BasicSecretBytes(std::string_view bytes, const Allocator& allocator = Allocator())
        : m_bytes(bytes.begin(), bytes.end(), allocator)
    {
    }
    BasicSecretBytes(BasicSecretBytes&&) noexcept = default;
    BasicSecretBytes& operator=(BasicSecretBytes&& other) noexcept
    {
        if (this != &other) {
            wipe();
            m_bytes = std::move(other.m_bytes);
        }
        return *this;
    }
    BasicSecretBytes(const BasicSecretBytes&) = delete;
    BasicSecretBytes& operator=(const BasicSecretBytes&) = delete;
    ~BasicSecretBytes() { wipe(); }

    std::string_view bytes() const
    {
        return std::string_view(reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size());
    }
    size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    // The value as text when it is valid UTF-8.
    std::optional<std::string_view> as_str() const
    {
        if (!process::utf8::is_valid(bytes()))
            return std::nullopt;
        return bytes();
    }

    bool operator==(const BasicSecretBytes& other) const { return bytes() == other.bytes(); }

private:
    // Zeros the whole allocation, length and spare capacity, in a way the compiler keeps.
    void wipe() noexcept
    {
        if (m_bytes.capacity() > 0)
            explicit_bzero(m_bytes.data(), m_bytes.capacity());
        m_bytes.clear();
    }

    std::vector<uint8_t, Allocator> m_bytes;
};

using SecretBytes = BasicSecretBytes<>;

}
