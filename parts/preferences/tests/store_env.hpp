#pragma once

#include <zub/testing/support.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

// An environment in which the preferences file is "test.app.store" in a private folder and no
// other variable can point anywhere else.
class StoreEnvironment {
public:
    StoreEnvironment()
    {
        for (const char* name : { "ZUB_DATA_DIR", "ZUB_CACHE_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME",
                 "ZUB_THEME", "ZUB_LOCALE" })
            m_env.push_back(std::make_unique<zub::testing::ScopedEnv>(name, std::nullopt));
        m_env.push_back(std::make_unique<zub::testing::ScopedEnv>("ZUB_PREFS_DIR", m_dir.path().string()));
        m_env.push_back(std::make_unique<zub::testing::ScopedEnv>("ZUB_APP_ID", "test.app"));
    }

    const std::filesystem::path& dir() const { return m_dir.path(); }
    std::filesystem::path file() const { return m_dir.path() / "test.app.store"; }

    std::string content() const { return read(file()); }
    void write(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }

    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // The names in the folder, sorted.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    zub::testing::TempDir m_dir;
    std::vector<std::unique_ptr<zub::testing::ScopedEnv>> m_env;
};
