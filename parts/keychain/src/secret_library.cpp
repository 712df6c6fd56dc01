#include "secret_library.hpp"

#include <dlfcn.h>
#include <mutex>

#include <zub/process/identity.hpp>
#include <zub/process/utf8.hpp>

namespace zub::keychain::detail {

namespace {

    std::mutex names_mutex;
    LibraryNames& configured_names()
    {
        static LibraryNames names;
        return names;
    }

    template <class F> bool resolve(void* handle, const char* symbol, F& slot)
    {
        void* found = ::dlsym(handle, symbol);
        slot = reinterpret_cast<F>(found);
        return found != nullptr;
    }

}

std::optional<SecretLibrary> load_secret_library(const LibraryNames& names)
{
    void* secret = ::dlopen(names.secret.c_str(), RTLD_LAZY | RTLD_LOCAL);
    void* glib = ::dlopen(names.glib.c_str(), RTLD_LAZY | RTLD_LOCAL);
    void* gobject = ::dlopen(names.gobject.c_str(), RTLD_LAZY | RTLD_LOCAL);
    void* gio = ::dlopen(names.gio.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!secret || !glib || !gobject || !gio)
        return std::nullopt;
    SecretLibrary table {};
    const bool complete = resolve(secret, "secret_password_storev_sync", table.password_storev_sync)
        && resolve(secret, "secret_password_lookupv_sync", table.password_lookupv_sync)
        && resolve(secret, "secret_password_clearv_sync", table.password_clearv_sync)
        && resolve(secret, "secret_password_searchv_sync", table.password_searchv_sync)
        && resolve(secret, "secret_item_get_attributes", table.item_get_attributes)
        && resolve(secret, "secret_password_free", table.password_free)
        && resolve(secret, "secret_error_get_quark", table.secret_error_get_quark)
        && resolve(secret, "secret_service_get_sync", table.service_get_sync)
        && resolve(glib, "g_hash_table_new_full", table.hash_table_new_full)
        && resolve(glib, "g_hash_table_insert", table.hash_table_insert)
        && resolve(glib, "g_hash_table_lookup", table.hash_table_lookup)
        && resolve(glib, "g_hash_table_unref", table.hash_table_unref)
        && resolve(glib, "g_list_free_full", table.list_free_full)
        && resolve(glib, "g_error_free", table.error_free) && resolve(glib, "g_str_hash", table.str_hash)
        && resolve(glib, "g_str_equal", table.str_equal)
        && resolve(gobject, "g_object_unref", table.object_unref)
        && resolve(gio, "g_dbus_error_quark", table.dbus_error_quark);
    if (!complete)
        return std::nullopt;
    return table;
}

const SecretLibrary* secret_library()
{
    static const std::optional<SecretLibrary> table = [] {
        LibraryNames names;
        {
            std::lock_guard lock(names_mutex);
            names = configured_names();
        }
        return load_secret_library(names);
    }();
    return table ? &*table : nullptr;
}

void use_library_names(LibraryNames names)
{
    std::lock_guard lock(names_mutex);
    configured_names() = std::move(names);
}

KeychainError map_secret_error(const SecretLibrary& library, GError* error)
{
    if (!error)
        return KeychainError::platform("libsecret failed without an error");
    std::string message = error->message ? process::utf8::decode_lossy(error->message) : std::string();
    const GQuark domain = error->domain;
    const int code = error->code;
    library.error_free(error);
    if (domain == library.secret_error_get_quark()) {
        switch (code) {
        case 2:
            return KeychainError(KeychainError::Kind::Locked);
        case 3:
            return KeychainError(KeychainError::Kind::NotFound);
        default:
            return KeychainError::platform(std::move(message));
        }
    }
    if (domain == library.dbus_error_quark())
        return KeychainError(KeychainError::Kind::Unreachable);
    return KeychainError::platform(std::move(message));
}

std::string keychain_service_name()
{
    if (std::optional<std::string> id = process::env_nonempty("ZUB_APP_ID"))
        return *id;
    return std::string(process::BUILT_IN_APP_ID);
}

namespace {
    constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    int sextet(char c)
    {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    }
}

std::string base64_encode(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const uint32_t group = uint32_t(uint8_t(bytes[at])) << 16 | uint32_t(uint8_t(bytes[at + 1])) << 8
            | uint32_t(uint8_t(bytes[at + 2]));
        out += ALPHABET[group >> 18 & 63];
        out += ALPHABET[group >> 12 & 63];
        out += ALPHABET[group >> 6 & 63];
        out += ALPHABET[group & 63];
    }
    const size_t rest = bytes.size() - at;
    if (rest > 0) {
        uint32_t group = uint32_t(uint8_t(bytes[at])) << 16;
        if (rest == 2)
            group |= uint32_t(uint8_t(bytes[at + 1])) << 8;
        out += ALPHABET[group >> 18 & 63];
        out += ALPHABET[group >> 12 & 63];
        out += rest == 2 ? ALPHABET[group >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        int padding = 0;
        uint32_t group = 0;
        for (size_t i = 0; i < 4; ++i) {
            const char c = text[at + i];
            if (c == '=') {
                // Only the last one or two characters of the final group may be padding.
                if (!last || i < 2)
                    return std::nullopt;
                ++padding;
                group <<= 6;
                continue;
            }
            const int value = sextet(c);
            if (value < 0 || padding > 0)
                return std::nullopt;
            group = group << 6 | uint32_t(value);
        }
        out += char(group >> 16 & 0xFF);
        if (padding < 2)
            out += char(group >> 8 & 0xFF);
        if (padding < 1)
            out += char(group & 0xFF);
    }
    return out;
}

}
