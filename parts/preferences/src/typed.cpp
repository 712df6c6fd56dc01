#include <zub/preferences/preference.hpp>
#include <zub/reactive/panic.hpp>

#include <unordered_map>

namespace zub::preferences::detail {

namespace {

    struct SignalCache {
        std::unordered_map<std::string, CachedSignal> entries;
        bool borrowed { false };
    };

    SignalCache& cache()
    {
        thread_local SignalCache instance;
        return instance;
    }

    // The cache is held only for one lookup or insertion; nothing runs while it is held.
    class CacheBorrow {
    public:
        CacheBorrow()
            : m_cache(cache())
        {
            if (m_cache.borrowed)
                zub::panic("zub-part-preferences: signal cache already borrowed");
            m_cache.borrowed = true;
        }
        ~CacheBorrow() { m_cache.borrowed = false; }
        CacheBorrow(const CacheBorrow&) = delete;
        CacheBorrow& operator=(const CacheBorrow&) = delete;
        SignalCache* operator->() { return &m_cache; }

    private:
        SignalCache& m_cache;
    };

}

std::optional<std::any> cached_signal(std::string_view key, std::type_index type)
{
    CacheBorrow borrowed;
    auto found = borrowed->entries.find(std::string(key));
    if (found == borrowed->entries.end() || found->second.type != type)
        return std::nullopt;
    return found->second.signal;
}

void cache_signal(std::string_view key, std::type_index type, std::any signal)
{
    std::any replaced;
    {
        CacheBorrow borrowed;
        auto [at, inserted] = borrowed->entries.try_emplace(std::string(key), CachedSignal { type, signal });
        if (!inserted) {
            replaced = std::exchange(at->second.signal, std::move(signal));
            at->second.type = type;
        }
    }
}

std::source_location typed_location() { return std::source_location::current(); }

}
