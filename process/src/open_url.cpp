#include <zub/process/open_url.hpp>

#include <atomic>
#include <mutex>

namespace zub::process {

namespace {

    struct Slot {
        std::mutex lock;
        std::optional<std::string> url;
    };

    Slot& slot()
    {
        static Slot instance;
        return instance;
    }

    std::atomic<PlainFunction> g_open_url_handler { nullptr };

    void install_once(std::atomic<PlainFunction>& cell, PlainFunction function)
    {
        PlainFunction empty = nullptr;
        cell.compare_exchange_strong(empty, function, std::memory_order_acq_rel);
    }

}

void set_open_url_handler(PlainFunction handler) { install_once(g_open_url_handler, handler); }

void deliver_open_url(std::string_view url)
{
    if (url.empty())
        return;
    std::string copy(url);
    {
        std::lock_guard guard(slot().lock);
        slot().url = std::move(copy);
    }
    if (PlainFunction handler = g_open_url_handler.load(std::memory_order_acquire))
        handler();
}

std::optional<std::string> pending_open_url()
{
    std::lock_guard guard(slot().lock);
    std::optional<std::string> taken = std::move(slot().url);
    slot().url.reset();
    return taken;
}

std::optional<std::string> peek_open_url()
{
    std::lock_guard guard(slot().lock);
    return slot().url;
}

}
