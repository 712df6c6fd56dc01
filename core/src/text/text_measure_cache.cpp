#include <zub/core/text/text_measure_cache.hpp>

#include <algorithm>
#include <bit>
#include <cstdio>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/core_state.hpp>

namespace zub::core {

namespace {

    void append_decimal(std::string& out, uint64_t value)
    {
        char buffer[24];
        int n = std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value));
        out.append(buffer, size_t(n));
    }

    BorrowCell<std::vector<std::pair<uint64_t, NodeId>>>& nav_view_windows()
    {
        (void)core_state();
        thread_local BorrowCell<std::vector<std::pair<uint64_t, NodeId>>> views;
        return views;
    }

}

void write_text_measure_key(std::string& out, std::string_view text, const TextFontKey& font, double size)
{
    out.clear();
    char buffer[24];
    int n = std::snprintf(
        buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(size)));
    out.append(buffer, size_t(n));
    out.push_back(':');
    append_decimal(out, font.weight_index ? 100u * (uint64_t(*font.weight_index) + 1) : 0);
    out.push_back(':');
    append_decimal(out, font.style);
    out.push_back(':');
    std::string_view family = font.family.value_or(std::string_view {});
    append_decimal(out, family.size());
    out.push_back(':');
    out.append(family);
    out.append(text);
}

std::string text_measure_key(std::string_view text, const TextFontKey& font, double size)
{
    std::string key;
    write_text_measure_key(key, text, font, size);
    return key;
}

void register_nav_view_window(NodeId view, uint64_t window_key)
{
    auto views = nav_view_windows().borrow_mut();
    std::erase_if(*views, [&](const auto& entry) { return entry.second == view; });
    views->emplace_back(window_key, view);
}

void remove_nav_view(NodeId view)
{
    auto views = nav_view_windows().borrow_mut();
    std::erase_if(*views, [&](const auto& entry) { return entry.second == view; });
}

std::optional<NodeId> nav_view_for_window(uint64_t window_key)
{
    auto views = nav_view_windows().borrow();
    for (auto it = views->rbegin(); it != views->rend(); ++it)
        if (it->first == window_key)
            return it->second;
    return std::nullopt;
}

}
