#include <zub/preferences/file.hpp>
#include <zub/preferences/store.hpp>
#include <zub/reactive/log.hpp>

#include <algorithm>

namespace zub::preferences {

namespace {

    struct ThreadState {
        std::shared_ptr<PreferenceStore> replacement;
        std::vector<std::string> refused;
    };

    ThreadState& state()
    {
        thread_local ThreadState instance;
        return instance;
    }

}

void install_preference_store(std::shared_ptr<PreferenceStore> store)
{
    state().replacement = std::move(store);
}

std::shared_ptr<PreferenceStore> installed_preference_store() { return state().replacement; }

std::optional<std::string> read_stored(std::string_view key)
{
    // A copy of the pointer, so that a store that reinstalls itself while it runs stays alive.
    if (auto store = state().replacement)
        return store->get(key);
    return PreferenceFile::get(key);
}

bool write_stored(std::string_view key, std::string_view text)
{
    if (auto store = state().replacement)
        return store->set(key, text);
    return PreferenceFile::set(key, text);
}

void remove(std::string_view key)
{
    bool removed;
    if (auto store = state().replacement) {
        store->remove(key);
        removed = !store->get(key).has_value();
    } else {
        PreferenceFile::remove(key);
        removed = !PreferenceFile::get(key).has_value();
    }
    typed::note_write(key, removed);
}

void typed::note_write(std::string_view key, bool success)
{
    auto& refused = state().refused;
    const auto at = std::lower_bound(refused.begin(), refused.end(), key);
    const bool listed = at != refused.end() && *at == key;
    if (!success) {
        log::warn("zub_part_preferences::typed",
            "zub-part-preferences: the store refused to write `{}`; the value will not survive a relaunch",
            key);
        if (!listed)
            refused.insert(at, std::string(key));
    } else if (listed) {
        refused.erase(at);
    }
}

std::vector<std::string> typed::refused_keys() { return state().refused; }

}
