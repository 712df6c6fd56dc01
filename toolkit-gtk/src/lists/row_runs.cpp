#include <zub/gtk/lists/row_runs.hpp>

#include <limits>

namespace zub::gtk {

using zub::core::ListOp;
using zub::core::ListOpTag;

namespace {
    constexpr uint64_t MAX_INDEX = std::numeric_limits<uint32_t>::max();

    bool add_removal(std::vector<SpliceRun>& runs, uint64_t index)
    {
        if (index > MAX_INDEX)
            return false;
        if (!runs.empty()) {
            SpliceRun& last = runs.back();
            if (last.added == 0 && last.removed < MAX_INDEX) {
                if (last.position == index) {
                    ++last.removed;
                    return true;
                }
                if (uint64_t(last.position) == index + 1) {
                    last.position = uint32_t(index);
                    ++last.removed;
                    return true;
                }
            }
        }
        runs.push_back({ uint32_t(index), 1, 0 });
        return true;
    }

    bool add_insertion(std::vector<SpliceRun>& runs, uint64_t index)
    {
        if (index > MAX_INDEX)
            return false;
        if (!runs.empty()) {
            SpliceRun& last = runs.back();
            if (last.removed == 0 && last.added < MAX_INDEX
                && (index == last.position || index == uint64_t(last.position) + last.added)) {
                ++last.added;
                return true;
            }
        }
        runs.push_back({ uint32_t(index), 0, 1 });
        return true;
    }
}

std::optional<std::vector<SpliceRun>> coalesce_row_changes(
    uint64_t count, const std::vector<ListOp>& ops, uint64_t final_count)
{
    std::vector<SpliceRun> runs;
    uint64_t n = count;
    for (const ListOp& op : ops) {
        switch (ListOpTag(op.tag)) {
        case ListOpTag::Remove:
            if (op.a >= n || !add_removal(runs, op.a))
                return std::nullopt;
            --n;
            break;
        case ListOpTag::Insert:
            if (op.a > n || !add_insertion(runs, op.a))
                return std::nullopt;
            ++n;
            break;
        case ListOpTag::Move:
            if (op.a >= n || op.b >= n)
                return std::nullopt;
            if (op.a == op.b)
                break;
            if (!add_removal(runs, op.a) || !add_insertion(runs, op.b))
                return std::nullopt;
            break;
        default:
            return std::nullopt;
        }
    }
    if (n != final_count)
        return std::nullopt;
    return runs;
}

std::vector<std::vector<std::optional<uint64_t>>> final_positions(const std::vector<SpliceRun>& runs)
{
    std::vector<std::vector<std::optional<uint64_t>>> out(runs.size());
    for (size_t j = 0; j < runs.size(); ++j) {
        out[j].reserve(runs[j].added);
        for (uint32_t k = 0; k < runs[j].added; ++k) {
            std::optional<uint64_t> at = uint64_t(runs[j].position) + k;
            for (size_t later = j + 1; later < runs.size() && at; ++later) {
                const SpliceRun& run = runs[later];
                if (*at < run.position)
                    continue;
                if (*at < uint64_t(run.position) + run.removed)
                    at.reset();
                else
                    *at = *at - run.removed + run.added;
            }
            out[j].push_back(at);
        }
    }
    return out;
}

}
