#include <cmath>
#include <limits>

#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

#include <zub/core/windows/windows.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/containers/containers.hpp>
#include <zub/spec/host_props.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::core::NativeEvent;

    class ContainersTest : public GtkTreeFixture {
    protected:
        // Gives a node's widget a fixed size in the window content.
        void size_widget(NodeId node, int width, int height)
        {
            gtk_widget_set_size_request(widget_for(node), width, height);
        }
    };

    TEST(ContainerGeometry, FractionsDividersAndPanelPositions)
    {
        struct FractionCase {
            const char* name;
            double fraction;
            double stored;
        };
        for (FractionCase c :
            { FractionCase { "above one", 1.5, 1.0 }, FractionCase { "below zero", -0.2, 0.0 },
                FractionCase { "NaN", std::nan(""), 0.0 }, FractionCase { "inside", 0.25, 0.25 } }) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(clamp_fraction(c.fraction), c.stored);
        }
        EXPECT_EQ(split_divider_position(0.25, 401), 100);
        EXPECT_EQ(split_divider_position(0.5, 4), 2) << "1.5 rounds away from zero";
        EXPECT_EQ(round_to_int(-2.5), -3);
        EXPECT_EQ(round_to_int(1e300), std::numeric_limits<int>::max());

        struct PanelCase {
            const char* name;
            double width;
            bool leading;
            int allocated;
            std::optional<int> position;
        };
        for (PanelCase c : {
                 PanelCase { "trailing in 1000", 280, false, 1000, 719 },
                 PanelCase { "trailing in 200", 280, false, 200, 0 },
                 PanelCase { "trailing unallocated", 280, false, 0, std::nullopt },
                 PanelCase { "leading", 280.5, true, 0, 281 },
             }) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(inspector_divider_position(c.width, c.leading, c.allocated), c.position);
        }
    }

    TEST_F(ContainersTest, ASplitKeepsItsRecordAndFallsBackToDefaultsForAForeignRecord)
    {
        NodeId vertical = append(root(), "zub.split", zub::spec::SplitProps { 1.5, 80.0, 1 });
        NodeId foreign = append(root(), "zub.split", zub::spec::LabelProps { "not a split" });

        std::shared_ptr<SplitState> state = split_state(widget_for(vertical));
        ASSERT_TRUE(state);
        EXPECT_EQ(state->fraction, 1.0);
        EXPECT_EQ(state->node_key, vertical.key());
        ASSERT_TRUE(GTK_IS_PANED(state->paned.get()));
        EXPECT_EQ(
            gtk_orientable_get_orientation(GTK_ORIENTABLE(state->paned.get())), GTK_ORIENTATION_VERTICAL);
        EXPECT_EQ(gtk_widget_get_parent(state->paned.get()), widget_for(vertical));
        EXPECT_EQ(gtk_paned_get_start_child(GTK_PANED(state->paned.get())), state->panes[0].get());
        EXPECT_EQ(gtk_paned_get_end_child(GTK_PANED(state->paned.get())), state->panes[1].get());
        for (int pane = 0; pane < 2; ++pane) {
            int width = 0, height = 0;
            gtk_widget_get_size_request(state->panes[pane].get(), &width, &height);
            EXPECT_EQ(width, -1);
            EXPECT_EQ(height, 80);
        }

        std::shared_ptr<SplitState> defaults = split_state(widget_for(foreign));
        ASSERT_TRUE(defaults);
        EXPECT_EQ(defaults->fraction, 0.5);
        EXPECT_EQ(defaults->min_pane_size, 80.0);
        EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(defaults->paned.get())),
            GTK_ORIENTATION_HORIZONTAL);
        int width = 0, height = 0;
        gtk_widget_get_size_request(defaults->panes[0].get(), &width, &height);
        EXPECT_EQ(width, 80);
        EXPECT_EQ(height, -1);
    }

    TEST_F(ContainersTest, ChildrenGoToTheirPanesOrByPositionAndLeaveThemOnDetach)
    {
        NodeId split = append(root(), "zub.split", zub::spec::SplitProps {});
        std::shared_ptr<SplitState> state = split_state(widget_for(split));
        ASSERT_TRUE(state);
        // Pane nodes name their pane whatever their position.
        NodeId second = append(split, "zub.split_pane", zub::spec::SplitPaneProps { 1 });
        NodeId first = append(split, "zub.split_pane", zub::spec::SplitPaneProps { 0 });
        EXPECT_EQ(gtk_widget_get_parent(widget_for(second)), state->panes[1].get());
        EXPECT_EQ(gtk_widget_get_parent(widget_for(first)), state->panes[0].get());
        ASSERT_EQ(state->nodes.size(), 2u);
        EXPECT_EQ(state->nodes[0].node_key, second.key());
        EXPECT_EQ(state->nodes[0].pane, 1);
        EXPECT_EQ(state->nodes[1].node_key, first.key());

        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, second);
        ASSERT_EQ(state->nodes.size(), 1u);
        EXPECT_EQ(state->nodes[0].node_key, first.key());

        // Two children without a pane node: position 0 goes first, position 1 second, both listed
        // under key 0; detaching one keeps the other's entry.
        NodeId plain_split = append(root(), "zub.split", zub::spec::SplitProps {});
        std::shared_ptr<SplitState> plain = split_state(widget_for(plain_split));
        NodeId a = append(plain_split, "zub.container", zub::spec::ContainerProps {});
        NodeId b = append(plain_split, "zub.container", zub::spec::ContainerProps {});
        EXPECT_EQ(gtk_widget_get_parent(widget_for(a)), plain->panes[0].get());
        EXPECT_EQ(gtk_widget_get_parent(widget_for(b)), plain->panes[1].get());
        ASSERT_EQ(plain->nodes.size(), 2u);
        EXPECT_EQ(plain->nodes[0].node_key, 0u);
        EXPECT_EQ(plain->nodes[1].node_key, 0u);

        GtkWidget* b_widget = widget_for(b);
        g_object_ref(b_widget);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, b);
        EXPECT_EQ(gtk_widget_get_parent(b_widget), nullptr) << "taken out of the second pane";
        ASSERT_EQ(plain->nodes.size(), 1u);
        EXPECT_EQ(plain->nodes[0].child.get(), widget_for(a));
        g_object_unref(b_widget);
    }

    TEST_F(ContainersTest, AReparentedPaneChildLeavesTheSplitAndKeepsItsRegistryEntries)
    {
        NodeId split = append(root(), "zub.split", zub::spec::SplitProps {});
        NodeId other = append(root(), "zub.container", zub::spec::ContainerProps {});
        NodeId pane = append(split, "zub.split_pane", zub::spec::SplitPaneProps { 0 });
        std::shared_ptr<SplitState> state = split_state(widget_for(split));
        ASSERT_TRUE(zub::core::with_tree_call(&zub::core::NativeTree::reparent, pane, other));
        EXPECT_TRUE(state->nodes.empty());
        EXPECT_EQ(gtk_widget_get_parent(widget_for(pane)), widget_for(other));
        EXPECT_TRUE(container_registries().split_slots.contains(widget_key(widget_for(pane))));
        ASSERT_TRUE(zub::core::with_tree_call(&zub::core::NativeTree::reparent, pane, split));
        EXPECT_EQ(gtk_widget_get_parent(widget_for(pane)), state->panes[0].get());
    }

    TEST_F(ContainersTest, TheSplitDividerIsPlacedOnceAtTheFirstAllocationWithRoom)
    {
        NodeId split = append(root(), "zub.split", zub::spec::SplitProps { 0.25, 10.0, 0 });
        std::shared_ptr<SplitState> state = split_state(widget_for(split));
        size_widget(split, 401, 100);
        ASSERT_TRUE(run_until([&] { return state->initial_position_applied; }));
        EXPECT_EQ(gtk_paned_get_position(GTK_PANED(state->paned.get())), 100);

        // Later allocations leave the divider to the user and to fraction changes.
        gtk_paned_set_position(GTK_PANED(state->paned.get()), 50);
        size_widget(split, 401, 150);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_height(widget_for(split)) == 150; }));
        EXPECT_EQ(gtk_paned_get_position(GTK_PANED(state->paned.get())), 50);

        zub::core::with_tree_update_node(split, zub::spec::SplitProps { 0.5, 10.0, 0 });
        EXPECT_EQ(state->fraction, 0.5);
        EXPECT_EQ(gtk_paned_get_position(GTK_PANED(state->paned.get())), 200) << "half of 401 - 1";
    }

    TEST_F(ContainersTest, PanesTellTheirNodesTheirSizeOnceEachTimeItChanges)
    {
        auto sink = record_events();
        NodeId split = append(root(), "zub.split", zub::spec::SplitProps { 0.5, 10.0, 0 });
        NodeId first = append(split, "zub.split_pane", zub::spec::SplitPaneProps { 0 });
        NodeId second = append(split, "zub.split_pane", zub::spec::SplitPaneProps { 1 });
        size_widget(split, 301, 120);
        ASSERT_TRUE(run_until([&] { return sink->of_kind(EventKind::Resized).size() >= 2; }));
        run_pending();
        std::vector<std::pair<uint64_t, NativeEvent>> resized = sink->of_kind(EventKind::Resized);
        ASSERT_EQ(resized.size(), 2u);
        std::shared_ptr<SplitState> state = split_state(widget_for(split));
        for (const auto& [key, event] : resized) {
            const auto* size = event.as<zub::core::payload::Point>();
            ASSERT_TRUE(size);
            GtkWidget* pane = state->panes[key == first.key() ? 0 : 1].get();
            EXPECT_TRUE(key == first.key() || key == second.key());
            EXPECT_EQ(size->x, gtk_widget_get_width(pane));
            EXPECT_EQ(size->y, 120);
        }

        // The same allocation again reports nothing.
        sink->events.clear();
        gtk_widget_queue_allocate(widget_for(split));
        run_pending();
        EXPECT_TRUE(sink->of_kind(EventKind::Resized).empty());
    }

    TEST_F(ContainersTest, AnInspectorKeepsItsPanelWidthBesideTheContent)
    {
        NodeId trailing = append(root(), "zub.inspector", zub::spec::InspectorProps { 280.0, true, false });
        NodeId leading = append(root(), "zub.inspector", zub::spec::InspectorProps { 300.0, true, true });
        NodeId foreign = append(root(), "zub.inspector", zub::spec::SplitProps {});

        std::shared_ptr<InspectorState> state = inspector_state(widget_for(trailing));
        ASSERT_TRUE(state);
        GtkPaned* paned = GTK_PANED(state->paned.get());
        EXPECT_EQ(gtk_paned_get_start_child(paned), state->panes[0].get()) << "content first when trailing";
        EXPECT_EQ(gtk_paned_get_end_child(paned), state->panes[1].get());
        int width = 0, height = 0;
        gtk_widget_get_size_request(state->panes[1].get(), &width, &height);
        EXPECT_EQ(width, 160) << "the panel asks for at most 160";

        std::shared_ptr<InspectorState> left = inspector_state(widget_for(leading));
        EXPECT_EQ(gtk_paned_get_start_child(GTK_PANED(left->paned.get())), left->panes[1].get());
        EXPECT_EQ(gtk_paned_get_position(GTK_PANED(left->paned.get())), 300);

        std::shared_ptr<InspectorState> defaults = inspector_state(widget_for(foreign));
        ASSERT_TRUE(defaults);
        EXPECT_EQ(defaults->width, 280.0);
        EXPECT_FALSE(defaults->visible);
        EXPECT_TRUE(defaults->trailing);
        EXPECT_FALSE(gtk_widget_get_visible(defaults->panes[1].get()));

        size_widget(trailing, 1000, 200);
        ASSERT_TRUE(run_until([&] { return gtk_paned_get_position(paned) == 719; }));

        zub::core::with_tree_update_node(trailing, zub::spec::InspectorProps { 100.0, false, false });
        EXPECT_FALSE(gtk_widget_get_visible(state->panes[1].get()));
        EXPECT_EQ(state->width, 100.0);
    }

    TEST_F(ContainersTest, ReleasingAHostForgetsItsRecordsAndAGoneWidgetLeavesNoEntryBehind)
    {
        NodeId split = append(root(), "zub.split", zub::spec::SplitProps {});
        NodeId pane = append(split, "zub.split_pane", zub::spec::SplitPaneProps { 1 });
        NodeId inspector = append(root(), "zub.inspector", zub::spec::InspectorProps {});
        ContainerRegistries& registries = container_registries();
        zub::spec::WidgetKey split_key = widget_key(widget_for(split));
        zub::spec::WidgetKey pane_key = widget_key(widget_for(pane));
        zub::spec::WidgetKey inspector_key = widget_key(widget_for(inspector));
        std::weak_ptr<SplitState> state = split_state(widget_for(split));
        ASSERT_TRUE(registries.split_slots.contains(pane_key));

        zub::core::with_tree_call(&zub::core::NativeTree::remove_subtree, split);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, inspector);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        EXPECT_FALSE(registries.split_hosts.contains(split_key));
        EXPECT_FALSE(registries.split_slots.contains(pane_key));
        EXPECT_FALSE(registries.inspector_hosts.contains(inspector_key));
        EXPECT_TRUE(state.expired()) << "no hook or handler keeps the record alive";

        // A host that GTK finalises without a release is forgotten too.
        GtkToolkit toolkit;
        zub::core::NativeView view = toolkit.create_widget(zub::core::NodeKindKey::of("zub.split"),
            zub::core::PropsValue::make(zub::spec::SplitProps {}), 7);
        zub::spec::WidgetKey key = widget_key(view.get());
        ASSERT_TRUE(registries.split_hosts.contains(key));
        view.reset();
        EXPECT_FALSE(registries.split_hosts.contains(key));
    }

    TEST_F(ContainersTest, CoversAreRegisteredByPresentationAndReportHidingAndShowing)
    {
        auto sink = record_events();
        NodeId sheet = append(root(), "zub.cover", zub::core::CoverProps { 1, 0, 1 });
        NodeId plain = append(root(), "zub.cover", zub::core::CoverProps {});
        ContainerRegistries& registries = container_registries();
        GtkWidget* sheet_widget = widget_for(sheet);
        GtkWidget* plain_widget = widget_for(plain);
        EXPECT_EQ(registries.cover_nodes.get(widget_key(sheet_widget)), sheet.key());
        EXPECT_TRUE(registries.sheet_covers.contains(widget_key(sheet_widget)));
        EXPECT_FALSE(registries.escape_covers.contains(widget_key(sheet_widget)));
        EXPECT_TRUE(registries.escape_covers.contains(widget_key(plain_widget)));
        EXPECT_TRUE(gtk_widget_has_css_class(sheet_widget, "background"));
        EXPECT_TRUE(gtk_widget_get_visible(plain_widget));

        // Shown covers take their parent's area (a sheet the lower half) and report it.
        ASSERT_TRUE(run_until([&] { return sink->of_kind(EventKind::Resized).size() >= 2; }));
        run_pending();
        int width = gtk_widget_get_width(content), height = gtk_widget_get_height(content);
        ASSERT_GT(height, 1);
        for (const auto& [key, event] : sink->of_kind(EventKind::Resized)) {
            const auto* size = event.as<zub::core::payload::Point>();
            GtkWidget* cover = key == sheet.key() ? sheet_widget : plain_widget;
            EXPECT_EQ(size->x, width);
            EXPECT_EQ(size->y, key == sheet.key() ? height / 2 : height);
            // Where the cover sits shows once it is allocated there.
            float y = key == sheet.key() ? float(height - height / 2) : 0.0f;
            EXPECT_TRUE(run_until([&] {
                graphene_rect_t bounds;
                return gtk_widget_compute_bounds(cover, content, &bounds) && bounds.origin.y == y
                    && bounds.size.height == float(size->y);
            }));
        }

        sink->events.clear();
        zub::core::with_tree_update_node(plain, zub::core::CoverProps { 0, 1, 0 });
        EXPECT_FALSE(gtk_widget_get_visible(plain_widget));
        ASSERT_TRUE(run_until([&] { return !sink->of_kind(EventKind::Dismissed).empty(); }));
        EXPECT_EQ(sink->of_kind(EventKind::Dismissed)[0].first, plain.key());

        NodeId foreign = append(root(), "zub.cover", zub::spec::LabelProps { "x" });
        EXPECT_FALSE(gtk_widget_get_visible(widget_for(foreign)));
        EXPECT_EQ(registries.cover_nodes.get(widget_key(widget_for(foreign))), foreign.key());
    }

}
}
