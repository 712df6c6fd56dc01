#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/preferences/preference.hpp>

#include <unordered_map>

namespace zub::preferences::detail {

namespace {

    // Held only for one lookup or insertion; nothing else runs while it is borrowed.
    using SignalCache = core::BorrowCell<std::unordered_map<std::string, CachedSignal>>;

    SignalCache& cache()
    {
        thread_local SignalCache instance;
        return instance;
    }

}

std::optional<std::any> cached_signal(std::string_view key, std::type_index type)
{
    SignalCache::Ref entries(cache());
    auto found = entries->find(std::string(key));
    if (found == entries->end() || found->second.type != type)
        return std::nullopt;
    return found->second.signal;
}

void cache_signal(std::string_view key, std::type_index type, std::any signal)
{
    SignalCache::Mut entries(cache());
    entries->insert_or_assign(std::string(key), CachedSignal { type, std::move(signal) });
}

void forget_cached_signals()
{
    SignalCache::Mut entries(cache());
    entries->clear();
}

std::source_location typed_location() { return std::source_location::current(); }

}
