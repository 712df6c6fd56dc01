#include <zub/sound/wav.hpp>

#include <zub/reactive/log.hpp>
#include <zub/spec/resource.hpp>

#include <mutex>
#include <set>

namespace zub::sound {

namespace {
    constexpr std::string_view TARGET = "zub_part_sound";
}

void warn_once(std::string_view name, std::string_view reason)
{
    static std::mutex lock;
    static std::set<std::string, std::less<>> warned;
    {
        std::lock_guard guard(lock);
        if (!warned.emplace(name).second)
            return;
    }
    zub::log::warn(TARGET, "{}: {}", name, reason);
}

std::optional<Samples> load_effect(std::string_view name)
{
    auto bytes = zub::spec::load_asset(name);
    if (!bytes) {
        warn_once(name, "no such bundled asset");
        return std::nullopt;
    }
    auto decoded = parse_wav(bytes->bytes());
    if (!decoded) {
        warn_once(name, decoded.error());
        return std::nullopt;
    }
    return resample(std::move(decoded->samples), decoded->sample_rate, MIX_RATE);
}

}
