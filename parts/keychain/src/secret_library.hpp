#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zub/keychain/keychain.hpp>

// The entry points of libsecret, GLib, GObject and GIO that the keychain calls, opened by name at
// first use, and the few C types they take. The declarations are this library's own; the layouts
// are the libraries' documented ABI.
namespace zub::keychain::detail {

using GQuark = uint32_t;
using gboolean = int;
struct GHashTable;
struct GCancellable;
struct GObject;

struct GError {
    GQuark domain;
    int code;
    char* message;
};

struct GList {
    void* data;
    GList* next;
    GList* prev;
};

struct SecretSchemaAttribute {
    const char* name;
    int type; // 0: string
};

struct SecretSchema {
    const char* name;
    int flags;
    SecretSchemaAttribute attributes[32];
    int reserved;
    void* reserved1;
    void* reserved2;
    void* reserved3;
    void* reserved4;
    void* reserved5;
    void* reserved6;
    void* reserved7;
};

using GDestroyNotify = void (*)(void*);
using GHashFunc = unsigned (*)(const void*);
using GEqualFunc = gboolean (*)(const void*, const void*);

struct SecretLibrary {
    gboolean (*password_storev_sync)(const SecretSchema*, GHashTable*, const char* collection,
        const char* label, const char* password, GCancellable*, GError**);
    char* (*password_lookupv_sync)(const SecretSchema*, GHashTable*, GCancellable*, GError**);
    gboolean (*password_clearv_sync)(const SecretSchema*, GHashTable*, GCancellable*, GError**);
    GList* (*password_searchv_sync)(const SecretSchema*, GHashTable*, int flags, GCancellable*, GError**);
    GHashTable* (*item_get_attributes)(void* item);
    void (*password_free)(char* password);
    GQuark (*secret_error_get_quark)();
    GObject* (*service_get_sync)(int flags, GCancellable*, GError**);

    GHashTable* (*hash_table_new_full)(GHashFunc, GEqualFunc, GDestroyNotify, GDestroyNotify);
    gboolean (*hash_table_insert)(GHashTable*, void* key, void* value);
    void* (*hash_table_lookup)(GHashTable*, const void* key);
    void (*hash_table_unref)(GHashTable*);
    void (*list_free_full)(GList*, GDestroyNotify);
    void (*error_free)(GError*);
    GHashFunc str_hash;
    GEqualFunc str_equal;

    void (*object_unref)(void*);

    GQuark (*dbus_error_quark)();
};

// The sonames the table is opened from, in the order libsecret, GLib, GObject, GIO.
struct LibraryNames {
    std::string secret { "libsecret-1.so.0" };
    std::string glib { "libglib-2.0.so.0" };
    std::string gobject { "libgobject-2.0.so.0" };
    std::string gio { "libgio-2.0.so.0" };
};

// Opens the libraries and looks up every symbol; none when a library or a symbol is missing.
// Handles are never closed.
std::optional<SecretLibrary> load_secret_library(const LibraryNames& names);

// The process-wide table, loaded once at first use (a failed load is not tried again).
const SecretLibrary* secret_library();

// Replaces the names the process-wide table is loaded from; only before its first use (tests).
void use_library_names(LibraryNames names);

// What a failed library call reported, as the keychain's error; frees the error.
KeychainError map_secret_error(const SecretLibrary& library, GError* error);

// The service name items are stored under: ZUB_APP_ID as set (valid UTF-8, not empty), else the
// built-in id.
std::string keychain_service_name();

// The schema's fixed name.
inline constexpr const char* SCHEMA_NAME = "org.example.zub.keychain";

// Standard Base64 with "=" padding; decoding is strict.
std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

}
