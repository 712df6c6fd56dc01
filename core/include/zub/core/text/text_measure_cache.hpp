#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <zub/core/tree/node_id.hpp>

// Spares the toolkit repeated measurements of the same text in the same font: two generations of
// entries, rotated when the current one reaches 512, so an entry survives one rotation unless a
// lookup brings it back.
namespace zub::core {

// What of a font takes part in a measurement's key.
struct TextFontKey {
    std::optional<std::string_view> family;
    std::optional<uint8_t> weight_index; // the key uses 100 × (index + 1), 0 without a weight
    uint8_t style { 0 };
};

// "<size bits in hex>:<weight>:<style>:<family length>:<family><text>". The family length keeps
// family and text apart, so no two (family, text) pairs share a key.
void write_text_measure_key(std::string& out, std::string_view text, const TextFontKey& font, double size);
std::string text_measure_key(std::string_view text, const TextFontKey& font, double size);

template <class Metrics> class TextMeasureCache {
public:
    static constexpr size_t GENERATION_SIZE = 512;

    std::optional<Metrics> lookup(std::string_view text, const TextFontKey& font, double size)
    {
        write_text_measure_key(m_key, text, font, size);
        if (auto found = m_current.find(m_key); found != m_current.end()) {
            ++m_hits;
            return found->second;
        }
        if (auto found = m_previous.find(m_key); found != m_previous.end()) {
            ++m_hits;
            Metrics metrics = found->second;
            m_current.insert_or_assign(m_key, metrics);
            return metrics;
        }
        return std::nullopt;
    }

    void insert(std::string_view text, const TextFontKey& font, double size, const Metrics& metrics)
    {
        write_text_measure_key(m_key, text, font, size);
        ++m_stores;
        if (m_current.size() >= GENERATION_SIZE) {
            m_previous = std::move(m_current);
            m_current = {};
        }
        m_current.insert_or_assign(m_key, metrics);
    }

    uint64_t hits() const { return m_hits; }
    uint64_t stores() const { return m_stores; }
    size_t current_size() const { return m_current.size(); }
    size_t previous_size() const { return m_previous.size(); }

private:
    std::string m_key;
    std::unordered_map<std::string, Metrics> m_current;
    std::unordered_map<std::string, Metrics> m_previous;
    uint64_t m_hits { 0 };
    uint64_t m_stores { 0 };
};

// The navigation views per window, oldest first: the view of a window is its newest entry.
void register_nav_view_window(NodeId view, uint64_t window_key);
void remove_nav_view(NodeId view);
std::optional<NodeId> nav_view_for_window(uint64_t window_key);

}
