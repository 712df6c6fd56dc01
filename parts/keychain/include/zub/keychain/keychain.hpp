#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/environment/native_support.hpp>
#include <zub/keychain/secret_bytes.hpp>
#include <zub/reactive/pending_reply.hpp>
#include <zub/reactive/reply_slot.hpp>
#include <zub/reactive/result.hpp>

// Small secrets (tokens, passwords, credentials) kept in the desktop's secret store under keys the
// application chooses. Every operation but get_async blocks its calling thread for the exchange.
namespace zub::keychain {

using SupportLevel = zub::core::Support;

// The access level asked for when an item is stored. This platform's store keeps none.
enum class Protection : uint8_t { WhenUnlocked = 0, AfterFirstUnlock = 1, UserPresence = 2 };

std::string_view name(Protection protection);
std::ostream& operator<<(std::ostream& out, Protection protection);

struct KeychainEntry {
    std::string key;
    Protection protection { Protection::WhenUnlocked };
    bool operator==(const KeychainEntry&) const = default;
};

inline constexpr size_t MAX_KEY_BYTES = 128;
inline constexpr size_t MAX_VALUE_BYTES = 65536;

class KeychainError {
public:
    enum class Kind : uint8_t {
        InvalidKey,
        EmptyReason,
        TooLarge,
        NotFound,
        NeedsPresence,
        Dismissed,
        VerificationFailed,
        Lockout,
        NoPasscode,
        Unreadable,
        Locked,
        Unreachable,
        Unsupported,
        Platform,
    };

    KeychainError() = default;
    KeychainError(Kind kind, std::string message = {})
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }
    static KeychainError platform(std::string message)
    {
        return KeychainError(Kind::Platform, std::move(message));
    }

    Kind kind() const { return m_kind; }
    // The text the pages show.
    std::string text() const;

    bool operator==(const KeychainError&) const = default;

private:
    Kind m_kind { Kind::Platform };
    std::string m_message;
};

std::ostream& operator<<(std::ostream& out, const KeychainError& error);

// 1 to 128 bytes, no character in U+0000–U+001F or U+007F–U+009F.
Result<void, KeychainError> validate_key(std::string_view key);

// The pending answer of an asynchronous read: co_await it (or poll it) once. A read that ends
// without an answer yields Dismissed.
namespace detail {
    struct DismissedRead {
        static Result<SecretBytes, KeychainError> value()
        {
            return Err { KeychainError(KeychainError::Kind::Dismissed) };
        }
    };
}
class PendingSecret : public PendingReply<Result<SecretBytes, KeychainError>, detail::DismissedRead> {
public:
    using PendingReply::PendingReply;
};

class Keychain {
public:
    static Result<SecretBytes, KeychainError> get(std::string_view key);
    // Stores or replaces the item under `key`. UserPresence is refused as unsupported here.
    static Result<void, KeychainError> set(
        std::string_view key, const SecretBytes& value, Protection protection);
    static Result<void, KeychainError> remove(std::string_view key);
    // This application's entries, sorted by key (byte order, stable).
    static Result<std::vector<KeychainEntry>, KeychainError> list();
    // Native when the client library is loaded and the Secret Service answers.
    static SupportLevel is_supported();
    // The read for items that need the person present: `reason` must hold more than white space.
    // The store is read on a "zub-keychain" thread of its own.
    static PendingSecret get_async(std::string_view key, std::string_view reason);
};

}
