#pragma once

#include <zub/reactive/signal.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The store behind typed preferences: the preferences file, or a replacement store installed for
// the calling thread (tests, hosts that keep preferences elsewhere).
namespace zub::preferences {

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<std::string> get(std::string_view key) = 0;
    // True when the text was stored.
    virtual bool set(std::string_view key, std::string_view text) = 0;
    virtual void remove(std::string_view key) = 0;
};

// Makes `store` the replacement store of the calling thread (null goes back to the file).
void install_preference_store(std::shared_ptr<PreferenceStore> store);

// The calling thread's replacement store, or null.
std::shared_ptr<PreferenceStore> installed_preference_store();

// Reads `key` from the store in use.
std::optional<std::string> read_stored(std::string_view key);

// Writes `text` under `key` to the store in use; true when it was stored.
bool write_stored(std::string_view key, std::string_view text);

// Removes `key` from the store in use and notes the outcome: success means the key can no longer
// be read, so a key that was never stored counts as removed.
void remove(std::string_view key);

namespace typed {

    // Records the outcome of a write to `key`: a refusal logs "zub-part-preferences: the store
    // refused to write `{key}`; the value will not survive a relaunch" at warn level and lists
    // the key among the refused keys; a success takes it off the list.
    void note_write(std::string_view key, bool success);

    // The keys whose latest write was refused on this thread, in ascending byte order, without
    // duplicates: a signal created on the thread's first use, which lasts as long as the thread.
    reactive::Signal<std::vector<std::string>> refused_keys_signal();

    // A copy of the list, read untracked.
    std::vector<std::string> refused_keys();

}

}
