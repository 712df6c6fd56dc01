// The toolbar and tree verbs against real GTK widgets: an outside client uses the items of a
// window's header bar and expands and moves rows of an outline, and the widgets show it.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <adwaita.h>
#include <nlohmann/json.hpp>

#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/lists/list_access.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/gtk/lists/outline_view.hpp>
#include <zub/gtk/menus/toolbar.hpp>
#include <zub/gtk/windows/window_chrome.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/node_updates.hpp>

#include "gtk_tree_fixture.hpp"
#include "outside_client.hpp"

namespace zub::script::toolbar_tree_tests {
namespace {

    using zub::script::test::drive_agent;

    using nlohmann::json;
    using zub::core::BarItem;
    using zub::core::BarItemUpdate;
    using zub::core::NativeTree;
    using zub::core::NodeId;
    using zub::core::ToolbarEvent;
    using zub::core::with_tree;
    using zub::testing::run_until;

    // A node handler from a closure.
    struct Handler final : zub::core::NodeHandler {
        std::function<void(const zub::core::NativeEvent&)> body;
        void call(const zub::core::NativeEvent& event) override { body(event); }
    };

    // A window with a header bar whose content is the node tree's root, as the app's windows are.
    class ChromedWindowTest : public zub::gtk::test::GtkTreeFixture {
    protected:
        void SetUp() override
        {
            adw_init();
            zub::log::set_max_level(zub::log::Level::Warn);
            window = adw_window_new();
            content = zub::gtk::new_fixed_container();
            header_bar = adw_header_bar_new();
            zub::gtk::build_window_chrome(window, content, header_bar, 0);
            zub::core::install_tree(zub::gtk::make_gtk_tree(content, 400, 300));
            zub::gtk::install_event_sink(zub::gtk::core_event_sink());
            gtk_window_present(GTK_WINDOW(window));
            zub::testing::run_pending();
        }
        GtkWidget* header_bar { nullptr };
    };

    class ToolbarAgentGtkTest : public ChromedWindowTest {
    protected:
        void SetUp() override
        {
            ChromedWindowTest::SetUp();
            status = append(root(), "zub.label", zub::spec::LabelProps { "nothing shared" },
                std::make_shared<zub::core::NativeSizeLayout>());
            window_root = root();
            owner = zub::core::ToolbarOwner { false, window_root };
            // Each handler does what a bound piece does: it records the use and shows the new
            // state on its item.
            auto handler = [this](std::function<void(const ToolbarEvent&)> body) {
                return zub::core::register_toolbar_handler(zub::core::make_toolbar_handler(std::move(body)));
            };
            BarItem find = item("find", handler([this](const ToolbarEvent& e) {
                heard.push_back((e.kind == ToolbarEvent::Kind::Submit ? "submit " : "text ") + e.text);
            }));
            find.state = zub::core::BarSearch {};
            BarItem bold = item("bold", handler([this](const ToolbarEvent& e) {
                heard.push_back("bold " + std::to_string(e.on));
                zub::core::patch_toolbar_item(owner, BarItemUpdate::set_on("bold", e.on));
            }));
            bold.state = zub::core::BarToggle {};
            BarItem views = item("views", handler([this](const ToolbarEvent& e) {
                heard.push_back("views " + std::to_string(e.index));
                zub::core::patch_toolbar_item(owner, BarItemUpdate::set_selected("views", e.index));
            }));
            views.state
                = zub::core::BarSegmented { { { "List", std::nullopt }, { "Grid", std::nullopt } }, 0 };
            BarItem share = item("share", zub::core::register_menu_action([this] {
                ++shares;
                zub::core::with_tree_update_node(
                    status, zub::spec::LabelUpdate::text("shared " + std::to_string(shares)));
            }));
            registration = zub::core::register_toolbar(owner, { find, bold, views, share }, nullptr);
            zub::core::rebuild_toolbars();
            ASSERT_TRUE(run_until([&] { return widget("share") && gtk_widget_get_mapped(widget("share")); }));
        }
        void TearDown() override
        {
            zub::core::unregister_toolbar(registration);
            zub::core::forget_window_toolbars(window_root);
            ChromedWindowTest::TearDown();
        }
        static BarItem item(std::string id, uint64_t action)
        {
            BarItem i;
            i.id = id;
            i.title = id;
            i.action = action;
            return i;
        }
        GtkWidget* widget(const std::string& id) { return zub::gtk::toolbar_item_widget(window, id); }

        NodeId status {}, window_root {};
        zub::core::ToolbarOwner owner;
        uint64_t registration { 0 };
        std::vector<std::string> heard;
        int shares { 0 };
    };

    TEST_F(ToolbarAgentGtkTest, AnOutsideClientUsesTheHeaderBarsItems)
    {
        auto replies = drive_agent({
            R"({"op":"toolbar","item":"find","text":"owls","submit":true})",
            R"({"op":"toolbar","item":"bold","on":true})",
            R"({"op":"toolbar","item":"views","index":1})",
            R"({"op":"toolbar","item":"share"})",
            R"({"op":"toolbar","item":"views","index":2})",
            R"({"op":"toolbar","item":"nowhere","text":"x"})",
        });
        ASSERT_EQ(replies.size(), 6u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(replies[i]["ok"], true) << i << ": " << replies[i];
        EXPECT_EQ(replies[4]["error"], "toolbar: \"views\" has 2 segments, asked for 2");
        EXPECT_EQ(replies[4]["retryable"], false);
        EXPECT_EQ(replies[5]["error"], "toolbar: no item \"nowhere\"");
        EXPECT_EQ(replies[5]["retryable"], true);
        EXPECT_EQ(heard, (std::vector<std::string> { "text owls", "submit owls", "bold 1", "views 1" }));

        // What the header bar shows now.
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(widget("find"))), "owls");
        EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget("bold"))));
        GtkWidget* first_segment = gtk_widget_get_first_child(widget("views"));
        EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(first_segment)));
        EXPECT_TRUE(
            gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(gtk_widget_get_next_sibling(first_segment))));
        EXPECT_EQ(shares, 1);
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget_for(status))), "shared 1");
    }

    // An outline of named rows: "docs" (1) holds "notes.txt" (10); "music" (2) holds "song" (20).
    // Its event handler stands in for the tree piece: an expansion reported by key expands or
    // collapses the native row, a move is recorded.
    class TreeAgentGtkTest : public zub::gtk::test::GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            outline = append(root(), "zub.tree", zub::spec::TreeProps { false });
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
            source.is_expanded = [this](uint64_t key) { return open.count(key) != 0; };
            source.build_row = [this](uint64_t key, NodeId cell) {
                append(cell, "zub.label", zub::spec::LabelProps { names.at(key) });
                return zub::core::RowContent {};
            };
            source.find_row = [this](std::string_view text) -> std::optional<uint64_t> {
                for (const auto& [key, name] : names)
                    if (name == text)
                        return key;
                return std::nullopt;
            };
            // A row cannot move into itself.
            source.move_denied
                = [](const zub::core::TreeMoveRequest& r) { return r[1] == 1 && r[2] == r[0]; };
            source.commit_move = [this](const zub::core::TreeMoveRequest& r) { moves.push_back(r); };
            with_tree([&](NativeTree& tree) {
                tree.mount_tree(outline, std::move(source));
                tree.set_element_id(outline, "agent_files");
                auto handler = std::make_shared<Handler>();
                handler->body = [this](const zub::core::NativeEvent& event) {
                    const auto* row = event.as<zub::core::payload::RowExpanded>();
                    if (event.kind != zub::core::EventKind::TreeRowExpanded || !row)
                        return;
                    if (row->expanded)
                        open.insert(row->row);
                    else
                        open.erase(row->row);
                    zub::core::with_tree_tree_set_expanded(outline, row->row, row->expanded);
                };
                tree.add_event_handler(outline, handler);
            });
            ASSERT_TRUE(run_until([&] { return record() && record()->model; }));
        }
        std::shared_ptr<zub::gtk::OutlineRecord> record()
        {
            return zub::gtk::outline_record(widget_for(outline));
        }
        // The keys of the rows the native outline shows, in order.
        std::vector<uint64_t> shown()
        {
            std::vector<uint64_t> keys;
            GListModel* model = G_LIST_MODEL(record()->model);
            for (guint at = 0; at < g_list_model_get_n_items(model); ++at) {
                GtkTreeListRow* row = gtk_tree_list_model_get_row(record()->model, at);
                auto* item = GTK_STRING_OBJECT(gtk_tree_list_row_get_item(row));
                keys.push_back(zub::gtk::parse_row_key(gtk_string_object_get_string(item)).value_or(0));
                g_object_unref(item);
                g_object_unref(row);
            }
            return keys;
        }

        NodeId outline {};
        std::map<std::optional<uint64_t>, std::vector<uint64_t>> children { { std::nullopt, { 1, 2 } },
            { 1, { 10 } }, { 2, { 20 } } };
        std::map<uint64_t, std::string> names { { 1, "docs" }, { 10, "notes.txt" }, { 2, "music" },
            { 20, "song" } };
        std::set<uint64_t> open;
        std::vector<zub::core::TreeMoveRequest> moves;
    };

    TEST_F(TreeAgentGtkTest, AnOutsideClientExpandsAndMovesRowsByTheirText)
    {
        ASSERT_EQ(shown(), (std::vector<uint64_t> { 1, 2 }));
        auto replies = drive_agent({
            R"({"op":"expand","id":"agent_files","row":"docs","expanded":true})",
            R"({"op":"expand","id":"agent_files","row":"music","expanded":true})",
            R"({"op":"expand","id":"agent_files","row":"music","expanded":false})",
            R"({"op":"expand","id":"agent_files","row":"video","expanded":true})",
            R"({"op":"tree_move","id":"agent_files","row":"notes.txt","parent":"music","index":1})",
            R"({"op":"tree_move","id":"agent_files","row":"docs","parent":"docs"})",
        });
        ASSERT_EQ(replies.size(), 6u);
        for (size_t i : { 0u, 1u, 2u, 4u })
            EXPECT_EQ(replies[i]["ok"], true) << i << ": " << replies[i];
        EXPECT_EQ(replies[3]["error"], "expand \"agent_files\": no row \"video\"");
        EXPECT_EQ(replies[5]["error"], "tree_move \"agent_files\" \"docs\": move denied by the guard");
        EXPECT_EQ(moves, (std::vector<zub::core::TreeMoveRequest> { { 10, 1, 2, 1, 1 } }));
        // The native outline shows "docs" open and "music" closed again.
        ASSERT_TRUE(run_until([&] {
            return shown() == std::vector<uint64_t> { 1, 10, 2 };
        })) << shown().size();
        GtkTreeListRow* docs = gtk_tree_list_model_get_row(record()->model, 0);
        EXPECT_TRUE(gtk_tree_list_row_get_expanded(docs));
        g_object_unref(docs);
    }

}
}
