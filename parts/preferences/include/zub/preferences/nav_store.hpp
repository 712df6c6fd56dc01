#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <zub/core/navigation/navigation.hpp>

// The default navigation-state store: each navigation view's route lives in the preferences under
// "zub.nav.{key}".
namespace zub::preferences {

class PrefsNavStore final : public core::NavStateStore {
public:
    std::optional<std::string> load(std::string_view key) override;
    // Stores the route and saves the preferences; a refused write is logged and listed among the
    // refused keys, as for every preference.
    void save(std::string_view key, std::string_view route) override;
};

// The preference key of a navigation's stored route.
std::string nav_state_key(std::string_view key);

// Installs a PrefsNavStore as the thread's navigation-state store. Start-up calls it when no store
// is installed yet.
void install_default_nav_store();

}
