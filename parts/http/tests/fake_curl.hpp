#pragma once

// A libcurl of the tests: the entry-point table of the transport filled with functions that play
// scripted transfers (header lines, body chunks, a result code, WebSocket frames), so that the
// worker's handling of every result code and of WebSocket frames can be driven without a network.
// One fake per process at a time (its state is global, as the table holds plain functions).

#include "curl_api.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zub::http::testing {

struct FakeFrame {
    std::string payload;
    int flags { CURLWS_TEXT };
};

// What one URL answers.
struct FakeScript {
    // Header lines without their CRLF; an empty string ends a block.
    std::vector<std::string> header_lines;
    std::vector<std::string> body_chunks;
    CURLcode result { CURLE_OK };
    long num_connects { 1 };
    // The transfer completes only once released (FakeCurl::release).
    bool held { false };
    // WebSocket frames handed out by curl_ws_recv after the upgrade.
    std::deque<FakeFrame> frames;
    // curl_ws_recv fails with this once the frames are used up (CURLE_AGAIN: waits for more).
    CURLcode recv_end { CURLE_AGAIN };
    // curl_ws_send answers these codes first, then CURLE_OK.
    std::deque<CURLcode> send_codes;
};

struct FakeSent {
    std::string payload;
    unsigned flags { 0 };
};

struct FakeEasy {
    std::string url;
    std::map<int, long> longs;
    std::map<int, std::string> texts;
    std::map<int, curl_off_t> sizes;
    std::vector<std::string> header_lines;
    curl_write_callback header_function { nullptr };
    void* header_data { nullptr };
    curl_write_callback write_function { nullptr };
    void* write_data { nullptr };
    FakeScript script;
    bool started { false };
    bool paused { false };
    bool done { false };
    size_t next_chunk { 0 };
    size_t frame_offset { 0 };
    std::vector<FakeSent> sent;
    curl_ws_frame meta {};
};

class FakeCurl {
public:
    static FakeCurl& get()
    {
        static FakeCurl fake;
        return fake;
    }

    // Forgets every script and handle record.
    void reset()
    {
        std::lock_guard lock(mutex);
        scripts.clear();
        easies.clear();
        done.clear();
        released.clear();
    }
    void script(const std::string& url, FakeScript script)
    {
        std::lock_guard lock(mutex);
        scripts[url] = std::move(script);
    }
    void release(const std::string& url)
    {
        {
            std::lock_guard lock(mutex);
            released.push_back(url);
        }
        wake();
    }
    // Appends frames to the open WebSocket of `url`.
    void push_frames(const std::string& url, std::vector<FakeFrame> frames)
    {
        {
            std::lock_guard lock(mutex);
            for (auto& easy : easies)
                if (easy->url == url)
                    for (auto& frame : frames)
                        easy->script.frames.push_back(frame);
        }
        wake();
    }
    // The record of the last handle made for `url`, copied.
    std::optional<FakeEasy> easy_for(const std::string& url)
    {
        std::lock_guard lock(mutex);
        for (auto it = easies.rbegin(); it != easies.rend(); ++it)
            if ((*it)->url == url)
                return **it;
        return std::nullopt;
    }
    void wake()
    {
        {
            std::lock_guard lock(mutex);
            woken = true;
        }
        changed.notify_all();
    }

    static curl::CurlApi api()
    {
        curl::CurlApi table;
        table.easy_init = [] {
            auto& fake = get();
            std::lock_guard lock(fake.mutex);
            fake.easies.push_back(std::make_unique<FakeEasy>());
            return static_cast<CURL*>(fake.easies.back().get());
        };
        table.easy_cleanup = [](CURL*) {};
        table.easy_setopt = &setopt;
        table.easy_getinfo = &getinfo;
        table.easy_pause = [](CURL* handle, int) {
            auto& fake = get();
            std::lock_guard lock(fake.mutex);
            static_cast<FakeEasy*>(handle)->paused = false;
            return CURLE_OK;
        };
        table.easy_strerror = [](CURLcode code) {
            static thread_local std::string text;
            text = "fake error " + std::to_string(static_cast<int>(code));
            return text.c_str();
        };
        table.multi_init = [] { return reinterpret_cast<CURLM*>(&get()); };
        table.multi_add_handle = [](CURLM*, CURL* handle) {
            auto& fake = get();
            std::lock_guard lock(fake.mutex);
            auto* easy = static_cast<FakeEasy*>(handle);
            auto found = fake.scripts.find(easy->url);
            if (found != fake.scripts.end())
                easy->script = found->second;
            else
                easy->script.result = CURLE_COULDNT_CONNECT;
            fake.added.push_back(easy);
            return CURLM_OK;
        };
        table.multi_remove_handle = [](CURLM*, CURL* handle) {
            auto& fake = get();
            std::lock_guard lock(fake.mutex);
            std::erase(fake.added, static_cast<FakeEasy*>(handle));
            return CURLM_OK;
        };
        table.multi_perform = &perform;
        table.multi_poll = [](CURLM*, curl_waitfd*, unsigned, int timeout_ms, int*) {
            auto& fake = get();
            std::unique_lock lock(fake.mutex);
            fake.changed.wait_for(
                lock, std::chrono::milliseconds(std::min(timeout_ms, 20)), [&] { return fake.woken; });
            fake.woken = false;
            return CURLM_OK;
        };
        table.multi_wakeup = [](CURLM*) {
            get().wake();
            return CURLM_OK;
        };
        table.multi_info_read = [](CURLM*, int* queued) -> CURLMsg* {
            auto& fake = get();
            std::lock_guard lock(fake.mutex);
            if (fake.done.empty())
                return nullptr;
            fake.message = {};
            fake.message.msg = CURLMSG_DONE;
            fake.message.easy_handle = fake.done.front().first;
            fake.message.data.result = fake.done.front().second;
            fake.done.pop_front();
            *queued = static_cast<int>(fake.done.size());
            return &fake.message;
        };
        table.slist_append = [](curl_slist* list, const char* line) -> curl_slist* {
            auto* item = new curl_slist { ::strdup(line), nullptr };
            if (!list)
                return item;
            curl_slist* last = list;
            while (last->next)
                last = last->next;
            last->next = item;
            return list;
        };
        table.slist_free_all = [](curl_slist* list) {
            while (list) {
                curl_slist* next = list->next;
                std::free(list->data);
                delete list;
                list = next;
            }
        };
        table.ws_recv = &ws_recv;
        table.ws_send
            = [](CURL* handle, const void* buffer, size_t length, size_t* sent, curl_off_t, unsigned flags) {
                  auto& fake = get();
                  std::lock_guard lock(fake.mutex);
                  auto* easy = static_cast<FakeEasy*>(handle);
                  if (!easy->script.send_codes.empty()) {
                      const CURLcode code = easy->script.send_codes.front();
                      easy->script.send_codes.pop_front();
                      if (code != CURLE_OK)
                          return code;
                  }
                  easy->sent.push_back({ std::string(static_cast<const char*>(buffer), length), flags });
                  *sent = length;
                  return CURLE_OK;
              };
        table.websocket = true;
        table.capabilities = curl::capabilities_for(0x080B00, true);
        return table;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool woken { false };
    std::map<std::string, FakeScript> scripts;
    std::vector<std::unique_ptr<FakeEasy>> easies;
    std::vector<FakeEasy*> added;
    std::deque<std::pair<CURL*, CURLcode>> done;
    std::vector<std::string> released;
    CURLMsg message {};

private:
    static CURLcode setopt(CURL* handle, CURLoption option, ...)
    {
        auto& fake = get();
        std::lock_guard lock(fake.mutex);
        auto* easy = static_cast<FakeEasy*>(handle);
        va_list args;
        va_start(args, option);
        const int number = static_cast<int>(option);
        if (number >= CURLOPTTYPE_OFF_T && number < CURLOPTTYPE_BLOB) {
            easy->sizes[number] = va_arg(args, curl_off_t);
        } else if (number >= CURLOPTTYPE_FUNCTIONPOINT && number < CURLOPTTYPE_OFF_T) {
            auto* function = va_arg(args, curl_write_callback);
            if (option == CURLOPT_HEADERFUNCTION)
                easy->header_function = function;
            if (option == CURLOPT_WRITEFUNCTION)
                easy->write_function = function;
            easy->longs[number] = 1;
        } else if (number >= CURLOPTTYPE_OBJECTPOINT && number < CURLOPTTYPE_FUNCTIONPOINT) {
            void* pointer = va_arg(args, void*);
            if (option == CURLOPT_HEADERDATA)
                easy->header_data = pointer;
            else if (option == CURLOPT_WRITEDATA)
                easy->write_data = pointer;
            else if (option == CURLOPT_HTTPHEADER) {
                for (auto* line = static_cast<curl_slist*>(pointer); line; line = line->next)
                    easy->header_lines.emplace_back(line->data);
            } else if (option == CURLOPT_URL || option == CURLOPT_CUSTOMREQUEST
                || option == CURLOPT_SSLCERTTYPE || option == CURLOPT_KEYPASSWD) {
                easy->texts[number] = static_cast<const char*>(pointer);
                if (option == CURLOPT_URL)
                    easy->url = static_cast<const char*>(pointer);
            } else {
                easy->longs[number] = 1;
            }
        } else if (number >= CURLOPTTYPE_BLOB) {
            auto* blob = va_arg(args, curl_blob*);
            easy->texts[number] = std::string(static_cast<const char*>(blob->data), blob->len);
        } else {
            easy->longs[number] = va_arg(args, long);
        }
        va_end(args);
        return CURLE_OK;
    }

    static CURLcode getinfo(CURL* handle, CURLINFO info, ...)
    {
        auto& fake = get();
        std::lock_guard lock(fake.mutex);
        auto* easy = static_cast<FakeEasy*>(handle);
        va_list args;
        va_start(args, info);
        CURLcode code = CURLE_OK;
        if (info == CURLINFO_EFFECTIVE_URL) {
            *va_arg(args, char**) = easy->url.data();
        } else if (info == CURLINFO_ACTIVESOCKET) {
            *va_arg(args, curl_socket_t*) = CURL_SOCKET_BAD;
        } else if (info == CURLINFO_NUM_CONNECTS) {
            *va_arg(args, long*) = easy->script.num_connects;
        } else if (info == CURLINFO_HTTP_VERSION) {
            *va_arg(args, long*) = CURL_HTTP_VERSION_2_0;
        } else if (info == CURLINFO_TOTAL_TIME_T) {
            *va_arg(args, curl_off_t*) = 1500000;
        } else if (info == CURLINFO_NAMELOOKUP_TIME_T) {
            *va_arg(args, curl_off_t*) = 100;
        } else if (info == CURLINFO_CONNECT_TIME_T) {
            *va_arg(args, curl_off_t*) = 50;
        } else if (info == CURLINFO_APPCONNECT_TIME_T) {
            *va_arg(args, curl_off_t*) = 2000;
        } else {
            code = CURLE_UNKNOWN_OPTION;
        }
        va_end(args);
        return code;
    }

    // Plays each added transfer: its header lines once, then its body chunks as the write
    // callback takes them, then (unless held) its completion.
    static CURLMcode perform(CURLM*, int* running)
    {
        auto& fake = get();
        std::unique_lock lock(fake.mutex);
        const auto added = fake.added;
        for (FakeEasy* easy : added) {
            if (easy->done)
                continue;
            if (!easy->started) {
                easy->started = true;
                for (const auto& line : easy->script.header_lines) {
                    std::string wire = line + "\r\n";
                    lock.unlock();
                    easy->header_function(wire.data(), 1, wire.size(), easy->header_data);
                    lock.lock();
                }
            }
            while (
                !easy->paused && easy->write_function && easy->next_chunk < easy->script.body_chunks.size()) {
                std::string chunk = easy->script.body_chunks[easy->next_chunk];
                lock.unlock();
                const size_t taken = easy->write_function(chunk.data(), 1, chunk.size(), easy->write_data);
                lock.lock();
                if (taken == CURL_WRITEFUNC_PAUSE) {
                    easy->paused = true;
                    break;
                }
                ++easy->next_chunk;
            }
            const bool body_done
                = easy->next_chunk >= easy->script.body_chunks.size() || !easy->write_function;
            const bool held = easy->script.held
                && std::find(fake.released.begin(), fake.released.end(), easy->url) == fake.released.end();
            if (body_done && !held) {
                easy->done = true;
                fake.done.emplace_back(easy, easy->script.result);
            }
        }
        *running = static_cast<int>(fake.added.size());
        return CURLM_OK;
    }

    static CURLcode ws_recv(
        CURL* handle, void* buffer, size_t length, size_t* received, const curl_ws_frame** meta)
    {
        auto& fake = get();
        std::lock_guard lock(fake.mutex);
        auto* easy = static_cast<FakeEasy*>(handle);
        *received = 0;
        if (easy->script.frames.empty())
            return easy->script.recv_end;
        FakeFrame& frame = easy->script.frames.front();
        const size_t left = frame.payload.size() - easy->frame_offset;
        const size_t take = std::min(left, length);
        std::memcpy(buffer, frame.payload.data() + easy->frame_offset, take);
        easy->meta = {};
        easy->meta.flags = frame.flags;
        easy->meta.offset = static_cast<curl_off_t>(easy->frame_offset);
        easy->meta.bytesleft = static_cast<curl_off_t>(left - take);
        easy->meta.len = take;
        *received = take;
        *meta = &easy->meta;
        easy->frame_offset += take;
        if (easy->frame_offset == frame.payload.size()) {
            easy->script.frames.pop_front();
            easy->frame_offset = 0;
        }
        return CURLE_OK;
    }
};

}
