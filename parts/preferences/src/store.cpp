#include <zub/preferences/file.hpp>
#include <zub/preferences/store.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

#include <algorithm>

namespace zub::preferences {

namespace {

    struct ThreadState {
        std::shared_ptr<PreferenceStore> replacement;
        std::optional<reactive::Signal<std::vector<std::string>>> refused;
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

reactive::Signal<std::vector<std::string>> typed::refused_keys_signal()
{
    auto& refused = state().refused;
    if (!refused) {
        // A detached root of its own: no scope's disposal ever takes the list away.
        refused = reactive::Signal<std::vector<std::string>>::create_in({}, reactive::Scope::new_root());
    }
    return *refused;
}

void typed::note_write(std::string_view key, bool success)
{
    const auto refused = refused_keys_signal();
    const auto keys = refused.get_untracked();
    const bool listed = std::binary_search(keys.begin(), keys.end(), key);
    if (!success) {
        log::warn("zub_part_preferences::typed",
            "zub-part-preferences: the store refused to write `{}`; the value will not survive a relaunch",
            key);
        if (!listed) {
            refused.update([&](std::vector<std::string>& list) {
                list.emplace_back(key);
                std::sort(list.begin(), list.end());
            });
        }
    } else if (listed) {
        refused.update([&](std::vector<std::string>& list) { std::erase(list, key); });
    }
}

std::vector<std::string> typed::refused_keys() { return refused_keys_signal().get_untracked(); }

}
