#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

#include <zub/core/lists/list_nodes.hpp>
#include <zub/gtk/lists/list_item.hpp>
#include <zub/gtk/lists/outline_view.hpp>
#include <zub/spec/host_props.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::core::NativeEvent;

    void collect_labels(GtkWidget* widget, std::vector<std::string>& out)
    {
        if (GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget))
            out.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            collect_labels(child, out);
    }

    NativeEvent expanded(uint64_t key, bool open)
    {
        return NativeEvent { EventKind::TreeRowExpanded, zub::core::payload::RowExpanded { key, open } };
    }
    NativeEvent selection(std::vector<uint64_t> keys)
    {
        return NativeEvent { EventKind::SelectionChanged, zub::core::payload::Rows { std::move(keys) } };
    }

    class OutlineViewTest : public GtkTreeFixture {
    protected:
        // Roots 1 and 2; 1 holds 10 and 11; 11 holds 110; 2 is inert.
        std::map<std::optional<uint64_t>, std::vector<uint64_t>> children { { std::nullopt, { 1, 2 } },
            { 1, { 10, 11 } }, { 11, { 110 } } };
        NodeId outline;

        NodeId make(bool multiple = false)
        {
            outline = append(*zub::core::current_root(), "zub.tree", zub::spec::TreeProps { multiple });
            gtk_widget_set_size_request(widget_for(outline), 300, 400);
            return outline;
        }
        void mount()
        {
            zub::core::TreeSource source;
            source.child_count = [this](std::optional<uint64_t> parent) {
                auto found = children.find(parent);
                return found == children.end() ? uint64_t(0) : uint64_t(found->second.size());
            };
            source.child_at = [this](std::optional<uint64_t> parent, uint64_t index) {
                return children.at(parent).at(index);
            };
            source.has_children = [this](uint64_t key) { return children.count(key) != 0; };
            source.is_unselectable = [](uint64_t key) { return key == 2; };
            source.build_row = [this](uint64_t key, NodeId cell) {
                append(cell, "zub.label", zub::spec::LabelProps { "Row " + std::to_string(key) });
                return zub::core::RowContent {};
            };
            zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { tree.mount_tree(outline, std::move(source)); });
            ASSERT_TRUE(run_until([&] { return record()->model != nullptr; }));
        }
        std::shared_ptr<OutlineRecord> record() { return outline_record(widget_for(outline)); }
        guint rows() { return g_list_model_get_n_items(G_LIST_MODEL(record()->model)); }
        GtkTreeListRow* row(guint position) { return gtk_tree_list_model_get_row(record()->model, position); }
        std::vector<uint64_t> shown_keys()
        {
            std::vector<uint64_t> keys;
            for (guint position = 0; position < rows(); ++position) {
                GtkTreeListRow* at = row(position);
                auto* item = GTK_STRING_OBJECT(gtk_tree_list_row_get_item(at));
                keys.push_back(*parse_row_key(gtk_string_object_get_string(item)));
                g_object_unref(item);
                g_object_unref(at);
            }
            return keys;
        }
        void core(zub::core::TreeUpdate update)
        {
            zub::core::with_tree_update_node(outline, std::move(update));
        }
    };

    TEST(OutlineRules, RowKeysAndScrollOffsets)
    {
        struct KeyCase {
            const char* text;
            std::optional<uint64_t> key;
        };
        for (KeyCase c : { KeyCase { "0", 0 }, KeyCase { "42", 42 }, KeyCase { "+7", 7 },
                 KeyCase { "18446744073709551615", std::numeric_limits<uint64_t>::max() },
                 KeyCase { "18446744073709551616", std::nullopt }, KeyCase { "", std::nullopt },
                 KeyCase { "+", std::nullopt }, KeyCase { "-1", std::nullopt },
                 KeyCase { "1 ", std::nullopt }, KeyCase { "0x10", std::nullopt } }) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(parse_row_key(c.text), c.key);
        }
        EXPECT_EQ(parse_row_key(nullptr), std::nullopt);

        struct ScrollCase {
            const char* name;
            double upper, page;
            uint64_t rows, index;
            double offset;
        };
        for (ScrollCase c : { ScrollCase { "a share by row", 1000, 200, 10, 3, 300 },
                 ScrollCase { "kept inside the range", 1000, 200, 10, 9, 800 },
                 ScrollCase { "the first row", 1000, 200, 10, 0, 0 },
                 ScrollCase { "a page larger than the content", 100, 400, 4, 2, 0 },
                 ScrollCase { "no rows", 1000, 200, 0, 0, 0 } }) {
            SCOPED_TRACE(c.name);
            EXPECT_DOUBLE_EQ(outline_scroll_offset(c.upper, c.page, c.rows, c.index), c.offset);
        }
    }

    TEST_F(OutlineViewTest, TheRootsShowAtMountAndTheUsersExpansionIsReportedByKey)
    {
        auto sink = record_events();
        make();
        EXPECT_TRUE(GTK_IS_SCROLLED_WINDOW(widget_for(outline)));
        EXPECT_EQ(gtk_list_view_get_model(record()->view), nullptr) << "no model before the mount";
        mount();
        EXPECT_EQ(shown_keys(), (std::vector<uint64_t> { 1, 2 }));
        ASSERT_TRUE(run_until([&] {
            std::vector<std::string> texts;
            collect_labels(widget_for(outline), texts);
            return texts == std::vector<std::string> { "Row 1", "Row 2" };
        }));

        GtkTreeListRow* first = row(0);
        GtkTreeListRow* second = row(1);
        EXPECT_TRUE(gtk_tree_list_row_is_expandable(first));
        EXPECT_FALSE(gtk_tree_list_row_is_expandable(second)) << "a row without children has no expander";
        g_object_unref(second);
        gtk_tree_list_row_set_expanded(first, TRUE); // what the expander does on a click
        EXPECT_EQ(shown_keys(), (std::vector<uint64_t> { 1, 10, 11, 2 }));
        gtk_tree_list_row_set_expanded(first, FALSE);
        g_object_unref(first);
        EXPECT_EQ(sink->of_kind(EventKind::TreeRowExpanded),
            (std::vector<std::pair<uint64_t, NativeEvent>> {
                { outline.key(), expanded(1, true) }, { outline.key(), expanded(1, false) } }));
        EXPECT_TRUE(record()->expanded.empty());

        // The core opens rows, a child inside its parent: applied at idle, without events.
        core(zub::core::TreeUpdate { zub::core::TreeUpdate::Tag::SetExpanded, 11, true });
        core(zub::core::TreeUpdate { zub::core::TreeUpdate::Tag::SetExpanded, 1, true });
        ASSERT_TRUE(run_until([&] { return rows() == 5; }));
        EXPECT_EQ(shown_keys(), (std::vector<uint64_t> { 1, 10, 11, 110, 2 }));
        EXPECT_EQ(sink->of_kind(EventKind::TreeRowExpanded).size(), 2u);

        // A reload reads the source again and keeps what was open.
        children[std::nullopt] = { 2, 1 };
        core(zub::core::TreeUpdate { zub::core::TreeUpdate::Tag::Reload });
        ASSERT_TRUE(run_until([&] { return shown_keys().front() == 2; }));
        EXPECT_EQ(shown_keys(), (std::vector<uint64_t> { 2, 1, 10, 11, 110 }));
        EXPECT_EQ(sink->of_kind(EventKind::TreeRowExpanded).size(), 2u);

        g_signal_emit_by_name(record()->view, "activate", 3u);
        std::vector<std::pair<uint64_t, NativeEvent>> activated = sink->of_kind(EventKind::Activated);
        ASSERT_EQ(activated.size(), 1u);
        EXPECT_EQ(
            activated[0].second, (NativeEvent { EventKind::Activated, zub::core::payload::Unsigned { 3 } }));
        for (const auto& [key, event] : sink->events)
            EXPECT_EQ(key, outline.key());
    }

    TEST_F(OutlineViewTest, SelectionsByTheUserAreReportedAndTheCoresAreNot)
    {
        struct Case {
            const char* name;
            bool multiple;
            std::vector<uint64_t> core_keys;
            std::vector<uint64_t> applied;
        };
        for (const Case& c : { Case { "single: the first listed row that is shown", false, { 10, 2 }, { 2 } },
                 Case { "several", true, { 10, 2 }, { 2 } }, Case { "none", true, {}, {} } }) {
            SCOPED_TRACE(c.name);
            auto sink = record_events();
            make(c.multiple);
            mount();
            ASSERT_FALSE(gtk_selection_model_is_selected(record()->selection, 0))
                << "nothing is selected at the mount";
            gtk_selection_model_select_item(record()->selection, 0, TRUE);
            EXPECT_EQ(sink->of_kind(EventKind::SelectionChanged),
                (std::vector<std::pair<uint64_t, NativeEvent>> { { outline.key(), selection({ 1 }) } }));

            // Row 10 is not shown (its parent is closed), so only row 2 can be selected.
            core(zub::core::TreeUpdate { zub::core::TreeUpdate::Tag::Select, 0, false, c.core_keys });
            run_pending();
            std::vector<uint64_t> selected;
            for (guint position = 0; position < rows(); ++position)
                if (gtk_selection_model_is_selected(record()->selection, position))
                    selected.push_back(shown_keys()[position]);
            EXPECT_EQ(selected, c.applied);
            EXPECT_EQ(sink->of_kind(EventKind::SelectionChanged).size(), 1u);
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, outline);
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        }
    }

    TEST_F(OutlineViewTest, ReleasingAnOutlineForgetsItsRecordAndAForeignRecordIsASingleSelection)
    {
        make();
        mount();
        zub::spec::WidgetKey key = widget_key(widget_for(outline));
        std::weak_ptr<OutlineRecord> weak = record();
        ASSERT_TRUE(outline_registries().trees.contains(key));
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, outline);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();
        EXPECT_FALSE(outline_registries().trees.contains(key));
        EXPECT_TRUE(weak.expired()) << "no handler keeps the record alive";

        outline = append(*zub::core::current_root(), "zub.tree", zub::spec::LabelProps { "x" });
        ASSERT_TRUE(record());
        EXPECT_FALSE(record()->multiple);
        mount();
        EXPECT_TRUE(GTK_IS_SINGLE_SELECTION(record()->selection));
    }

    TEST_F(OutlineViewTest, AListItemIsAStandardRowRebuiltOnEveryChange)
    {
        auto labels = [](GtkWidget* widget) {
            std::vector<std::string> texts;
            std::function<void(GtkWidget*)> walk = [&](GtkWidget* at) {
                if (GTK_IS_LABEL(at))
                    texts.emplace_back(gtk_label_get_text(GTK_LABEL(at)));
                for (GtkWidget* child = gtk_widget_get_first_child(at); child;
                     child = gtk_widget_get_next_sibling(child))
                    walk(child);
            };
            walk(widget);
            return texts;
        };
        auto images = [](GtkWidget* widget) {
            int count = 0;
            for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
                 child = gtk_widget_get_next_sibling(child))
                count += GTK_IS_IMAGE(child) ? 1 : 0;
            return count;
        };
        NodeId node = append(*zub::core::current_root(), "zub.list_item",
            zub::spec::ListItemProps { "Wi-Fi", "Connected", "5 GHz", "network-wireless-symbolic", true });
        GtkWidget* row = widget_for(node);
        ASSERT_TRUE(GTK_IS_BOX(row));
        EXPECT_EQ(labels(row), (std::vector<std::string> { "Wi-Fi", "Connected", "5 GHz" }));
        EXPECT_EQ(images(row), 2) << "the icon and the check mark";
        EXPECT_EQ(list_items().get(widget_key(row))->title, "Wi-Fi");

        zub::core::with_tree_update_node(
            node, zub::spec::ListItemProps { "Bluetooth", "", "", "", std::nullopt });
        EXPECT_EQ(labels(row), (std::vector<std::string> { "Bluetooth" }));
        EXPECT_EQ(images(row), 0);
        EXPECT_EQ(list_items().get(widget_key(row))->title, "Bluetooth");

        // Rows are at least 44 high however little they hold.
        GtkToolkit toolkit;
        zub::core::NativeView view(static_cast<void*>(g_object_ref(row)), [](void* w) { g_object_unref(w); });
        zub::core::Size size = toolkit.native_measure(
            view, zub::core::NodeKindKey::of("zub.list_item"), zub::core::SizeProposal {});
        EXPECT_GE(size.height, 44.0);

        zub::spec::WidgetKey key = widget_key(row);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, node);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        EXPECT_FALSE(list_items().contains(key));

        NodeId foreign = append(*zub::core::current_root(), "zub.list_item", zub::spec::LabelProps { "x" });
        ASSERT_TRUE(GTK_IS_LABEL(widget_for(foreign)));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget_for(foreign))), "\u27e8zub.list_item\u27e9");
    }

}
}
