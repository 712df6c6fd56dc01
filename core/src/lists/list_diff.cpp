#include <zub/core/lists/list_ops.hpp>

#include <zub/core/lists/shared_ends.hpp>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace zub::core {

namespace {

    bool has_duplicate(const std::vector<uint64_t>& keys)
    {
        std::unordered_set<uint64_t> seen;
        seen.reserve(keys.size());
        for (uint64_t key : keys)
            if (!seen.insert(key).second)
                return true;
        return false;
    }

    // Marks the members of one longest strictly increasing subsequence of `values` (patience
    // sorting: the pile of a value is the number of piles whose top is smaller).
    std::vector<bool> longest_increasing(const std::vector<uint64_t>& values, uint64_t universe)
    {
        std::vector<size_t> tops; // index into values of each pile's top
        std::vector<size_t> predecessor(values.size(), SIZE_MAX);
        for (size_t i = 0; i < values.size(); ++i) {
            auto pile = std::partition_point(
                tops.begin(), tops.end(), [&](size_t top) { return values[top] < values[i]; });
            size_t index = size_t(pile - tops.begin());
            if (index > 0)
                predecessor[i] = tops[index - 1];
            if (pile == tops.end())
                tops.push_back(i);
            else
                *pile = i;
        }
        std::vector<bool> member(universe, false);
        for (size_t at = tops.empty() ? SIZE_MAX : tops.back(); at != SIZE_MAX; at = predecessor[at])
            member[values[at]] = true;
        return member;
    }

    // Whether one of the `count` keys from `start` occurs twice in `keys`: one pass over the keys,
    // each looked up among the run's (sorted) keys.
    bool brings_duplicate(const std::vector<uint64_t>& keys, uint64_t start, uint64_t count)
    {
        if (count == 0)
            return false;
        // A short run is compared with every other key directly: one pass over the list, with
        // no sorting or searching per key.
        constexpr uint64_t short_run = 8;
        if (count <= short_run) {
            auto first = keys.begin() + ptrdiff_t(start);
            auto last = first + ptrdiff_t(count);
            for (auto at = first; at != last; ++at)
                if (std::find(at + 1, last, *at) != last)
                    return true;
            for (auto at = first; at != last; ++at)
                if (std::find(keys.begin(), first, *at) != first
                    || std::find(last, keys.end(), *at) != keys.end())
                    return true;
            return false;
        }
        std::vector<uint64_t> run(keys.begin() + ptrdiff_t(start), keys.begin() + ptrdiff_t(start + count));
        std::sort(run.begin(), run.end());
        if (std::adjacent_find(run.begin(), run.end()) != run.end())
            return true;
        auto outside = [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; ++i)
                if (std::binary_search(run.begin(), run.end(), keys[i]))
                    return true;
            return false;
        };
        return outside(0, start) || outside(start + count, keys.size());
    }

    size_t place_of(const std::vector<uint64_t>& sequence, uint64_t value)
    {
        return size_t(std::find(sequence.begin(), sequence.end(), value) - sequence.begin());
    }

}

std::optional<std::vector<ListOp>> diff_entry_keys(
    const std::vector<uint64_t>& old_keys, const std::vector<uint64_t>& new_keys)
{
    if (old_keys == new_keys)
        return std::vector<ListOp> {};
    if (old_keys.empty() != new_keys.empty())
        return std::nullopt;

    // Appended at the end: one Insert per new entry, all at the old length.
    if (old_keys.size() < new_keys.size() && std::equal(old_keys.begin(), old_keys.end(), new_keys.begin())) {
        uint64_t appended = new_keys.size() - old_keys.size();
        if (appended > max_incremental_list_changes || has_duplicate(new_keys))
            return std::nullopt;
        return std::vector<ListOp>(appended, ListOp::insert(old_keys.size()));
    }

    std::unordered_map<uint64_t, uint64_t> new_index;
    new_index.reserve(new_keys.size());
    for (uint64_t i = 0; i < new_keys.size(); ++i)
        if (!new_index.emplace(new_keys[i], i).second)
            return std::nullopt;

    std::vector<ListOp> ops;
    std::unordered_set<uint64_t> seen_old;
    seen_old.reserve(old_keys.size());
    std::vector<uint64_t> survivors; // new indices, collected from the last old key to the first
    std::vector<bool> survivor(new_keys.size(), false);
    for (uint64_t i = old_keys.size(); i-- > 0;) {
        if (!seen_old.insert(old_keys[i]).second)
            return std::nullopt;
        auto found = new_index.find(old_keys[i]);
        if (found == new_index.end()) {
            ops.push_back(ListOp::remove(i));
            continue;
        }
        survivors.push_back(found->second);
        survivor[found->second] = true;
    }
    if (survivors.empty())
        return std::nullopt;
    std::reverse(survivors.begin(), survivors.end());

    std::vector<bool> stays = longest_increasing(survivors, new_keys.size());
    uint64_t staying = uint64_t(std::count(stays.begin(), stays.end(), true));
    if (ops.size() + (new_keys.size() - staying) > max_incremental_list_changes)
        return std::nullopt;

    std::vector<uint64_t> working = std::move(survivors);
    for (uint64_t p = new_keys.size(); p-- > 0;) {
        if (stays[p])
            continue;
        if (survivor[p]) {
            size_t from = place_of(working, p);
            if (from == working.size())
                return std::nullopt;
            working.erase(working.begin() + ptrdiff_t(from));
            size_t to = place_of(working, p + 1);
            working.insert(working.begin() + ptrdiff_t(to), p);
            if (from != to)
                ops.push_back(ListOp::move(from, to));
        } else {
            size_t at = place_of(working, p + 1);
            working.insert(working.begin() + ptrdiff_t(at), p);
            ops.push_back(ListOp::insert(at));
        }
    }
    return ops;
}

std::optional<uint64_t> PositionalChange::new_position(uint64_t position) const
{
    if (position < start)
        return position;
    switch (shape) {
    case Shape::Splice:
        if (position < start + removed)
            return std::nullopt;
        return position - removed + inserted;
    case Shape::MoveForward:
        if (position == start)
            return start + removed - 1;
        return position < start + removed ? position - 1 : position;
    case Shape::MoveBackward:
        if (position == start + removed - 1)
            return start;
        return position < start + removed ? position + 1 : position;
    }
    return std::nullopt;
}

std::optional<PositionalChange> positional_change(
    const std::vector<uint64_t>& old_keys, const std::vector<uint64_t>& new_keys)
{
    constexpr uint64_t most_replaced = 64;
    if (old_keys.empty() != new_keys.empty())
        return std::nullopt;
    uint64_t old_size = old_keys.size();
    uint64_t new_size = new_keys.size();
    uint64_t shorter = std::min(old_size, new_size);
    uint64_t start = shared_prefix(old_keys.data(), new_keys.data(), shorter);
    uint64_t tail = shared_suffix(old_keys.data() + old_size, new_keys.data() + new_size, shorter - start);
    uint64_t gone = old_size - start - tail;
    uint64_t come = new_size - start - tail;

    PositionalChange change;
    change.start = start;
    auto splice = [&]() -> std::optional<PositionalChange> {
        if (gone + come > max_incremental_list_changes || brings_duplicate(new_keys, start, come))
            return std::nullopt;
        change.removed = gone;
        change.inserted = come;
        change.ops.reserve(gone + come);
        for (uint64_t k = gone; k-- > 0;)
            change.ops.push_back(ListOp::remove(start + k));
        // All at the run's first place, as appended entries are: the run ends up in order.
        change.ops.insert(change.ops.end(), come, ListOp::insert(start));
        return change;
    };
    if (gone == 0 || come == 0)
        return splice();
    auto old_at = [&](uint64_t k) { return old_keys.begin() + ptrdiff_t(start + k); };
    auto new_at = [&](uint64_t k) { return new_keys.begin() + ptrdiff_t(start + k); };
    if (gone == come && gone >= 2) {
        change.removed = gone;
        if (*old_at(0) == *new_at(gone - 1) && std::equal(old_at(1), old_at(gone), new_at(0))) {
            change.shape = PositionalChange::Shape::MoveForward;
            change.ops.push_back(ListOp::move(start, start + gone - 1));
            return change;
        }
        if (*old_at(gone - 1) == *new_at(0) && std::equal(old_at(0), old_at(gone - 1), new_at(1))) {
            change.shape = PositionalChange::Shape::MoveBackward;
            change.ops.push_back(ListOp::move(start + gone - 1, start));
            return change;
        }
    }
    // A replaced run must not hold entries that only moved (those keep their cells in the diff),
    // and a list replaced as a whole reloads.
    if (gone + come > most_replaced || start + tail == 0)
        return std::nullopt;
    for (uint64_t i = 0; i < gone; ++i)
        if (std::find(new_at(0), new_at(come), *old_at(i)) != new_at(come))
            return std::nullopt;
    return splice();
}

}
