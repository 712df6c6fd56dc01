// The list, undo and menu verbs through the core's own row operations and menu models.

#include <map>
#include <string>
#include <vector>

#include <zub/core/lists/list_model.hpp>
#include <zub/core/lists/tree_driver.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/runtime/dispatch.hpp>
#include <zub/script/executor.hpp>

#include "steps.hpp"
#include "ui_thread_fixture.hpp"

namespace zub::script::test {
namespace {

    class ListStepsTest : public UiThreadTest {
    protected:
        void SetUp() override
        {
            UiThreadTest::SetUp();
            NodeId list = element("rows", { 0, 0, 200, 300 });
            zub::core::ListSpec spec;
            spec.row_count = [this] { return uint64_t(rows.size()); };
            spec.row_key = [](uint64_t row) { return row; };
            spec.move_guard
                = [this](uint64_t, uint64_t to) { return allow_moves ? int64_t(to) : int64_t(-1); };
            spec.move_commit = [this](uint64_t from, uint64_t to) {
                std::string moved = rows[from];
                rows.erase(rows.begin() + int64_t(from));
                rows.insert(rows.begin() + int64_t(to), moved);
            };
            spec.delete_guard = [](uint64_t row) { return row != 1; };
            spec.delete_row = [this](uint64_t row) { rows.erase(rows.begin() + int64_t(row)); };
            spec.swipe_actions = [](uint64_t, zub::core::SwipeEdge edge) {
                return edge == zub::core::SwipeEdge::Trailing
                    ? std::vector<zub::core::SwipeAction> { { "archive", "Archive", false } }
                    : std::vector<zub::core::SwipeAction> {};
            };
            spec.swipe_invoke = [this](uint64_t row, zub::core::SwipeEdge, uint64_t action) {
                swiped.push_back(row * 10 + action);
            };
            zub::core::with_tree([&](NativeTree& tree) { tree.mount_list(list, std::move(spec)); });
        }
        std::vector<std::string> rows { "a", "b", "c" };
        std::vector<uint64_t> swiped;
        bool allow_moves { true };
    };

    TEST_F(ListStepsTest, RowsMoveAndGoThroughTheirGuards)
    {
        struct Case {
            const char* step;
            std::optional<std::string> error;
            std::vector<std::string> rows;
        } cases[] = {
            { R"({"op":"reorder","id":"rows","from":0,"to":99})",
                "reorder \"rows\" 0->99: row index out of bounds", { "a", "b", "c" } },
            { R"({"op":"reorder","id":"rows","from":0,"to":2})", std::nullopt, { "b", "c", "a" } },
            { R"({"op":"delete_row","id":"rows","row":1})",
                "delete_row \"rows\" 1: delete denied by the guard", { "b", "c", "a" } },
            { R"({"op":"delete_row","id":"rows","row":0})", std::nullopt, { "c", "a" } },
            { R"({"op":"delete_row","id":"rows","row":5})", "delete_row \"rows\" 5: row index out of bounds",
                { "c", "a" } },
            { R"({"op":"reorder","id":"nowhere","from":0,"to":1})", "no element \"nowhere\"", { "c", "a" } },
        };
        for (const Case& c : cases) {
            Reply reply = run(c.step);
            EXPECT_EQ(reply.ok, !c.error) << c.step;
            if (c.error) {
                EXPECT_EQ(reply.error, c.error) << c.step;
            }
            EXPECT_EQ(rows, c.rows) << c.step;
        }
        allow_moves = false;
        EXPECT_EQ(run(R"({"op":"reorder","id":"rows","from":0,"to":1})").error,
            "reorder \"rows\" 0->1: reorder denied by the guard");
    }

    TEST_F(ListStepsTest, SwipesPressTheOfferedActionOfTheEdge)
    {
        EXPECT_TRUE(run(R"({"op":"swipe_row","id":"rows","row":2,"action":0})").ok);
        EXPECT_EQ(swiped, std::vector<uint64_t> { 20 });
        Reply top = run(R"({"op":"swipe_row","id":"rows","row":2,"edge":"top","action":0})");
        EXPECT_EQ(top.error, "swipe_row \"rows\": edge \"top\" (leading|trailing)");
        EXPECT_FALSE(top.retryable);
        Reply none = run(R"({"op":"swipe_row","id":"rows","row":2,"edge":"leading","action":0})");
        EXPECT_FALSE(none.ok);
        EXPECT_EQ(none.error->substr(0, 18), "swipe_row \"rows\" 2");
        EXPECT_EQ(swiped.size(), 1u);
    }

    TEST_F(ListStepsTest, UndoAndRedoNeedAnInstalledStack)
    {
        zub::core::set_undo_handler({});
        Reply missing = run(R"({"op":"undo"})");
        EXPECT_EQ(missing.error, "no undo stack installed");
        EXPECT_FALSE(missing.retryable);
        std::vector<uint8_t> commands;
        zub::core::set_undo_handler([&](uint8_t redo) { commands.push_back(redo); });
        EXPECT_TRUE(run(R"({"op":"undo"})").ok);
        EXPECT_TRUE(run(R"({"op":"redo"})").ok);
        EXPECT_EQ(commands, (std::vector<uint8_t> { 0, 1 }));
        zub::core::set_undo_handler({});
    }

    // An outline of named rows ("docs" 1, "notes.txt" 2, "todo" 3, "locked" 4) whose moves the
    // guard refuses for the locked row; rows come into existence with `load`.
    class TreeStepsTest : public UiThreadTest {
    protected:
        void SetUp() override
        {
            UiThreadTest::SetUp();
            NodeId outline = element("files", { 0, 0, 200, 300 }, &record);
            element("plain", { 0, 0, 10, 10 });
            zub::core::TreeSource source;
            source.find_row = [this](std::string_view text) -> std::optional<uint64_t> {
                for (const auto& [key, name] : names)
                    if (name == text)
                        return key;
                return std::nullopt;
            };
            source.move_denied
                = [this](const zub::core::TreeMoveRequest& r) { return names[r[0]] == "locked"; };
            source.commit_move = [this](const zub::core::TreeMoveRequest& r) { moves.push_back(r); };
            zub::core::with_tree([&](NativeTree& tree) { tree.mount_tree(outline, std::move(source)); });
            NodeId fixed = element("fixed", { 0, 0, 10, 10 });
            zub::core::with_tree([&](NativeTree& tree) { tree.mount_tree(fixed, zub::core::TreeSource {}); });
        }
        std::map<uint64_t, std::string> names { { 1, "docs" }, { 2, "notes.txt" }, { 4, "locked" } };
        std::vector<zub::core::TreeMoveRequest> moves;
        std::shared_ptr<EventRecord> record;
    };

    TEST_F(TreeStepsTest, ExpandPostsTheRowOfTheNamedKey)
    {
        struct Case {
            const char* step;
            std::optional<std::string> error;
            bool retryable;
        } cases[] = {
            { R"({"op":"expand","id":"files","row":"docs","expanded":true})", std::nullopt, false },
            { R"({"op":"expand","id":"files","row":"notes.txt","expanded":false})", std::nullopt, false },
            { R"({"op":"expand","id":"files","row":"todo","expanded":true})",
                "expand \"files\": no row \"todo\"", true },
            { R"({"op":"expand","id":"plain","row":"docs","expanded":true})",
                "expand \"plain\": no tree at this node", false },
            { R"({"op":"expand","id":"fixed","row":"docs","expanded":true})",
                "expand \"fixed\": no row \"docs\"", true },
            { R"({"op":"expand","id":"gone","row":"docs","expanded":true})", "no element \"gone\"", true },
        };
        for (const Case& c : cases) {
            Reply reply = run(c.step);
            EXPECT_EQ(reply.ok, !c.error) << c.step;
            EXPECT_EQ(reply.error, c.error) << c.step;
            EXPECT_EQ(reply.retryable, c.retryable) << c.step;
        }
        std::vector<zub::core::payload::RowExpanded> posted;
        for (const NativeEvent& event : record->events)
            if (event.kind == zub::core::EventKind::TreeRowExpanded)
                posted.push_back(*event.as<zub::core::payload::RowExpanded>());
        EXPECT_EQ(posted, (std::vector<zub::core::payload::RowExpanded> { { 1, true }, { 2, false } }));

        // A row that is not loaded yet fails retryable; once it exists the same step succeeds.
        names[3] = "todo";
        EXPECT_TRUE(run(R"({"op":"expand","id":"files","row":"todo","expanded":true})").ok);
    }

    TEST_F(TreeStepsTest, TreeMoveGoesThroughTheMoveGuard)
    {
        using zub::core::TreeMoveRequest;
        struct Case {
            const char* step;
            std::optional<std::string> error;
            bool retryable;
        } cases[] = {
            { R"({"op":"tree_move","id":"files","row":"notes.txt"})", std::nullopt, false },
            { R"({"op":"tree_move","id":"files","row":"notes.txt","parent":"docs","index":0})", std::nullopt,
                false },
            { R"({"op":"tree_move","id":"files","row":"todo"})", "tree_move \"files\": no row \"todo\"",
                true },
            { R"({"op":"tree_move","id":"files","row":"notes.txt","parent":"attic"})",
                "tree_move \"files\": no parent row \"attic\"", true },
            { R"({"op":"tree_move","id":"files","row":"locked","parent":"docs"})",
                "tree_move \"files\" \"locked\": move denied by the guard", false },
            { R"({"op":"tree_move","id":"plain","row":"docs"})", "tree_move \"plain\": no tree at this node",
                false },
        };
        for (const Case& c : cases) {
            Reply reply = run(c.step);
            EXPECT_EQ(reply.ok, !c.error) << c.step;
            EXPECT_EQ(reply.error, c.error) << c.step;
            EXPECT_EQ(reply.retryable, c.retryable) << c.step;
        }
        // Without a parent the row goes to the top level, at the position the piece chooses.
        EXPECT_EQ(moves, (std::vector<TreeMoveRequest> { { 2, 0, 0, 0, 0 }, { 2, 1, 1, 1, 0 } }));
        // A tree whose rows can be found but not moved refuses with the core's reason.
        zub::core::TreeSource unmovable;
        unmovable.find_row = [](std::string_view) { return std::optional<uint64_t>(5); };
        NodeId still = element("still", { 0, 0, 10, 10 });
        zub::core::with_tree([&](NativeTree& tree) { tree.mount_tree(still, std::move(unmovable)); });
        EXPECT_EQ(run(R"({"op":"tree_move","id":"still","row":"x"})").error,
            "tree_move \"still\" \"x\": tree is not movable");
    }

    zub::core::MenuItem entry(std::string title, uint64_t action, uint8_t role = 255, bool enabled = true)
    {
        zub::core::MenuEntry e;
        e.title = std::move(title);
        e.action = action;
        e.role = role;
        e.enabled = enabled;
        return zub::core::MenuItem::item(std::move(e));
    }

    TEST(MenuSearch, ItemsMatchByLabelOrStandardActionWithinTheirPath)
    {
        using zub::core::MenuItem;
        std::vector<MenuItem> bar {
            MenuItem::submenu(
                "File", { entry("Quit", 7, zub::core::menu_role::Quit), MenuItem::separator() }),
            MenuItem::submenu(
                "Tools", { MenuItem::submenu("Share", { entry("Export", 8) }), entry("Export", 9) }),
        };
        auto paths = [](const std::vector<steps::MenuMatch>& found) {
            std::vector<std::vector<std::string>> out;
            for (const auto& match : found)
                out.push_back(match.path);
            return out;
        };
        using Paths = std::vector<std::vector<std::string>>;
        EXPECT_EQ(paths(steps::find_menu_items(bar, std::nullopt, "Quit", std::nullopt, std::nullopt)),
            (Paths { { "File" } }));
        EXPECT_EQ(paths(steps::find_menu_items(bar, std::nullopt, "Leave", "zub_quit", std::nullopt)),
            (Paths { { "File" } }));
        EXPECT_EQ(paths(steps::find_menu_items(
                      bar, std::nullopt, "Quit", std::nullopt, std::vector<std::string> { "File" })),
            (Paths { { "File" } }));
        EXPECT_TRUE(steps::find_menu_items(
            bar, std::nullopt, "Quit", std::nullopt, std::vector<std::string> { "Edit" })
                        .empty());
        EXPECT_EQ(paths(steps::find_menu_items(bar, std::nullopt, "Export", std::nullopt, std::nullopt)),
            (Paths { { "Tools", "Share" }, { "Tools" } }));
        EXPECT_EQ(paths(steps::find_menu_items(
                      bar, std::nullopt, "Export", std::nullopt, std::vector<std::string> { "Share" })),
            (Paths { { "Tools", "Share" } }));
    }

    class MenuStepsTest : public UiThreadTest { };

    TEST_F(MenuStepsTest, TheMenuVerbRunsTheOneEnabledMatch)
    {
        int exported = 0;
        uint64_t export_action = zub::core::register_menu_action([&] { ++exported; });
        using zub::core::MenuItem;
        zub::core::install_menu_bar({
            MenuItem::submenu("Tools",
                { MenuItem::submenu("Share", { entry("Export", export_action) }),
                    entry("Export", export_action), entry("Print", 0),
                    entry("Sync", export_action, 255, false) }),
        });
        Reply ambiguous = run(R"({"op":"menu","item":"Export"})");
        EXPECT_EQ(ambiguous.error,
            "menu: \"Export\" is ambiguous — disambiguate with path: [\"Tools ▸ Share\", \"Tools\"]");
        EXPECT_FALSE(ambiguous.retryable);
        EXPECT_TRUE(run(R"({"op":"menu","item":"Export","path":["Share"]})").ok);
        EXPECT_EQ(exported, 1);
        EXPECT_EQ(run(R"({"op":"menu","item":"Print"})").error,
            "menu: \"Print\" runs a native selector (no zub action) — not invokable from zubscript");
        Reply disabled = run(R"({"op":"menu","item":"Sync"})");
        EXPECT_EQ(disabled.error, "menu: \"Sync\" is disabled");
        EXPECT_TRUE(disabled.retryable);
        EXPECT_EQ(run(R"({"op":"menu","item":"Nothing"})").error, "menu: no item \"Nothing\"");
        EXPECT_EQ(run(R"({"op":"menu"})").error, "menu: needs `id:`, `item:` or `key:`");
        EXPECT_EQ(exported, 1);
    }

}
}
