#include <zub/persistence/query.hpp>

#include <algorithm>
#include <unordered_set>

namespace zub::persistence {

namespace {

    // Takes `key` out of `list` and puts it at `to`; answers where it was.
    std::optional<size_t> move_key(std::vector<model::Key>& list, model::Key key, size_t to)
    {
        auto at = std::find(list.begin(), list.end(), key);
        if (at == list.end() || to >= list.size())
            return std::nullopt;
        size_t from = size_t(at - list.begin());
        list.erase(at);
        list.insert(list.begin() + std::ptrdiff_t(to), key);
        return from;
    }

}

KeyDiff diff_keys(std::vector<model::Key>& keys, std::vector<model::Key> next)
{
    if (keys == next)
        return KeyDiff {};
    std::vector<model::Key> old = std::exchange(keys, std::move(next));
    const std::vector<model::Key>& target = keys;
    std::unordered_set<model::Key> in_new(target.begin(), target.end());
    std::unordered_set<model::Key> in_old(old.begin(), old.end());
    KeyDiff diff { KeyDiff::Kind::Changes, {} };
    auto reset = [] { return KeyDiff { KeyDiff::Kind::Reset, {} }; };

    for (size_t i = old.size(); i-- > 0;)
        if (in_new.count(old[i]) == 0)
            diff.changes.push_back(KeyChange { KeyChange::Kind::Remove, i, 0, old[i] });
    std::vector<model::Key> working;
    for (model::Key key : old)
        if (in_new.count(key) != 0)
            working.push_back(key);
    std::vector<model::Key> kept;
    for (model::Key key : target)
        if (in_old.count(key) != 0)
            kept.push_back(key);

    if (working != kept) {
        size_t j = 0;
        while (working[j] == kept[j])
            ++j;
        bool moved = false;
        for (model::Key candidate : { working[j], kept[j] }) {
            size_t to = size_t(std::find(kept.begin(), kept.end(), candidate) - kept.begin());
            std::vector<model::Key> trial = working;
            std::optional<size_t> from = move_key(trial, candidate, to);
            if (from && trial == kept) {
                diff.changes.push_back(KeyChange { KeyChange::Kind::Move, *from, to, candidate });
                working = std::move(trial);
                moved = true;
                break;
            }
        }
        if (!moved)
            return reset();
    }

    for (size_t i = 0; i < target.size(); ++i) {
        if (in_old.count(target[i]) != 0)
            continue;
        if (i > working.size())
            return reset();
        diff.changes.push_back(KeyChange { KeyChange::Kind::Insert, i, 0, target[i] });
        working.insert(working.begin() + std::ptrdiff_t(i), target[i]);
    }
    if (working != target)
        return reset();
    return diff;
}

}
