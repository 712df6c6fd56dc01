#include <zub/preferences/nav_store.hpp>

#include <memory>

#include <zub/preferences/store.hpp>
#include <zub/reactive/format.hpp>

namespace zub::preferences {

std::string nav_state_key(std::string_view key) { return zub::format("zub.nav.{}", key); }

std::optional<std::string> PrefsNavStore::load(std::string_view key)
{
    return read_stored(nav_state_key(key));
}

void PrefsNavStore::save(std::string_view key, std::string_view route)
{
    std::string stored_key = nav_state_key(key);
    typed::note_write(stored_key, write_stored(stored_key, route));
}

void install_default_nav_store() { core::install_nav_store(std::make_shared<PrefsNavStore>()); }

}
