#pragma once

#include <zub/preferences/store.hpp>

#include <map>
#include <string>
#include <vector>

// A replacement store that keeps its texts in memory, can refuse writes or keep removed keys,
// and records every call.
class FakeStore : public zub::preferences::PreferenceStore {
public:
    std::map<std::string, std::string> texts;
    bool refuse_writes { false };
    bool keep_removed { false };
    std::vector<std::string> calls;

    std::optional<std::string> get(std::string_view key) override
    {
        calls.push_back("get " + std::string(key));
        auto found = texts.find(std::string(key));
        if (found == texts.end())
            return std::nullopt;
        return found->second;
    }
    bool set(std::string_view key, std::string_view text) override
    {
        calls.push_back("set " + std::string(key) + "=" + std::string(text));
        if (refuse_writes)
            return false;
        texts[std::string(key)] = std::string(text);
        return true;
    }
    void remove(std::string_view key) override
    {
        calls.push_back("remove " + std::string(key));
        if (!keep_removed)
            texts.erase(std::string(key));
    }
};
