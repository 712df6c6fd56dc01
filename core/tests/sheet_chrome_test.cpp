// The drawn sheet chrome built on a real tree: three styled containers, the content in the panel.

#include <zub/core/layout/sheet_chrome.hpp>

#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "ui_loop.hpp"
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/container_props.hpp>
#include <zub/core/tree/native_tree.hpp>

namespace zub::core {
namespace {

    TEST(SheetChrome, BuildsFrameScrimAndPanelAndTheContentInThePanel)
    {
        testing::on_fresh_thread([] {
            auto tree = make_headless_tree(1000, 700);
            HeadlessToolkit& toolkit = headless_toolkit(*tree);
            std::map<uint64_t, ContainerProps> styles;
            toolkit.on_create_props = [&](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* style = props.get<ContainerProps>())
                    styles[widget.node_key] = *style;
            };
            install_tree(std::move(tree));
            NodeId root = *current_root();

            int builds = 0;
            NodeId content;
            NodeId frame = build_sheet_chrome(
                root,
                [&](NodeId panel) {
                    ++builds;
                    content = append_new_layout_node(panel, nullptr);
                },
                false);
            with_tree_request_layout();
            with_tree_call(&NativeTree::flush_layout);

            EXPECT_EQ(builds, 1);
            auto parent = [](NodeId n) { return with_tree([&](NativeTree& t) { return t.parent(n); }); };
            std::optional<NodeId> panel = parent(content);
            ASSERT_TRUE(panel);
            EXPECT_EQ(parent(*panel), frame);
            EXPECT_EQ(parent(frame), root);
            ASSERT_EQ(with_tree_call(&NativeTree::child_count, frame), 2u);
            std::optional<NodeId> first = with_tree_call(&NativeTree::first_child, frame);
            ASSERT_TRUE(first);
            NodeId scrim = *first;
            EXPECT_NE(scrim, *panel) << "the scrim comes first, the panel second";

            ASSERT_EQ(styles.size(), 3u) << "three containers with their own widgets";
            EXPECT_EQ(styles[frame.key()], ContainerProps {}) << "the frame draws nothing";
            ContainerProps scrim_style;
            scrim_style.fill = Color { 0, 0, 0, 0.32 };
            EXPECT_EQ(styles[scrim.key()], scrim_style);
            ContainerProps panel_style;
            panel_style.surface = ContainerProps::SURFACE_BACKGROUND;
            panel_style.corner_radius = 12;
            panel_style.clip = true;
            EXPECT_EQ(styles[panel->key()], panel_style);

            EXPECT_EQ(with_tree_call(&NativeTree::frame, scrim), (Rect { 0, 0, 1000, 700 }));
            EXPECT_EQ(with_tree_call(&NativeTree::frame, *panel), (Rect { 180, 40, 640, 620 }));
        });
    }

}
}
