#pragma once

// The test binary's asset loader: effects by name from an in-memory table, each load counted.

#include <zub/spec/resource.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zub::sound::test {

class TestAssets {
public:
    static TestAssets& get()
    {
        // Never destroyed: detached mixer threads may still call in while the process exits.
        static TestAssets* instance = new TestAssets;
        return *instance;
    }
    void put(const std::string& name, std::vector<uint8_t> bytes)
    {
        std::lock_guard guard(m_lock);
        m_files[name] = std::move(bytes);
    }
    int loads(const std::string& name)
    {
        std::lock_guard guard(m_lock);
        return m_loads[name];
    }

private:
    TestAssets() { (void)zub::spec::set_asset_loader(&load); }
    static std::optional<zub::spec::AssetBytes> load(std::string_view name)
    {
        TestAssets& a = get();
        std::lock_guard guard(a.m_lock);
        a.m_loads[std::string(name)]++;
        auto found = a.m_files.find(std::string(name));
        if (found == a.m_files.end())
            return std::nullopt;
        return zub::spec::AssetBytes::from_vector(found->second);
    }

    std::mutex m_lock;
    std::map<std::string, std::vector<uint8_t>> m_files;
    std::map<std::string, int> m_loads;
};

}
