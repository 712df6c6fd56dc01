#include <zub/core/headless/bare_toolkit.hpp>
#include <zub/core/tree/native_tree.hpp>

#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    class ShellOperationsTest : public TreeTest {
    protected:
        NodeId attach(NodeId parent, bool native)
        {
            NodeId id = make("zub.label", native);
            tree->append_child(parent, id);
            return id;
        }
        NodeId window()
        {
            NodeId root = make("zub.container", true);
            tree->add_root(root, 0, 0);
            return root;
        }
    };

    TEST_F(ShellOperationsTest, CapturesResolveTheirWindowOrSayWhyNot)
    {
        toolkit->snapshot = std::vector<uint8_t> { 1, 2, 3 };
        NodeId second = window();
        NodeId gone = window();
        tree->remove_subtree(gone);
        uint64_t main_key = tree->root().key();

        toolkit->clear_calls();
        ASSERT_TRUE(tree->snapshot_png().is_ok());
        ASSERT_TRUE(tree->snapshot_window(tree->root()).is_ok());
        ASSERT_TRUE(tree->snapshot_window(second).is_ok());
        ASSERT_TRUE(tree->capture_root().is_ok());
        std::vector<ToolkitCall> expected { { "native_snapshot_png", main_key },
            { "native_snapshot_png", main_key }, { "native_snapshot_png", second.key() },
            { "native_capture_window", main_key } };
        EXPECT_EQ(toolkit->calls, expected);

        auto stale = tree->snapshot_window(gone);
        ASSERT_FALSE(stale.is_ok());
        EXPECT_EQ(stale.error(), "window is gone");
    }

    TEST_F(ShellOperationsTest, CheckpointsGoToTheRootsWindowAndStaleRootsFail)
    {
        NodeId second = window();
        NodeId gone = window();
        tree->remove_subtree(gone);
        toolkit->checkpoint_state = CaptureStatus::painted();

        EXPECT_EQ(tree->render_checkpoint(std::nullopt, 1), CaptureStatus::painted());
        EXPECT_EQ(tree->render_checkpoint(NodeId::null(), 2), CaptureStatus::painted());
        EXPECT_EQ(tree->render_checkpoint(second, 3), CaptureStatus::painted());
        EXPECT_EQ(tree->render_checkpoint(gone, 4), CaptureStatus::failed("window is gone"));
        std::vector<std::pair<uint64_t, uint32_t>> expected { { tree->root().key(), 1 },
            { tree->root().key(), 2 }, { second.key(), 3 } };
        EXPECT_EQ(toolkit->checkpoints, expected);
    }

    TEST_F(ShellOperationsTest, SetWindowSizeSizesTheNativeWindowThenTheContent)
    {
        NodeId root = window();
        tree->flush_layout();
        tree->set_window_size(root, 800, 600);
        ASSERT_EQ(toolkit->window_sizes.size(), 1u);
        EXPECT_EQ(toolkit->window_sizes[0].first, root.key());
        EXPECT_EQ(toolkit->window_sizes[0].second, (Size { 800, 600 }));
        EXPECT_EQ(tree->content_size(root), (Size { 800, 600 }));
        EXPECT_TRUE(tree->needs_layout());

        // A stale root reaches no window and no root entry.
        NodeId gone = window();
        tree->remove_subtree(gone);
        tree->set_window_size(gone, 10, 10);
        tree->set_window_title(gone, "x");
        EXPECT_EQ(toolkit->window_sizes.size(), 1u);
        EXPECT_TRUE(toolkit->window_titles.empty());

        tree->set_window_title(root, "Réglages");
        ASSERT_EQ(toolkit->window_titles.size(), 1u);
        EXPECT_EQ(toolkit->window_titles[0], (std::pair<uint64_t, std::string> { root.key(), "Réglages" }));
    }

    TEST_F(ShellOperationsTest, SetVisibleReachesTheNearestWidgetsOnly)
    {
        // group (no widget) → a (widget) → a1 (widget); group → b (widget); group → c (no widget) → c1
        NodeId group = attach(tree->root(), false);
        NodeId a = attach(group, true);
        NodeId a1 = attach(a, true);
        NodeId b = attach(group, true);
        NodeId c = attach(group, false);
        NodeId c1 = attach(c, true);
        toolkit->clear_calls();

        tree->set_visible(group, false);
        EXPECT_FALSE(widget_of(a).visible);
        EXPECT_TRUE(widget_of(a1).visible);
        EXPECT_FALSE(widget_of(b).visible);
        EXPECT_FALSE(widget_of(c1).visible);
        std::vector<ToolkitCall> expected { { "set_widget_visible", a.key() },
            { "set_widget_visible", b.key() }, { "set_widget_visible", c1.key() } };
        EXPECT_EQ(toolkit->calls, expected);

        tree->set_visible(group, true);
        EXPECT_TRUE(widget_of(a).visible && widget_of(b).visible && widget_of(c1).visible);
        tree->remove_node(b);
        toolkit->clear_calls();
        tree->set_visible(b, false);
        EXPECT_TRUE(toolkit->calls.empty());
    }

    TEST_F(ShellOperationsTest, OvershootIsWatchedOnTheNodesOwnWidget)
    {
        NodeId scroll = attach(tree->root(), true);
        NodeId bare = attach(tree->root(), false);
        tree->on_edge_overshot(scroll, 77);
        tree->on_edge_overshot(bare, 78);
        EXPECT_EQ(toolkit->overshoot_watches, std::vector<uint64_t> { 77 });
    }

    TEST_F(ShellOperationsTest, ShellAndBackendQuestionsReachTheToolkit)
    {
        tree->set_launcher_shortcuts({ { "menus", "Menus" } });
        StatusItemSpec item;
        item.id = "tray";
        item.title = "Vitrello";
        tree->set_status_item({ item });
        tree->set_launcher_progress(4, 0.25);
        tree->note_activity(true);
        ASSERT_EQ(toolkit->launcher_shortcut_lists.size(), 1u);
        EXPECT_EQ(toolkit->launcher_shortcut_lists[0][0], (LauncherShortcutEntry { "menus", "Menus" }));
        ASSERT_EQ(toolkit->status_item_lists.size(), 1u);
        EXPECT_EQ(toolkit->status_item_lists[0][0].id, "tray");
        ASSERT_EQ(toolkit->launcher_progress.size(), 1u);
        EXPECT_TRUE(toolkit->launcher_progress[0].shown() && toolkit->launcher_progress[0].urgent());
        EXPECT_EQ(toolkit->activity, std::vector<bool> { true });

        toolkit->undelivered_phases = { LifecyclePhase::DidEnterBackground };
        EXPECT_FALSE(tree->supports_phase(LifecyclePhase::DidEnterBackground));
        EXPECT_TRUE(tree->supports_phase(LifecyclePhase::DidExit));
        toolkit->share_sheet = 1;
        EXPECT_EQ(tree->share_sheet_state(), std::optional<uint8_t> { 1 });
        toolkit->context_answer = true;
        EXPECT_TRUE(tree->context_supported());
        toolkit->support = { { Cap::Snapshot, Support::Emulated } };
        EXPECT_EQ(tree->snapshot_support(), Support::Emulated);

        toolkit->request_answer = 9;
        std::vector<uint64_t> answers;
        tree->run_with_callback("share", [&](uint64_t answer) { answers.push_back(answer); });
        EXPECT_EQ(answers, std::vector<uint64_t> { 9 });
        EXPECT_EQ(toolkit->requests, std::vector<std::string> { "share" });
    }

    TEST_F(ShellOperationsTest, ImageInfoAnswersRegisteredImagesOnly)
    {
        ImageInfo info { 40, 20, 1.0, uint8_t(0), true };
        toolkit->image_infos = { { 5, info } };
        EXPECT_EQ(tree->image_info(5), info);
        EXPECT_EQ(tree->image_info(6), std::nullopt);
    }

    // The defaults of a toolkit that implements nothing optional are what the log sees.
    TEST(DefaultHookLogTest, DefaultsRecordThemselvesWhileALogLives)
    {
        HeadlessToolkit overriding;
        BareToolkit minimal;

        minimal.quit_application(); // no log yet: nothing recorded anywhere
        DefaultHookLog log;
        minimal.quit_application();
        EXPECT_FALSE(minimal.native_context_supported());
        bool answered = false;
        minimal.run_native_request("x", [&](uint64_t answer) { answered = answer == 0; });
        EXPECT_TRUE(answered);
        overriding.note_native_activity(false); // overridden: not a default
        EXPECT_EQ(log.reached(),
            (std::vector<std::string_view> {
                "quit_application", "native_context_supported", "run_native_request" }));
        {
            DefaultHookLog inner;
            minimal.note_native_activity(true);
            EXPECT_TRUE(inner.reached("note_native_activity"));
        }
        EXPECT_FALSE(log.reached("note_native_activity"));
        for (std::string_view name : log.reached())
            EXPECT_NE(std::find(default_hook_names().begin(), default_hook_names().end(), name),
                default_hook_names().end());
    }

}
}
