#include "curl_api.hpp"

#include <zub/process/utf8.hpp>
#include <zub/reactive/log.hpp>

#include <algorithm>
#include <dlfcn.h>
#include <vector>

namespace zub::http::curl {

namespace {
    constexpr std::string_view LOG_TARGET = "zub_part_http::curl";
    constexpr unsigned VERSION_WITH_CERT_BLOB = 0x074700;
    constexpr unsigned VERSION_WITH_WEBSOCKETS = 0x080B00;

    template <class F> bool look_up(void* library, const char* name, F& into)
    {
        void* symbol = ::dlsym(library, name);
        into = reinterpret_cast<F>(symbol);
        return symbol != nullptr;
    }
}

ProviderCapabilities capabilities_for(unsigned version, bool websocket)
{
    ProviderCapabilities capabilities = ProviderCapabilities::up_to(3);
    capabilities.flags[7] = version >= VERSION_WITH_CERT_BLOB;
    capabilities.flags[10] = true;
    capabilities.flags[11] = websocket;
    capabilities.flags[13] = websocket;
    return capabilities;
}

bool websocket_available(unsigned version, std::span<const std::string> protocols, bool has_entry_points)
{
    return version >= VERSION_WITH_WEBSOCKETS && has_entry_points
        && std::find(protocols.begin(), protocols.end(), "ws") != protocols.end();
}

std::optional<CurlApi> load_libcurl_from(std::span<const char* const> names)
{
    void* library = nullptr;
    for (const char* name : names) {
        library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library) {
            log::debug(LOG_TARGET, "loaded {}", name);
            break;
        }
    }
    if (!library) {
        log::debug(LOG_TARGET, "no libcurl could be loaded");
        return std::nullopt;
    }
    // The library stays loaded for the life of the process, also when it turns out unusable.
    CURLcode (*global_init)(long flags) = nullptr;
    if (!look_up(library, "curl_global_init", global_init) || global_init(CURL_GLOBAL_ALL) != CURLE_OK)
        return std::nullopt;
    curl_version_info_data* (*version_info)(CURLversion version) = nullptr;
    if (!look_up(library, "curl_version_info", version_info))
        return std::nullopt;
    const curl_version_info_data* info = version_info(CURLVERSION_FOURTH);
    if (!info)
        return std::nullopt;
    std::vector<std::string> protocols;
    for (const char* const* protocol = info->protocols; protocol && *protocol; ++protocol)
        protocols.push_back(process::utf8::decode_lossy(*protocol));

    CurlApi api;
    look_up(library, "curl_easy_reset", api.easy_reset);
    const bool ws_recv = look_up(library, "curl_ws_recv", api.ws_recv);
    const bool ws_send = look_up(library, "curl_ws_send", api.ws_send);
    api.websocket = websocket_available(info->version_num, protocols, ws_recv && ws_send);

    const bool complete = look_up(library, "curl_easy_init", api.easy_init)
        && look_up(library, "curl_easy_cleanup", api.easy_cleanup)
        && look_up(library, "curl_easy_setopt", api.easy_setopt)
        && look_up(library, "curl_easy_getinfo", api.easy_getinfo)
        && look_up(library, "curl_easy_pause", api.easy_pause)
        && look_up(library, "curl_easy_strerror", api.easy_strerror)
        && look_up(library, "curl_multi_init", api.multi_init)
        && look_up(library, "curl_multi_add_handle", api.multi_add_handle)
        && look_up(library, "curl_multi_remove_handle", api.multi_remove_handle)
        && look_up(library, "curl_multi_perform", api.multi_perform)
        && look_up(library, "curl_multi_poll", api.multi_poll)
        && look_up(library, "curl_multi_wakeup", api.multi_wakeup)
        && look_up(library, "curl_multi_info_read", api.multi_info_read)
        && look_up(library, "curl_slist_append", api.slist_append)
        && look_up(library, "curl_slist_free_all", api.slist_free_all);
    if (!complete) {
        log::debug(LOG_TARGET, "libcurl lacks a required entry point");
        return std::nullopt;
    }
    api.capabilities = capabilities_for(info->version_num, api.websocket);
    log::debug(LOG_TARGET, "libcurl {} ({})", info->version ? info->version : "?",
        api.websocket ? "with WebSockets" : "without WebSockets");
    return api;
}

const std::optional<CurlApi>& load_libcurl()
{
    static const std::optional<CurlApi> loaded = load_libcurl_from(LIBCURL_NAMES);
    return loaded;
}

HttpError curl_error(const CurlApi& api, CURLcode code)
{
    const char* text = api.easy_strerror ? api.easy_strerror(code) : nullptr;
    std::string message = text ? process::utf8::decode_lossy(text) : "libcurl error " + std::to_string(code);
    switch (static_cast<int>(code)) {
    case CURLE_URL_MALFORMAT:
        return HttpError::bad_url(std::move(message));
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return HttpError::dns();
    case CURLE_COULDNT_CONNECT:
        return HttpError::connect();
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::timeout();
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return HttpError::tls(std::move(message));
    default:
        return HttpError::io(std::move(message));
    }
}

}
