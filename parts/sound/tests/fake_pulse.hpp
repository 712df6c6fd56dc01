#pragma once

// A stand-in for libpulse-simple's four functions. Each engine under test gets its own client name,
// and everything its mixer thread does is recorded under that name.

#include <zub/sound/mixer.hpp>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zub::sound::test {

struct FakeServer {
    bool refuse { false }; // pa_simple_new fails
    bool hold_open { false }; // pa_simple_new waits until this is cleared
    int held_in_open { 0 }; // mixer threads inside pa_simple_new now
    size_t fail_write_at { 0 }; // the write after this many recorded ones fails (once); 0: never
    int opens { 0 };
    std::vector<std::chrono::steady_clock::time_point> open_times;
    std::vector<Block> writes;
    int frees { 0 };
    size_t writes_at_free { 0 };
    std::string stream_name;
    PaSampleSpec spec {};
    PaBufferAttr attr {};
};

class FakePulse {
public:
    static FakePulse& get()
    {
        // Never destroyed: detached mixer threads may still call in while the process exits.
        static FakePulse* instance = new FakePulse;
        return *instance;
    }

    PulseSimpleApi api() const
    {
        PulseSimpleApi a;
        a.simple_new = &simple_new;
        a.simple_write = &simple_write;
        a.simple_flush = &simple_flush;
        a.simple_free = &simple_free;
        return a;
    }

    // A client name no earlier run of a test has used: the servers are the process's (kept for the
    // mixer threads a test leaves behind), so a repeated test starts from a server of its own.
    std::string fresh_client(const std::string& base)
    {
        std::lock_guard guard(m_lock);
        return base + "-" + std::to_string(++m_clients);
    }

    template <class F> auto with(const std::string& client, F f)
    {
        std::lock_guard guard(m_lock);
        return f(m_servers[client]);
    }
    void release(const std::string& client)
    {
        with(client, [](FakeServer& s) { s.hold_open = false; });
        m_changed.notify_all();
    }
    // Waits until pred(server) holds, at most `limit`.
    template <class P> bool wait_for(const std::string& client, P pred, std::chrono::milliseconds limit)
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, limit, [&] { return pred(m_servers[client]); });
    }

private:
    struct Handle {
        std::string client;
    };

    static void* simple_new(const char*, const char* name, int, const char*, const char* stream_name,
        const PaSampleSpec* spec, const void*, const PaBufferAttr* attr, int* error)
    {
        FakePulse& p = get();
        std::unique_lock guard(p.m_lock);
        FakeServer& s = p.m_servers[name];
        s.held_in_open++;
        p.m_changed.notify_all();
        p.m_changed.wait(guard, [&] { return !s.hold_open; });
        s.held_in_open--;
        s.opens++;
        s.open_times.push_back(std::chrono::steady_clock::now());
        s.stream_name = stream_name;
        s.spec = *spec;
        s.attr = *attr;
        p.m_changed.notify_all();
        if (s.refuse) {
            *error = 6; // PA_ERR_CONNECTIONREFUSED
            return nullptr;
        }
        return new Handle { name };
    }
    static int simple_write(void* stream, const void* data, size_t bytes, int*)
    {
        FakePulse& p = get();
        std::lock_guard guard(p.m_lock);
        FakeServer& s = p.m_servers[static_cast<Handle*>(stream)->client];
        if (bytes != BLOCK_BYTES)
            return -1;
        if (s.fail_write_at && s.writes.size() == s.fail_write_at) {
            s.fail_write_at = 0;
            return -1;
        }
        Block block;
        std::memcpy(block.data(), data, BLOCK_BYTES);
        s.writes.push_back(block);
        p.m_changed.notify_all();
        return 0;
    }
    static int simple_flush(void*, int*) { return 0; }
    static void simple_free(void* stream)
    {
        FakePulse& p = get();
        auto* handle = static_cast<Handle*>(stream);
        {
            std::lock_guard guard(p.m_lock);
            FakeServer& s = p.m_servers[handle->client];
            s.frees++;
            s.writes_at_free = s.writes.size();
            p.m_changed.notify_all();
        }
        delete handle;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::string, FakeServer> m_servers;
    int m_clients { 0 };
};

}
