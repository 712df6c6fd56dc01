#include <gtest/gtest.h>

#include <zub/core/lists/tree_driver.hpp>

namespace zub::core {
namespace {

    TEST(TreeMove, RefusalsAndCommit)
    {
        std::vector<TreeMoveRequest> committed;
        TreeSource movable;
        movable.move_denied = [](const TreeMoveRequest& request) { return request[0] == 1; };
        movable.commit_move = [&](const TreeMoveRequest& request) { committed.push_back(request); };
        TreeSource fixed;
        struct Case {
            const char* name;
            const TreeSource* source;
            TreeMoveRequest request;
            std::optional<std::string_view> answer;
        };
        const Case cases[] = {
            { "not a mounted tree", nullptr, { 2, 0, 0, 0, 0 }, "no tree at this node" },
            { "no move pair", &fixed, { 2, 0, 0, 0, 0 }, "tree is not movable" },
            { "the guard refuses", &movable, { 1, 0, 0, 0, 0 }, "move denied by the guard" },
            { "committed", &movable, { 2, 1, 7, 3, 0 }, std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(tree_move_in(c.source, c.request), c.answer) << c.name;
        EXPECT_EQ(committed, (std::vector<TreeMoveRequest> { { 2, 1, 7, 3, 0 } }));
    }

}
}
