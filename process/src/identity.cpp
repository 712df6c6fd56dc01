#include <zub/process/identity.hpp>
#include <zub/process/utf8.hpp>

#include <cstdio>
#include <cstdlib>

namespace zub::process {

namespace {

    bool replaced_by_underscore(char32_t cp)
    {
        switch (cp) {
        case U'"':
        case U'*':
        case U'/':
        case U':':
        case U'<':
        case U'>':
        case U'?':
        case U'\\':
        case U'|':
            return true;
        default:
            return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
        }
    }

    // Directory variables are raw platform strings: any bytes, but only an absolute value counts.
    std::optional<std::filesystem::path> absolute_env(const char* name)
    {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] != '/')
            return std::nullopt;
        return std::filesystem::path(value);
    }

    // Joins with exactly one separator between the parts.
    std::filesystem::path join(const std::filesystem::path& base, std::string_view tail)
    {
        std::string text = base.native();
        if (text.empty() || text.back() != '/')
            text.push_back('/');
        text.append(tail);
        return std::filesystem::path(std::move(text));
    }

    struct KindNames {
        const char* own_variable;
        std::string_view below_data_dir;
        const char* xdg_variable;
        std::string_view below_home;
    };

    KindNames names_of(StandardDir kind)
    {
        switch (kind) {
        case StandardDir::Data:
            return { "ZUB_DATA_DIR", "", "XDG_DATA_HOME", ".local/share" };
        case StandardDir::Cache:
            return { "ZUB_CACHE_DIR", "cache", "XDG_CACHE_HOME", ".cache" };
        case StandardDir::Config:
            break;
        }
        return { nullptr, "config", "XDG_CONFIG_HOME", ".config" };
    }

}

std::optional<std::string> env_text(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || !utf8::is_valid(value))
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> env_nonempty(const char* name)
{
    auto value = env_text(name);
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

std::string sanitize_app_id(std::string_view raw)
{
    // Pass 1, as code points so that the C1 controls (two bytes each) are caught too.
    std::string replaced;
    for (size_t at = 0; at < raw.size();) {
        const char32_t cp = utf8::next(raw, at);
        utf8::append(replaced, replaced_by_underscore(cp) ? U'_' : cp);
    }
    // Pass 2: trim white space at both ends.
    std::string out = utf8::trim_white_space(replaced);
    // Pass 3.
    if (out.empty() || out == "." || out == "..")
        return "zub-app";
    return out;
}

std::string app_id_from_name(std::string_view name)
{
    constexpr size_t LONGEST_ELEMENT = 200;
    const std::string trimmed = utf8::trim_white_space(std::string(name));
    if (trimmed.empty())
        return "org.zub.app.zub-app";
    std::string element;
    bool changed = false;
    for (size_t at = 0; at < trimmed.size();) {
        const char32_t cp = utf8::next(trimmed, at);
        const bool kept = (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z')
            || (cp >= U'0' && cp <= U'9') || cp == U'_' || cp == U'-';
        element.push_back(kept ? char(cp) : '_');
        changed = changed || !kept;
    }
    if (element.front() >= '0' && element.front() <= '9') {
        element.insert(element.begin(), '_');
        changed = true;
    }
    if (element.size() > LONGEST_ELEMENT) {
        element.resize(LONGEST_ELEMENT);
        changed = true;
    }
    if (changed) {
        // FNV-1a over the trimmed name's bytes: names that read alike once replaced stay apart.
        uint32_t hash = 2166136261u;
        for (unsigned char byte : trimmed)
            hash = (hash ^ byte) * 16777619u;
        char digits[10];
        std::snprintf(digits, sizeof digits, "-%08x", hash);
        element += digits;
    }
    return "org.zub.app." + element;
}

std::string app_id()
{
    auto raw = env_nonempty("ZUB_APP_ID");
    return sanitize_app_id(raw ? std::string_view(*raw) : BUILT_IN_APP_ID);
}

std::optional<std::filesystem::path> standard_dir(StandardDir kind, std::string_view app_id)
{
    const KindNames names = names_of(kind);
    if (kind == StandardDir::Cache) {
        if (auto own = absolute_env(names.own_variable))
            return own;
    }
    if (auto data = absolute_env("ZUB_DATA_DIR")) {
        if (names.below_data_dir.empty())
            return data;
        return join(*data, names.below_data_dir);
    }
    if (auto xdg = absolute_env(names.xdg_variable))
        return join(*xdg, app_id);
    if (auto home = absolute_env("HOME"))
        return join(join(*home, names.below_home), app_id);
    return std::nullopt;
}

std::optional<std::filesystem::path> executable_dir()
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !exe.has_parent_path())
        return std::nullopt;
    return exe.parent_path();
}

std::optional<std::filesystem::path> data_dir() { return standard_dir(StandardDir::Data, app_id()); }
std::optional<std::filesystem::path> cache_dir() { return standard_dir(StandardDir::Cache, app_id()); }
std::optional<std::filesystem::path> config_dir() { return standard_dir(StandardDir::Config, app_id()); }

std::optional<std::filesystem::path> data_dir_for(std::string_view app_id)
{
    return standard_dir(StandardDir::Data, sanitize_app_id(app_id));
}

}
