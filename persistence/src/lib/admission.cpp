#include <zub/persistence/admission.hpp>

#include <algorithm>

namespace zub::persistence {

namespace {

    void unite(std::vector<std::string>& into, const std::vector<std::string>& more)
    {
        for (const std::string& name : more)
            if (std::find(into.begin(), into.end(), name) == into.end())
                into.push_back(name);
    }

    bool is_whole(ChangeRecord::Kind kind)
    {
        return kind == ChangeRecord::Kind::Written || kind == ChangeRecord::Kind::Deleted;
    }

}

void merge_change_record(std::vector<ChangeRecord>& list, ChangeRecord next)
{
    auto same = std::find_if(list.begin(), list.end(), [&](const ChangeRecord& listed) {
        return listed.table == next.table && values_equal(listed.key, next.key);
    });
    if (same == list.end()) {
        list.push_back(std::move(next));
        return;
    }
    ChangeRecord& listed = *same;
    unite(listed.columns, next.columns);
    using Kind = ChangeRecord::Kind;
    if (listed.kind == Kind::Fields && next.kind == Kind::Fields) {
        unite(listed.fields, next.fields);
    } else if (listed.kind == Kind::Fields || is_whole(next.kind)) {
        // A Fields record gives way to anything else; a whole write or a deletion replaces any kind.
        listed.kind = next.kind;
        listed.fields = std::move(next.fields);
    }
}

}
