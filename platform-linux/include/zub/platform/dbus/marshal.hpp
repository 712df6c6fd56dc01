#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zub/platform/dbus/error.hpp>
#include <zub/platform/dbus/value.hpp>
#include <zub/reactive/result.hpp>

// The wire form of values: natural alignment counted from the start of the buffer, length-prefixed
// strings and arrays. The writer always writes little-endian; the reader reads either byte order.
namespace zub::platform {

namespace detail {
    template <class T> T byte_swap(T value)
    {
        if constexpr (sizeof(T) == 2)
            return static_cast<T>(__builtin_bswap16(static_cast<uint16_t>(value)));
        else if constexpr (sizeof(T) == 4)
            return static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(value)));
        else
            return static_cast<T>(__builtin_bswap64(static_cast<uint64_t>(value)));
    }
}

// Arrays may carry at most 64 MiB of items.
inline constexpr uint32_t MAX_ARRAY_LENGTH = 64u << 20;

// A growable buffer that values are appended to; padding bytes are zero. Alignment is counted from
// `origin`, the offset in the buffer where the marshalled stream starts (0 for a whole message).
class Writer {
public:
    Writer() = default;
    explicit Writer(std::vector<uint8_t> bytes, size_t origin = 0)
        : m_bytes(std::move(bytes))
        , m_origin(origin)
    {
    }

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t> take() && { return std::move(m_bytes); }
    // The position in the stream (the buffer size less the origin).
    size_t position() const { return m_bytes.size() - m_origin; }

    void pad_to(size_t alignment)
    {
        const size_t padding = (alignment - position() % alignment) % alignment;
        m_bytes.resize(m_bytes.size() + padding, 0);
    }
    void put_u8(uint8_t value) { m_bytes.push_back(value); }
    void put_u16(uint16_t value) { put_fixed(value); }
    void put_u32(uint32_t value) { put_fixed(value); }
    void put_u64(uint64_t value) { put_fixed(value); }
    void put_bytes(std::string_view bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    // A string: aligned length word, the bytes and a NUL. The caller has checked the text.
    void put_string(std::string_view text)
    {
        pad_to(4);
        put_u32(static_cast<uint32_t>(text.size()));
        put_bytes(text);
        put_u8(0);
    }
    // A signature: one length byte, the bytes and a NUL, unaligned.
    void put_signature(std::string_view signature)
    {
        put_u8(static_cast<uint8_t>(signature.size()));
        put_bytes(signature);
        put_u8(0);
    }
    // Overwrites the 32-bit word at stream position `at`.
    void patch_u32(size_t at, uint32_t value)
    {
        const uint32_t le = to_little(value);
        std::memcpy(m_bytes.data() + m_origin + at, &le, sizeof le);
    }
    void reserve(size_t bytes) { m_bytes.reserve(m_bytes.size() + bytes); }

private:
    template <class T> static T to_little(T value)
    {
        if constexpr (std::endian::native == std::endian::big)
            return detail::byte_swap(value);
        return value;
    }
    template <class T> void put_fixed(T value)
    {
        pad_to(sizeof(T));
        const T le = to_little(value);
        const size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(T));
        std::memcpy(m_bytes.data() + at, &le, sizeof(T));
    }

    std::vector<uint8_t> m_bytes;
    size_t m_origin { 0 };
};

// A cursor over borrowed bytes. Alignment is counted from the start of `data`.
class Reader {
public:
    Reader(std::span<const uint8_t> data, bool big_endian)
        : m_data(data)
        , m_big_endian(big_endian)
    {
    }

    size_t position() const { return m_position; }
    size_t size() const { return m_data.size(); }
    size_t remaining() const { return m_data.size() - m_position; }
    bool big_endian() const { return m_big_endian; }
    std::span<const uint8_t> data() const { return m_data; }

    // Skips the padding up to `alignment` ("message truncated in padding" past the end).
    Result<void, DbusError> align(size_t alignment);
    Result<uint8_t, DbusError> read_u8();
    Result<uint16_t, DbusError> read_u16();
    Result<uint32_t, DbusError> read_u32();
    Result<uint64_t, DbusError> read_u64();
    // A string: aligned length, the bytes, a NUL terminator; the text must be UTF-8.
    Result<std::string, DbusError> read_string();
    // A signature: length byte, the bytes, a NUL; then checked as a whole signature.
    Result<std::string, DbusError> read_signature();

    // The same reads without a Result, for the decoder's inner loop: false on failure, with the
    // failure kept in `error()`.
    bool try_align(size_t alignment);
    template <class T> bool try_read(T& out)
    {
        if (!try_align(sizeof(T)))
            return false;
        if (remaining() < sizeof(T))
            return fail("message truncated");
        std::memcpy(&out, m_data.data() + m_position, sizeof(T));
        if constexpr (sizeof(T) > 1) {
            if (m_big_endian != (std::endian::native == std::endian::big))
                out = detail::byte_swap(out);
        }
        m_position += sizeof(T);
        return true;
    }
    bool try_read_string(std::string& out);
    bool try_read_signature(std::string& out);
    bool fail(std::string text);
    bool fail(DbusError error);
    DbusError take_error() { return std::move(m_error); }

    void seek(size_t position) { m_position = position; }

private:
    std::span<const uint8_t> m_data;
    size_t m_position { 0 };
    bool m_big_endian { false };
    DbusError m_error;
};

// Appends one value at nesting `depth` (0 for a value of the caller's own). On failure the writer
// may hold part of the value and should be dropped.
Result<void, DbusError> encode_value(Writer& writer, const DbusValue& value, int depth = 0);

// Reads one value of the single complete type `signature` at nesting `depth`.
Result<DbusValue, DbusError> decode_value(Reader& reader, std::string_view signature, int depth = 0);

}
