#include <zub/keychain/keychain.hpp>

#include <algorithm>
#include <cstdio>
#include <pthread.h>

#include "secret_store.hpp"

namespace zub::keychain {

using detail::secret_library;

std::string_view name(Protection protection)
{
    switch (protection) {
    case Protection::WhenUnlocked:
        return "WhenUnlocked";
    case Protection::AfterFirstUnlock:
        return "AfterFirstUnlock";
    case Protection::UserPresence:
        return "UserPresence";
    }
    return "WhenUnlocked";
}

std::ostream& operator<<(std::ostream& out, Protection protection) { return out << name(protection); }

std::string KeychainError::text() const
{
    switch (m_kind) {
    case Kind::InvalidKey:
        return "the key is empty, too long or has control characters";
    case Kind::EmptyReason:
        return "the reason text is empty";
    case Kind::TooLarge:
        return "the secret is larger than " + std::to_string(MAX_VALUE_BYTES) + " bytes";
    case Kind::NotFound:
        return "no item with this key";
    case Kind::NeedsPresence:
        return "the item needs the person present; read it with get_async";
    case Kind::Dismissed:
        return "the verification was dismissed";
    case Kind::VerificationFailed:
        return "the verification did not pass";
    case Kind::Lockout:
        return "biometrics are locked after too many attempts";
    case Kind::NoPasscode:
        return "the device has no passcode, PIN or password";
    case Kind::Unreadable:
        return "the item exists but cannot be read";
    case Kind::Locked:
        return "the store is locked";
    case Kind::Unreachable:
        return "the store is not reachable";
    case Kind::Unsupported:
        return "not supported on this platform";
    case Kind::Platform:
        return "platform error: " + m_message;
    }
    return "platform error: " + m_message;
}

std::ostream& operator<<(std::ostream& out, const KeychainError& error) { return out << error.text(); }

Result<void, KeychainError> validate_key(std::string_view key)
{
    if (key.empty() || key.size() > MAX_KEY_BYTES)
        return Err { KeychainError(KeychainError::Kind::InvalidKey) };
    for (size_t at = 0; at < key.size();) {
        const char32_t c = process::utf8::next(key, at);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return Err { KeychainError(KeychainError::Kind::InvalidKey) };
    }
    return {};
}

Result<SecretBytes, KeychainError> Keychain::get(std::string_view key)
{
    if (auto valid = validate_key(key); valid.is_err())
        return Err { valid.error() };
    const detail::SecretLibrary* library = secret_library();
    if (!library)
        return Err { KeychainError(KeychainError::Kind::Unsupported) };
    return detail::lookup_item(*library, key);
}

Result<void, KeychainError> Keychain::set(
    std::string_view key, const SecretBytes& value, Protection protection)
{
    if (auto valid = validate_key(key); valid.is_err())
        return valid;
    if (value.size() > MAX_VALUE_BYTES)
        return Err { KeychainError(KeychainError::Kind::TooLarge) };
    return detail::store_item(key, value, protection);
}

Result<void, KeychainError> Keychain::remove(std::string_view key)
{
    if (auto valid = validate_key(key); valid.is_err())
        return valid;
    return detail::clear_item(key);
}

Result<std::vector<KeychainEntry>, KeychainError> Keychain::list()
{
    auto entries = detail::search_items();
    if (entries.is_ok())
        std::stable_sort(entries->begin(), entries->end(),
            [](const KeychainEntry& a, const KeychainEntry& b) { return a.key < b.key; });
    return entries;
}

SupportLevel Keychain::is_supported() { return detail::probe_service(); }

namespace {

    using Completer = ReplySender<PendingSecret::Output>;

    struct Lookup {
        std::string key;
        Completer completer;
    };

    void* run_lookup(void* raw)
    {
        std::unique_ptr<Lookup> lookup(static_cast<Lookup*>(raw));
        pthread_setname_np(pthread_self(), "zub-keychain");
        std::move(lookup->completer).complete(detail::lookup_item(*secret_library(), lookup->key));
        return nullptr;
    }

    void start_lookup_thread(std::string key, Completer completer)
    {
        if (!secret_library()) {
            std::move(completer).complete(Err { KeychainError(KeychainError::Kind::Unsupported) });
            return;
        }
        auto lookup = std::make_unique<Lookup>(Lookup { std::move(key), std::move(completer) });
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        const int failed = pthread_create(&thread, &attributes, run_lookup, lookup.get());
        pthread_attr_destroy(&attributes);
        if (failed != 0) {
            std::fprintf(
                stderr, "zub-part-keychain: could not start the lookup thread: %s\n", std::strerror(failed));
            return; // the completer goes with `lookup`, which closes the slot
        }
        lookup.release();
    }

}

PendingSecret Keychain::get_async(std::string_view key, std::string_view reason)
{
    auto slot = ReplySlot<PendingSecret::Output>::create();
    if (auto valid = validate_key(key); valid.is_err()) {
        std::move(slot.sender).complete(Err { valid.error() });
        return PendingSecret(std::move(slot.receiver));
    }
    if (process::utf8::trim_white_space(reason).empty()) {
        std::move(slot.sender).complete(Err { KeychainError(KeychainError::Kind::EmptyReason) });
        return PendingSecret(std::move(slot.receiver));
    }
    start_lookup_thread(std::string(key), std::move(slot.sender));
    return PendingSecret(std::move(slot.receiver));
}

}
