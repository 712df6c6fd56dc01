#include "secret_store.hpp"

#include <algorithm>
#include <cstring>

#include <zub/process/utf8.hpp>

namespace zub::keychain::detail {

namespace {

    constexpr int SEARCH_ALL = 2;
    // Opening the transfer session is a call the service must answer; without it the library hands
    // out a service object whether or not anything owns the name.
    constexpr int SERVICE_OPEN_SESSION = 2;

    const SecretSchema& keychain_schema()
    {
        static const SecretSchema schema = [] {
            SecretSchema made {};
            made.name = SCHEMA_NAME;
            made.flags = 0;
            made.attributes[0] = { "application", 0 };
            made.attributes[1] = { "key", 0 };
            return made;
        }();
        return schema;
    }

    // The attribute table of one call: "application" and, when given, "key". The table points
    // at copies this object owns and is released with it; the object stays where it was made.
    class ItemAttributes {
    public:
        explicit ItemAttributes(const SecretLibrary& library)
            : m_library(library)
            , m_service(keychain_service_name())
        {
        }
        ItemAttributes(const ItemAttributes&) = delete;
        ItemAttributes& operator=(const ItemAttributes&) = delete;
        ~ItemAttributes()
        {
            if (m_table)
                m_library.hash_table_unref(m_table);
        }

        Result<void, KeychainError> fill(std::optional<std::string_view> key)
        {
            if (m_service.find('\0') != std::string::npos)
                return Err { KeychainError(KeychainError::Kind::InvalidKey) };
            if (key) {
                if (key->find('\0') != std::string_view::npos)
                    return Err { KeychainError(KeychainError::Kind::InvalidKey) };
                m_key = std::string(*key);
            }
            m_table
                = m_library.hash_table_new_full(m_library.str_hash, m_library.str_equal, nullptr, nullptr);
            if (!m_table)
                return Err { KeychainError::platform("g_hash_table_new_full failed") };
            m_library.hash_table_insert(m_table, const_cast<char*>("application"), m_service.data());
            if (m_key)
                m_library.hash_table_insert(m_table, const_cast<char*>("key"), m_key->data());
            return {};
        }

        GHashTable* table() const { return m_table; }
        const std::string& service() const { return m_service; }

    private:
        const SecretLibrary& m_library;
        std::string m_service;
        std::optional<std::string> m_key;
        GHashTable* m_table { nullptr };
    };

    // A read or removal that finds nothing and reports no error: the library also ends that way
    // when the matching item is locked and could not be unlocked, so an item that a search
    // without unlocking still sees means the store is locked.
    KeychainError nothing_found(const SecretLibrary& library, const ItemAttributes& attributes)
    {
        GError* error = nullptr;
        GList* items = library.password_searchv_sync(
            &keychain_schema(), attributes.table(), SEARCH_ALL, nullptr, &error);
        if (error)
            library.error_free(error);
        if (!items)
            return KeychainError(KeychainError::Kind::NotFound);
        library.list_free_full(items, library.object_unref);
        return KeychainError(KeychainError::Kind::Locked);
    }

    void wipe(std::string& text)
    {
        if (text.capacity() > 0)
            explicit_bzero(text.data(), text.capacity());
        text.clear();
    }

}

Result<void, KeychainError> store_item(std::string_view key, const SecretBytes& value, Protection protection)
{
    if (protection == Protection::UserPresence)
        return Err { KeychainError(KeychainError::Kind::Unsupported) };
    const SecretLibrary* library = secret_library();
    if (!library)
        return Err { KeychainError(KeychainError::Kind::Unsupported) };
    ItemAttributes attributes(*library);
    if (auto filled = attributes.fill(key); filled.is_err())
        return filled;
    const std::string label = attributes.service() + ": " + std::string(key);
    std::string encoded = base64_encode(value.bytes());
    GError* error = nullptr;
    const gboolean stored = library->password_storev_sync(
        &keychain_schema(), attributes.table(), nullptr, label.c_str(), encoded.c_str(), nullptr, &error);
    wipe(encoded);
    if (!stored)
        return Err { map_secret_error(*library, error) };
    return {};
}

Result<SecretBytes, KeychainError> lookup_item(const SecretLibrary& library, std::string_view key)
{
    ItemAttributes attributes(library);
    if (auto filled = attributes.fill(key); filled.is_err())
        return Err { filled.error() };
    GError* error = nullptr;
    char* password = library.password_lookupv_sync(&keychain_schema(), attributes.table(), nullptr, &error);
    if (!password)
        return Err { error ? map_secret_error(library, error) : nothing_found(library, attributes) };
    const std::string_view text(password);
    std::optional<std::string> decoded;
    if (process::utf8::is_valid(text))
        decoded = base64_decode(text);
    library.password_free(password);
    if (!decoded)
        return Err { KeychainError(KeychainError::Kind::Unreadable) };
    SecretBytes value(*decoded);
    wipe(*decoded);
    return value;
}

Result<void, KeychainError> clear_item(std::string_view key)
{
    const SecretLibrary* library = secret_library();
    if (!library)
        return Err { KeychainError(KeychainError::Kind::Unsupported) };
    ItemAttributes attributes(*library);
    if (auto filled = attributes.fill(key); filled.is_err())
        return filled;
    GError* error = nullptr;
    if (!library->password_clearv_sync(&keychain_schema(), attributes.table(), nullptr, &error))
        return Err { error ? map_secret_error(*library, error) : nothing_found(*library, attributes) };
    return {};
}

Result<std::vector<KeychainEntry>, KeychainError> search_items()
{
    const SecretLibrary* library = secret_library();
    if (!library)
        return Err { KeychainError(KeychainError::Kind::Unsupported) };
    ItemAttributes attributes(*library);
    if (auto filled = attributes.fill(std::nullopt); filled.is_err())
        return Err { filled.error() };
    GError* error = nullptr;
    GList* items
        = library->password_searchv_sync(&keychain_schema(), attributes.table(), SEARCH_ALL, nullptr, &error);
    if (!items) {
        if (error)
            return Err { map_secret_error(*library, error) };
        return std::vector<KeychainEntry> {};
    }
    std::vector<KeychainEntry> entries;
    for (GList* at = items; at; at = at->next) {
        if (!at->data)
            continue;
        GHashTable* item_attributes = library->item_get_attributes(at->data);
        if (!item_attributes)
            continue;
        if (const void* key = library->hash_table_lookup(item_attributes, "key"))
            entries.push_back(
                { process::utf8::decode_lossy(static_cast<const char*>(key)), Protection::WhenUnlocked });
        library->hash_table_unref(item_attributes);
    }
    library->list_free_full(items, library->object_unref);
    return entries;
}

SupportLevel probe_service()
{
    const SecretLibrary* library = secret_library();
    if (!library)
        return SupportLevel::Unsupported;
    GError* error = nullptr;
    GObject* service = library->service_get_sync(SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        if (error)
            library->error_free(error);
        return SupportLevel::Unsupported;
    }
    library->object_unref(service);
    return SupportLevel::Native;
}

}
