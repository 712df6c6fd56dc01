#include <zub/core/list_registry.hpp>

#include <thread>

#include <gtest/gtest.h>

using namespace zub::core;

namespace {

template <class F> void on_fresh_thread(F body) { std::thread(body).join(); }

// A row table that counts its refreshes and can change between them.
struct CountingList : ListState {
    int refreshes = 0;
    std::function<void(CountingList&)> on_refresh;
    void refresh_rows() override
    {
        ++refreshes;
        if (on_refresh)
            on_refresh(*this);
    }
};

TEST(ListRegistry, NewestStateWinsAndDeadStatesAreGone)
{
    on_fresh_thread([] {
        NodeId list { 4, 1 };
        auto first = std::make_shared<CountingList>();
        register_list_state(list, first);
        auto second = std::make_shared<CountingList>();
        register_list_state(list, second);
        EXPECT_EQ(list_state_for(list.key()), second);
        first.reset();

        NodeId other { 5, 1 };
        auto gone = std::make_shared<CountingList>();
        register_list_state(other, gone);
        gone.reset();
        EXPECT_EQ(list_state_for(other.key()), nullptr) << "dead before any pruning";
        EXPECT_EQ(list_state_entries(), 2u);
        register_list_state(NodeId { 6, 1 }, second);
        EXPECT_EQ(list_state_entries(), 2u) << "the dead entry was pruned by the registration";
        EXPECT_EQ(list_state_for(NodeId { 4, 3 }.key()), nullptr) << "another version is another list";
    });
}

struct RowCase {
    const char* name;
    std::vector<ListRowEntry> rows;
    std::vector<int64_t> indices;
    std::vector<uint64_t> keys;
};

TEST(ListRegistry, RowKeysForIndicesTable)
{
    const RowCase cases[] = {
        { "negative and out of range skipped", { { 1, 100 }, { 1, 101 }, { 1, 102 } }, { -1, 0, 5 }, { 100 } },
        { "absent row skipped", { { 0, 100 }, { 1, 101 }, { 1, 102 } }, { -1, 0, 5 }, {} },
        { "order of the indices kept", { { 1, 100 }, { 1, 101 }, { 1, 102 } }, { 2, 0, 1 }, { 102, 100, 101 } },
        { "a present flag other than 1 is absent", { { 2, 100 } }, { 0 }, {} },
    };
    for (const RowCase& c : cases) {
        CountingList list;
        *list.rows.borrow_mut() = c.rows;
        EXPECT_EQ(row_keys_for_indices(list, c.indices), c.keys) << c.name;
    }
}

TEST(ListRegistry, TableIsRefreshedBeforeEachIndex)
{
    CountingList list;
    list.on_refresh = [](CountingList& l) {
        // Each refresh appends one more row, so later indices see rows earlier ones did not.
        l.rows.borrow_mut()->push_back({ 1, uint64_t(l.refreshes) });
    };
    EXPECT_EQ(row_keys_for_indices(list, { 1, 1, -4 }), (std::vector<uint64_t> { 2 }));
    EXPECT_EQ(list.refreshes, 2) << "a negative index is skipped before any refresh";
}

}
