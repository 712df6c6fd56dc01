#include <zub/spec/app_defaults.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace zub::spec {

bool is_valid_utf8(std::string_view s)
{
    size_t i = 0;
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < s.size()) {
        unsigned char c = b(i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c == 0xE0) {
            len = 3;
            lo = 0xA0;
        } else if (c >= 0xE1 && c <= 0xEC)
            len = 3;
        else if (c == 0xED) {
            len = 3;
            hi = 0x9F;
        } else if (c >= 0xEE && c <= 0xEF)
            len = 3;
        else if (c == 0xF0) {
            len = 4;
            lo = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3)
            len = 4;
        else if (c == 0xF4) {
            len = 4;
            hi = 0x8F;
        } else
            return false;
        if (s.size() - i < len)
            return false;
        if (b(i + 1) < lo || b(i + 1) > hi)
            return false;
        for (size_t k = 2; k < len; ++k)
            if ((b(i + k) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

namespace {

    std::optional<std::string_view> utf8_env(const char* name)
    {
        const char* value = std::getenv(name);
        if (!value || !is_valid_utf8(value))
            return std::nullopt;
        return std::string_view(value);
    }

    void offer(std::vector<std::string>& list, std::string_view value)
    {
        std::string tag(value.substr(0, value.find('.')));
        std::replace(tag.begin(), tag.end(), '_', '-');
        if (tag.empty() || tag == "C" || tag == "POSIX")
            return;
        if (std::find(list.begin(), list.end(), tag) != list.end())
            return;
        list.push_back(std::move(tag));
    }

}

std::vector<std::string> system_locales()
{
    std::vector<std::string> list;
    if (auto language = utf8_env("LANGUAGE")) {
        std::string_view rest = *language;
        while (true) {
            size_t colon = rest.find(':');
            offer(list, rest.substr(0, colon));
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (auto value = utf8_env(name))
            offer(list, *value);
    return list;
}

std::optional<double> capture_scale()
{
    auto value = utf8_env("ZUB_CAPTURE_SCALE");
    if (!value)
        return std::nullopt;
    std::string_view text = *value;
    auto space
        = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    if (text.front() == '+')
        text.remove_prefix(1);
    double scale = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
    if (ec != std::errc {} || end != text.data() + text.size() || !std::isfinite(scale) || scale < 0.5
        || scale > 4.0)
        return std::nullopt;
    return scale;
}

double monotonic_seconds()
{
    static const auto start = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double>(elapsed).count();
}

}
