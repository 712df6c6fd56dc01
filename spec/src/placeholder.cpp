#include <zub/spec/placeholder.hpp>

#include <zub/process/identity.hpp>
#include <zub/reactive/log.hpp>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace zub::spec {

namespace {

    // Backends pass static kind strings, but a copy keeps the set safe for any caller.
    struct PlaceholderSet {
        std::mutex lock;
        std::set<std::string, std::less<>> kinds;
    };

    PlaceholderSet& placeholders()
    {
        static PlaceholderSet set;
        return set;
    }

    struct CheckList {
        std::mutex lock;
        std::vector<HostFrameCheck> checks;
    };

    CheckList& checks()
    {
        static CheckList list;
        return list;
    }

}

void placeholder_renderer(std::string_view kind, std::string_view toolkit)
{
    PlaceholderSet& set = placeholders();
    std::lock_guard guard(set.lock);
    if (set.kinds.find(kind) != set.kinds.end())
        return;
    set.kinds.emplace(kind);
    zub::log::warn("zub_spec::placeholder",
        "no renderer for piece kind \"{}\" on {} \xe2\x80\x94 is the piece's {} feature enabled? (rendering "
        "a placeholder)",
        kind, toolkit, toolkit);
}

std::vector<std::string_view> placeholder_kinds()
{
    PlaceholderSet& set = placeholders();
    std::lock_guard guard(set.lock);
    // Entries are never removed, so views into them stay valid for the process.
    return std::vector<std::string_view>(set.kinds.begin(), set.kinds.end());
}

void register_host_frame_check(HostFrameCheck check)
{
    std::lock_guard guard(checks().lock);
    checks().checks.push_back(check);
}

bool hosts_idle()
{
    std::vector<HostFrameCheck> copy;
    {
        std::lock_guard guard(checks().lock);
        copy = checks().checks;
    }
    for (HostFrameCheck check : copy)
        if (check && !check())
            return false;
    return true;
}

std::filesystem::path scratch_dir()
{
    // Temporary files belong in a folder only this user can write to: the runtime directory,
    // else the cache directory; the shared temporary folder is the last resort.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return runtime;
    if (auto cache = process::cache_dir())
        return *cache;
    const char* tmp = std::getenv("TMPDIR");
    return tmp ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
}

}
