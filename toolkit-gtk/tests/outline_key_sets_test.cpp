#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

#include <algorithm>
#include <map>
#include <set>

#include <zub/core/lists/list_nodes.hpp>
#include <zub/gtk/lists/outline_view.hpp>
#include <zub/spec/host_props.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;

    // Ten roots of ten folders of ten leaves: 1,110 rows. Root r is key r + 1, its folder f is
    // 100 (r + 1) + f, and that folder's leaf l is 100 times that plus l.
    class OutlineKeySetsTest : public GtkTreeFixture {
    protected:
        std::map<std::optional<uint64_t>, std::vector<uint64_t>> children;
        NodeId outline;

        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            for (uint64_t r = 1; r <= 10; ++r) {
                children[std::nullopt].push_back(r);
                for (uint64_t f = 0; f < 10; ++f) {
                    uint64_t folder = 100 * r + f;
                    children[r].push_back(folder);
                    for (uint64_t l = 0; l < 10; ++l)
                        children[folder].push_back(100 * folder + l);
                }
            }
        }
        void mount()
        {
            outline = append(root(), "zub.tree", zub::spec::TreeProps { true });
            gtk_widget_set_size_request(widget_for(outline), 300, 400);
            zub::core::TreeSource source;
            source.child_count = [this](std::optional<uint64_t> parent) {
                auto found = children.find(parent);
                return found == children.end() ? uint64_t(0) : uint64_t(found->second.size());
            };
            source.child_at = [this](std::optional<uint64_t> parent, uint64_t index) {
                return children.at(parent).at(index);
            };
            source.has_children = [this](uint64_t key) { return children.count(key) != 0; };
            source.build_row = [this](uint64_t key, NodeId cell) {
                append(cell, "zub.label", zub::spec::LabelProps { std::to_string(key) });
                return zub::core::RowContent {};
            };
            zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { tree.mount_tree(outline, std::move(source)); });
            ASSERT_TRUE(run_until([&] { return record() && record()->model != nullptr; }));
        }
        std::shared_ptr<OutlineRecord> record() { return outline_record(widget_for(outline)); }
        std::vector<uint64_t> shown_keys()
        {
            std::vector<uint64_t> keys;
            guint rows = g_list_model_get_n_items(G_LIST_MODEL(record()->model));
            for (guint position = 0; position < rows; ++position) {
                GtkTreeListRow* row = gtk_tree_list_model_get_row(record()->model, position);
                auto* item = GTK_STRING_OBJECT(gtk_tree_list_row_get_item(row));
                keys.push_back(parse_row_key(gtk_string_object_get_string(item)).value_or(0));
                g_object_unref(item);
                g_object_unref(row);
            }
            return keys;
        }
        // What the expansion should show: every child of an open row right after it.
        void flatten(
            std::optional<uint64_t> parent, const std::set<uint64_t>& open, std::vector<uint64_t>& out)
        {
            auto found = children.find(parent);
            if (found == children.end())
                return;
            for (uint64_t key : found->second) {
                out.push_back(key);
                if (open.count(key))
                    flatten(key, open, out);
            }
        }
    };

    TEST_F(OutlineKeySetsTest, AThousandNodeTreeOpensAndSelectsFromTheCoresKeySetsWithoutEchoes)
    {
        auto sink = record_events();
        mount();
        // Every root, and every third folder (a leaf's folder opened before its root as well).
        std::set<uint64_t> open;
        for (uint64_t r = 10; r >= 1; --r) {
            for (uint64_t f = 0; f < 10; f += 3)
                open.insert(100 * r + f);
            open.insert(r);
        }
        for (uint64_t key : open)
            zub::core::with_tree_update_node(
                outline, zub::core::TreeUpdate { zub::core::TreeUpdate::Tag::SetExpanded, key, true });
        std::vector<uint64_t> expected;
        flatten(std::nullopt, open, expected);
        ASSERT_TRUE(run_until([&] { return shown_keys() == expected; }))
            << shown_keys().size() << " rows shown";
        EXPECT_GT(expected.size(), 400u);

        std::vector<uint64_t> chosen { 3, 30000, 1003, 70906, 999999 }; // the last is no row
        zub::core::with_tree_update_node(
            outline, zub::core::TreeUpdate { zub::core::TreeUpdate::Tag::Select, 0, false, chosen });
        auto selected = [&] {
            std::vector<uint64_t> keys;
            std::vector<uint64_t> shown = shown_keys();
            for (guint position = 0; position < shown.size(); ++position)
                if (gtk_selection_model_is_selected(record()->selection, position))
                    keys.push_back(shown[position]);
            return keys;
        };
        std::vector<uint64_t> wanted { 3, 1003, 30000, 70906 };
        std::sort(wanted.begin(), wanted.end(), [&](uint64_t a, uint64_t b) {
            return std::find(expected.begin(), expected.end(), a)
                < std::find(expected.begin(), expected.end(), b);
        });
        ASSERT_TRUE(run_until([&] { return selected() == wanted; }));

        // Closing from the core takes the subtree away, again without an event.
        zub::core::with_tree_update_node(
            outline, zub::core::TreeUpdate { zub::core::TreeUpdate::Tag::SetExpanded, 3, false });
        open.erase(3);
        expected.clear();
        flatten(std::nullopt, open, expected);
        ASSERT_TRUE(run_until([&] { return shown_keys() == expected; }));
        run_pending();
        EXPECT_TRUE(sink->of_kind(EventKind::TreeRowExpanded).empty());
        EXPECT_TRUE(sink->of_kind(EventKind::SelectionChanged).empty());
    }

}
}
