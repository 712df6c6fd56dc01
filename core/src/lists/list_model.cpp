#include <zub/core/lists/list_model.hpp>

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace zub::core {

DecorationFlags decoration_flags(const ListSpec& spec)
{
    uint64_t rows = spec.row_count ? spec.row_count() : 0;
    return DecorationFlags {
        .top_spacer = spec.top_spacer_height > 0.0,
        .list_header = bool(spec.build_list_header),
        .empty_view = bool(spec.build_empty_view) && rows == 0,
        .list_footer = bool(spec.build_list_footer),
        .bottom_spacer = spec.bottom_spacer_height > 0.0,
    };
}

bool needs_list_layout(const ListSpec& spec)
{
    return spec.has_sections() || spec.top_spacer_height > 0.0 || spec.bottom_spacer_height > 0.0
        || spec.build_list_header || spec.build_list_footer || spec.build_empty_view;
}

uint64_t section_header_key(uint64_t key, uint64_t repeat)
{
    return std::rotl((repeat * 0x9e3779b97f4a7c15ull) ^ key, 29) ^ 0xd1b54a32d192ed03ull;
}

ListEntries build_list_entries(
    uint64_t n, const std::function<uint64_t(uint64_t)>& section_key, const DecorationFlags& flags)
{
    ListEntries out;
    out.entries.reserve(n + n / 4 + 5);
    out.row_positions.reserve(n);
    auto decoration = [&](DecorationSlot slot) { out.entries.push_back({ EntryKind::Decoration, slot, 0 }); };
    if (flags.top_spacer)
        decoration(DecorationSlot::TopSpacer);
    if (flags.list_header)
        decoration(DecorationSlot::ListHeader);
    if (n == 0 && flags.empty_view)
        decoration(DecorationSlot::EmptyView);
    if (n > 0 && section_key) {
        std::unordered_map<uint64_t, uint64_t> repeats;
        auto start_section = [&](uint64_t key, uint64_t row) {
            uint64_t& count = repeats[key];
            out.header_keys.emplace_back(out.entries.size(), section_header_key(key, count));
            ++count;
            out.entries.push_back({ EntryKind::SectionHeader, DecorationSlot::TopSpacer, row });
        };
        uint64_t previous = section_key(0);
        start_section(previous, 0);
        for (uint64_t i = 0; i < n; ++i) {
            if (i > 0) {
                uint64_t key = section_key(i);
                if (key != previous)
                    start_section(key, i);
                previous = key;
            }
            out.row_positions.push_back(out.entries.size());
            out.entries.push_back({ EntryKind::Row, DecorationSlot::TopSpacer, i });
        }
    } else {
        for (uint64_t i = 0; i < n; ++i) {
            out.row_positions.push_back(out.entries.size());
            out.entries.push_back({ EntryKind::Row, DecorationSlot::TopSpacer, i });
        }
    }
    if (flags.list_footer)
        decoration(DecorationSlot::ListFooter);
    if (flags.bottom_spacer)
        decoration(DecorationSlot::BottomSpacer);
    return out;
}

std::vector<uint64_t> entry_keys_of(
    const ListEntries& table, const std::function<uint64_t(uint64_t)>& row_key)
{
    std::vector<uint64_t> keys;
    keys.reserve(table.entries.size());
    size_t header = 0;
    for (uint64_t position = 0; position < table.entries.size(); ++position) {
        const ListEntry& entry = table.entries[position];
        switch (entry.kind) {
        case EntryKind::Row:
            keys.push_back(row_key ? row_key(entry.index) : entry.index);
            break;
        case EntryKind::SectionHeader:
            while (header < table.header_keys.size() && table.header_keys[header].first < position)
                ++header;
            keys.push_back(header < table.header_keys.size() && table.header_keys[header].first == position
                    ? table.header_keys[header].second
                    : (row_key ? row_key(entry.index) : entry.index));
            break;
        default:
            keys.push_back(entry_key_base + uint64_t(entry.slot));
        }
    }
    return keys;
}

ListLayout::ListLayout(std::shared_ptr<const ListSpec> spec)
    : m_spec(std::move(spec))
{
}

void ListLayout::refresh()
{
    uint64_t count = m_spec->row_count ? m_spec->row_count() : 0;
    if (!m_dirty && count == m_row_positions.borrow()->size())
        return;
    ListEntries built = build_list_entries(count, m_spec->section_key, decoration_flags(*m_spec));
    *m_entries.borrow_mut() = std::move(built.entries);
    *m_row_positions.borrow_mut() = std::move(built.row_positions);
    *m_header_keys.borrow_mut() = std::move(built.header_keys);
    m_dirty = false;
}

uint64_t ListLayout::entry_count()
{
    refresh();
    return m_entries.borrow()->size();
}

ListEntry ListLayout::entry_at(uint64_t position)
{
    refresh();
    auto entries = m_entries.borrow();
    return position < entries->size() ? (*entries)[position] : ListEntry {};
}

std::optional<uint64_t> ListLayout::row_position(uint64_t row)
{
    refresh();
    auto positions = m_row_positions.borrow();
    if (row >= positions->size())
        return std::nullopt;
    return (*positions)[row];
}

std::optional<uint64_t> ListLayout::decoration_position(DecorationSlot slot)
{
    refresh();
    auto entries = m_entries.borrow();
    for (uint64_t i = 0; i < entries->size(); ++i)
        if ((*entries)[i].kind == EntryKind::Decoration && (*entries)[i].slot == slot)
            return i;
    return std::nullopt;
}

std::optional<uint64_t> ListLayout::header_key_at(uint64_t position)
{
    refresh();
    auto headers = m_header_keys.borrow();
    auto at = std::lower_bound(headers->begin(), headers->end(), position,
        [](const std::pair<uint64_t, uint64_t>& header, uint64_t p) { return header.first < p; });
    if (at == headers->end() || at->first != position)
        return std::nullopt;
    return at->second;
}

uint64_t ListLayout::first_row_position()
{
    refresh();
    {
        auto positions = m_row_positions.borrow();
        if (!positions->empty())
            return positions->front();
    }
    auto entries = m_entries.borrow();
    for (uint64_t i = 0; i < entries->size(); ++i)
        if ((*entries)[i].kind == EntryKind::Decoration && uint8_t((*entries)[i].slot) >= 3)
            return i;
    return entries->size();
}

uint64_t ListLayout::rows_below(uint64_t position)
{
    refresh();
    auto positions = m_row_positions.borrow();
    return uint64_t(std::lower_bound(positions->begin(), positions->end(), position) - positions->begin());
}

uint64_t ListLayout::rows_at_most(uint64_t position)
{
    refresh();
    auto positions = m_row_positions.borrow();
    return uint64_t(std::upper_bound(positions->begin(), positions->end(), position) - positions->begin());
}

std::optional<SectionRange> ListLayout::section_range(uint64_t position)
{
    ListEntry entry = entry_at(position);
    if (entry.kind != EntryKind::Row)
        return std::nullopt;
    auto headers = m_header_keys.borrow();
    auto positions = m_row_positions.borrow();
    SectionRange range { 0, 0, position - entry.index };
    if (!headers->empty()) {
        size_t e = size_t(std::upper_bound(headers->begin(), headers->end(), position,
                              [](uint64_t p, const std::pair<uint64_t, uint64_t>& h) { return p < h.first; })
            - headers->begin());
        if (e == 0)
            return std::nullopt;
        range.first = (*headers)[e - 1].first + 1;
        if (e < headers->size())
            range.last = (*headers)[e].first - 1;
        else if (!positions->empty())
            range.last = positions->back();
        else
            return std::nullopt;
    } else {
        range.first = positions->front();
        range.last = positions->back();
    }
    return range;
}

}
