#pragma once

// The libcurl entry points the transport uses, looked up at run time. libcurl is never linked:
// its headers serve for the types only.

#include <zub/http/error.hpp>
#include <zub/http/provider.hpp>

#include <curl/curl.h>
#include <curl/websockets.h>

#include <optional>
#include <span>
#include <string>

namespace zub::http::curl {

struct CurlApi {
    CURL* (*easy_init)() { nullptr };
    void (*easy_cleanup)(CURL* easy) { nullptr };
    CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...) { nullptr };
    CURLcode (*easy_getinfo)(CURL* easy, CURLINFO info, ...) { nullptr };
    CURLcode (*easy_pause)(CURL* easy, int bitmask) { nullptr };
    const char* (*easy_strerror)(CURLcode code) { nullptr };
    CURLM* (*multi_init)() { nullptr };
    CURLMcode (*multi_add_handle)(CURLM* multi, CURL* easy) { nullptr };
    CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* easy) { nullptr };
    CURLMcode (*multi_perform)(CURLM* multi, int* running) { nullptr };
    CURLMcode (*multi_poll)(
        CURLM* multi, curl_waitfd* extra, unsigned count, int timeout_ms, int* ready) { nullptr };
    CURLMcode (*multi_wakeup)(CURLM* multi) { nullptr };
    CURLMsg* (*multi_info_read)(CURLM* multi, int* queued) { nullptr };
    curl_slist* (*slist_append)(curl_slist* list, const char* line) { nullptr };
    void (*slist_free_all)(curl_slist* list) { nullptr };
    // Optional: without it every transfer gets a new easy handle.
    void (*easy_reset)(CURL* easy) { nullptr };
    // Optional: present only in libcurl builds with WebSocket support.
    CURLcode (*ws_recv)(
        CURL* easy, void* buffer, size_t length, size_t* received, const curl_ws_frame** meta) { nullptr };
    CURLcode (*ws_send)(CURL* easy, const void* buffer, size_t length, size_t* sent, curl_off_t fragment_size,
        unsigned int flags) { nullptr };
    // The version is at least 8.11.0, "ws" is among the protocols and both WebSocket entry points exist.
    bool websocket { false };
    ProviderCapabilities capabilities;
};

// The file names tried, in order.
inline constexpr const char* LIBCURL_NAMES[]
    = { "libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so", "libcurl.4.dylib" };

// Loads the first of `names` that opens (immediate binding) and looks up its entry points; nothing
// when none opens, global initialisation fails, there is no version record or a required entry
// point is missing.
std::optional<CurlApi> load_libcurl_from(std::span<const char* const> names);

// load_libcurl_from(LIBCURL_NAMES), once per process; later calls return the stored result.
const std::optional<CurlApi>& load_libcurl();

// The capability record of a loaded library: `version` as libcurl's number (0x074700 for 7.71.0).
ProviderCapabilities capabilities_for(unsigned version, bool websocket);

// Whether a library of `version` with these protocols and WebSocket entry points carries WebSockets.
bool websocket_available(unsigned version, std::span<const std::string> protocols, bool has_entry_points);

// The client's error for a libcurl result code, worded by curl_easy_strerror.
HttpError curl_error(const CurlApi& api, CURLcode code);

}
