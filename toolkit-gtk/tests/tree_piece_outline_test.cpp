#include "gtk_tree_fixture.hpp"

#include <algorithm>
#include <set>
#include <unordered_set>

#include <zub/core/menus/menu.hpp>
#include <zub/gtk/lists/outline_view.hpp>
#include <zub/pieces/element_id_binding.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/menu_items.hpp>
#include <zub/pieces/tree_piece.hpp>
#include <zub/pieces/tree_row_tap.hpp>
#include <zub/reactive/drain.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    struct Node {
        int32_t id;
        std::optional<int32_t> parent;
    };
    using Outline = zub::pieces::TreePiece<Node, int32_t>;
    using IdSet = std::unordered_set<int32_t>;

    // Ten roots of ten folders of ten leaves: 1,110 rows. Root r is id r, its folder f is
    // 100 r + f, and that folder's leaf l is 100 times that plus l.
    std::vector<Node> sample()
    {
        std::vector<Node> rows;
        for (int32_t r = 1; r <= 10; ++r) {
            rows.push_back({ r, std::nullopt });
            for (int32_t f = 0; f < 10; ++f) {
                int32_t folder = 100 * r + f;
                rows.push_back({ folder, r });
                for (int32_t l = 0; l < 10; ++l)
                    rows.push_back({ 100 * folder + l, folder });
            }
        }
        return rows;
    }

    class TreePieceOutlineTest : public GtkTreeFixture {
    protected:
        std::optional<zub::reactive::Signal<IdSet>> open;
        std::optional<zub::reactive::Signal<std::vector<int32_t>>> chosen;
        std::vector<std::pair<int32_t, bool>> told;
        std::vector<std::vector<int32_t>> selections;
        NodeId outline;

        void make(IdSet initially)
        {
            open = zub::reactive::Signal<IdSet>::create(std::move(initially));
            chosen = zub::reactive::Signal<std::vector<int32_t>>::create(std::vector<int32_t> { 3, 1003 });
            Outline piece([] { return sample(); }, [](const Node& n) { return n.id; },
                [](const Node& n) { return n.parent; },
                [](Outline::RowSignals signals) {
                    return zub::pieces::boxed(zub::pieces::Label(zub::pieces::TextSource::dynamic(
                        [id = signals.second] { return std::to_string(id.get()); })));
                });
            outline = zub::pieces::build_piece(
                zub::pieces::boxed(
                    std::move(piece)
                        .multi_select()
                        .expanded(zub::pieces::Binding<IdSet>::from_signal(*open))
                        .on_expand([this](const int32_t& id, bool now) { told.emplace_back(id, now); })
                        .selected([this] { return chosen->get(); })
                        .on_select([this](const std::vector<int32_t>& ids) { selections.push_back(ids); })),
                root());
            gtk_widget_set_size_request(widget_for(outline), 300, 400);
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
        // What the application's expansion should show, in row keys.
        static std::vector<uint64_t> expected(const IdSet& open)
        {
            std::vector<uint64_t> out;
            for (int32_t r = 1; r <= 10; ++r) {
                out.push_back(zub::pieces::row_key(r));
                if (!open.count(r))
                    continue;
                for (int32_t f = 0; f < 10; ++f) {
                    int32_t folder = 100 * r + f;
                    out.push_back(zub::pieces::row_key(folder));
                    if (open.count(folder))
                        for (int32_t l = 0; l < 10; ++l)
                            out.push_back(zub::pieces::row_key(100 * folder + l));
                }
            }
            return out;
        }
        std::vector<uint64_t> selected_keys()
        {
            std::vector<uint64_t> keys;
            std::vector<uint64_t> shown = shown_keys();
            for (guint position = 0; position < shown.size(); ++position)
                if (gtk_selection_model_is_selected(record()->selection, position))
                    keys.push_back(shown[position]);
            return keys;
        }
    };

    TEST_F(TreePieceOutlineTest, AThousandNodeTreeOpensAndSelectsFromTheApplicationsSetsWithoutEchoes)
    {
        // Every root and every third folder, folders named before their roots.
        IdSet wanted;
        for (int32_t r = 10; r >= 1; --r) {
            for (int32_t f = 0; f < 10; f += 3)
                wanted.insert(100 * r + f);
            wanted.insert(r);
        }
        make(wanted);
        ASSERT_TRUE(run_until([&] { return shown_keys() == expected(wanted); }))
            << shown_keys().size() << " rows shown of " << expected(wanted).size();
        EXPECT_GT(shown_keys().size(), 400u);
        std::vector<uint64_t> selected { zub::pieces::row_key(3), zub::pieces::row_key(1003) };
        ASSERT_TRUE(run_until([&] { return selected_keys() == selected; }));

        // The application closes a root and opens a leaf's folder elsewhere: only that changes.
        wanted.erase(3);
        wanted.insert(701);
        open->set(wanted);
        chosen->set({ 70100, 2 });
        zub::reactive::drain_effects();
        ASSERT_TRUE(run_until([&] { return shown_keys() == expected(wanted); }));
        selected = { zub::pieces::row_key(2), zub::pieces::row_key(70100) };
        ASSERT_TRUE(run_until([&] { return selected_keys() == selected; }));
        run_pending();
        EXPECT_TRUE(told.empty()) << "the piece's own expansion is not reported back";
        EXPECT_TRUE(selections.empty()) << "nor its own selection";
        EXPECT_EQ(open->get_untracked(), wanted);

        // The user opens a folder: the application hears of it once and its set holds it.
        std::vector<uint64_t> shown = shown_keys();
        auto at = std::find(shown.begin(), shown.end(), zub::pieces::row_key(202));
        ASSERT_NE(at, shown.end());
        GtkTreeListRow* row = gtk_tree_list_model_get_row(record()->model, guint(at - shown.begin()));
        gtk_tree_list_row_set_expanded(row, TRUE);
        g_object_unref(row);
        ASSERT_TRUE(run_until([&] { return !told.empty(); }));
        run_pending();
        EXPECT_EQ(told, (std::vector<std::pair<int32_t, bool>> { { 202, true } }));
        EXPECT_TRUE(open->get_untracked().count(202));
        wanted.insert(202);
        EXPECT_EQ(shown_keys(), expected(wanted));
    }

    GtkWidget* named(GtkWidget* under, const std::string& name)
    {
        for (GtkWidget* widget : widgets_of_type(under, GTK_TYPE_WIDGET))
            if (name == gtk_widget_get_name(widget))
                return widget;
        return nullptr;
    }
    std::vector<GtkWidget*> menus_on(GtkWidget* widget)
    {
        std::vector<GtkWidget*> found;
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            if (GTK_IS_POPOVER_MENU(child))
                found.push_back(child);
        return found;
    }
    std::string first_label(GtkWidget* popover)
    {
        GMenuModel* model = gtk_popover_menu_get_menu_model(GTK_POPOVER_MENU(popover));
        if (!model || g_menu_model_get_n_items(model) == 0)
            return "";
        GMenuModel* section = g_menu_model_get_item_link(model, 0, G_MENU_LINK_SECTION);
        GMenuModel* items = section ? section : model;
        gchar* label = nullptr;
        std::string out;
        if (g_menu_model_get_item_attribute(items, 0, "label", "s", &label))
            out = label;
        g_free(label);
        if (section)
            g_object_unref(section);
        return out;
    }

    TEST_F(TreePieceOutlineTest, RowsCarryTheirElementIdsAndASecondaryClickOpensThatRowsMenu)
    {
        std::vector<int32_t> opened;
        std::vector<int32_t> ran;
        std::vector<uint64_t> actions;
        Outline piece(
            [] {
                return std::vector<Node> { { 1, std::nullopt }, { 2, std::nullopt }, { 3, std::nullopt },
                    { 30, 3 } };
            },
            [](const Node& n) { return n.id; }, [](const Node& n) { return n.parent; },
            [](Outline::RowSignals signals) {
                return zub::pieces::boxed(zub::pieces::Label(zub::pieces::TextSource::dynamic(
                    [id = signals.second] { return "row " + std::to_string(id.get()); })));
            });
        outline = zub::pieces::build_piece(
            zub::pieces::boxed(
                std::move(piece)
                    .row_element_id(
                        [](const int32_t& id) { return zub::pieces::keyed_element_id("node", id); })
                    .context_menu([&](const int32_t& id) {
                        opened.push_back(id);
                        std::vector<zub::pieces::MenuItem> items;
                        if (id != 2)
                            items.push_back(
                                zub::pieces::MenuItem("Open " + std::to_string(id)).with_action([&ran, id] {
                                    ran.push_back(id);
                                }));
                        return items;
                    })),
            root());
        gtk_widget_set_size_request(widget_for(outline), 300, 280);
        ASSERT_TRUE(run_until([&] { return record() && record()->model != nullptr; }));
        GtkWidget* view = GTK_WIDGET(record()->view);
        ASSERT_TRUE(run_until([&] { return named(view, "node:3") && named(view, "node:1"); }))
            << "every row shown carries its element id as its widget's name";
        EXPECT_FALSE(named(view, "node:30")) << "a collapsed row's child is not built";

        GtkEventController* click = nullptr;
        for (GtkEventController* controller : controllers_on(view, GTK_TYPE_GESTURE_CLICK))
            if (gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(controller)) == guint(GDK_BUTTON_SECONDARY))
                click = controller;
        ASSERT_TRUE(click);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_height(named(view, "node:3")) > 0; }));
        auto point_on = [&](const char* name) {
            double x = 0.0, y = 0.0;
            EXPECT_TRUE(gtk_widget_translate_coordinates(named(view, name), view, 3.0, 3.0, &x, &y));
            return std::pair<double, double>(x, y);
        };

        auto [x, y] = point_on("node:3");
        g_signal_emit_by_name(click, "pressed", 1, x, y);
        EXPECT_EQ(opened, std::vector<int32_t> { 3 }) << "the menu of the row under the pointer";
        std::vector<GtkWidget*> menus = menus_on(view);
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(first_label(menus[0]), "Open 3");
        GdkRectangle rect {};
        ASSERT_TRUE(gtk_popover_get_pointing_to(GTK_POPOVER(menus[0]), &rect));
        EXPECT_EQ(rect.x, int(x));
        EXPECT_EQ(rect.y, int(y));

        // Its entry runs the application's action through the view's menu actions.
        GMenuModel* model = gtk_popover_menu_get_menu_model(GTK_POPOVER_MENU(menus[0]));
        GMenuModel* section = g_menu_model_get_item_link(model, 0, G_MENU_LINK_SECTION);
        gchar* action = nullptr;
        ASSERT_TRUE(g_menu_model_get_item_attribute(section ? section : model, 0, "action", "s", &action));
        GtkWidget* popover = GTK_WIDGET(g_object_ref(menus[0]));
        gtk_widget_activate_action(view, action, nullptr);
        g_free(action);
        if (section)
            g_object_unref(section);
        run_pending();
        EXPECT_EQ(ran, std::vector<int32_t> { 3 });
        gtk_popover_popdown(GTK_POPOVER(popover));
        run_pending();
        g_object_unref(popover);

        auto [x2, y2] = point_on("node:2");
        g_signal_emit_by_name(click, "pressed", 1, x2, y2);
        EXPECT_EQ(opened, (std::vector<int32_t> { 3, 2 }));
        EXPECT_TRUE(menus_on(view).empty()) << "a row without entries opens no menu";

        g_signal_emit_by_name(click, "pressed", 1, 10.0, double(gtk_widget_get_height(view) - 3));
        EXPECT_EQ(opened.size(), 2u) << "empty space below the rows asks for no menu";
        EXPECT_TRUE(menus_on(view).empty());
    }

    TEST_F(TreePieceOutlineTest, ATapOnARowsLabelTogglesTheApplicationsSelectionShownByTheOutline)
    {
        chosen = zub::reactive::Signal<std::vector<int32_t>>::create(std::vector<int32_t> {});
        auto is_selected = [this](const int32_t& id) {
            std::vector<int32_t> now = chosen->get();
            return std::find(now.begin(), now.end(), id) != now.end();
        };
        auto set_selected = [this](const int32_t& id, bool on) {
            std::vector<int32_t> now = chosen->get_untracked();
            std::erase(now, id);
            if (on)
                now.push_back(id);
            chosen->set(now);
        };
        Outline piece([] { return sample(); }, [](const Node& n) { return n.id; },
            [](const Node& n) { return n.parent; },
            [=](Outline::RowSignals signals) {
                return zub::pieces::boxed(zub::pieces::Decorated(
                    zub::pieces::Label(zub::pieces::TextSource::dynamic(
                        [id = signals.second] { return "row " + std::to_string(id.get()); })))
                                              .on_tap(zub::pieces::selection_toggle_tap<int32_t>(
                                                  signals.second, [](const int32_t& id) { return id != 2; },
                                                  is_selected, set_selected)));
            });
        outline = zub::pieces::build_piece(
            zub::pieces::boxed(std::move(piece).multi_select().selected([this] { return chosen->get(); })),
            root());
        gtk_widget_set_size_request(widget_for(outline), 300, 400);
        ASSERT_TRUE(run_until([&] { return record() && record()->model != nullptr; }));
        auto label_of = [&](const std::string& text) -> GtkWidget* {
            for (GtkWidget* label : widgets_of_type(widget_for(outline), GTK_TYPE_LABEL))
                if (text == gtk_label_get_text(GTK_LABEL(label)))
                    return label;
            return nullptr;
        };
        auto tap = [&](const std::string& text) {
            GtkWidget* label = nullptr;
            EXPECT_TRUE(run_until([&] { return (label = label_of(text)) != nullptr; })) << text;
            GtkEventController* click = label ? last_controller_on(label, GTK_TYPE_GESTURE_CLICK) : nullptr;
            ASSERT_TRUE(click) << text;
            g_signal_emit_by_name(click, "pressed", 1, 3.0, 3.0);
            g_signal_emit_by_name(click, "released", 1, 3.0, 3.0);
        };

        tap("row 3");
        std::vector<uint64_t> wanted { zub::pieces::row_key(3) };
        ASSERT_TRUE(run_until([&] { return selected_keys() == wanted; }));
        tap("row 5");
        wanted.push_back(zub::pieces::row_key(5));
        ASSERT_TRUE(run_until([&] { return selected_keys() == wanted; }));
        tap("row 3");
        wanted.erase(wanted.begin());
        ASSERT_TRUE(run_until([&] { return selected_keys() == wanted; })) << "a second tap deselects";
        tap("row 2");
        run_pending();
        EXPECT_EQ(chosen->get_untracked(), std::vector<int32_t> { 5 }) << "row 2 cannot be selected";
        EXPECT_EQ(selected_keys(), wanted);
    }

    // The expander around the cell whose label shows `text`, once it is laid out.
    GtkWidget* expander_showing(GtkWidget* view, const std::string& text)
    {
        for (GtkWidget* widget : widgets_of_type(view, GTK_TYPE_LABEL)) {
            if (text != gtk_label_get_text(GTK_LABEL(widget)) || gtk_widget_get_height(widget) <= 0)
                continue;
            for (GtkWidget* up = widget; up && up != view; up = gtk_widget_get_parent(up))
                if (GTK_IS_TREE_EXPANDER(up))
                    return up;
        }
        return nullptr;
    }

    TEST_F(TreePieceOutlineTest, ARowsExpanderShowsItsDepthAndTogglesOnlyARowWithChildren)
    {
        make(IdSet { 1, 100 });
        GtkWidget* view = GTK_WIDGET(record()->view);
        ASSERT_TRUE(
            run_until([&] { return expander_showing(view, "10000") && expander_showing(view, "100"); }));
        auto depth_of = [&](const char* text) {
            GtkTreeListRow* row
                = gtk_tree_expander_get_list_row(GTK_TREE_EXPANDER(expander_showing(view, text)));
            return row ? int(gtk_tree_list_row_get_depth(row)) : -1;
        };
        EXPECT_EQ(depth_of("1"), 0);
        EXPECT_EQ(depth_of("100"), 1);
        EXPECT_EQ(depth_of("10000"), 2) << "each cell shows its own row's depth";

        // A leaf's expander does nothing; a folder's closes and then opens it again.
        gtk_widget_activate_action(expander_showing(view, "10000"), "listitem.toggle-expand", nullptr);
        run_pending();
        EXPECT_TRUE(told.empty()) << "a row without children neither opens nor is reported";
        gtk_widget_activate_action(expander_showing(view, "100"), "listitem.toggle-expand", nullptr);
        ASSERT_TRUE(run_until([&] { return told.size() == 1 && !expander_showing(view, "10000"); }))
            << "the folder's leaves are gone";
        gtk_widget_activate_action(expander_showing(view, "100"), "listitem.toggle-expand", nullptr);
        ASSERT_TRUE(run_until([&] { return told.size() == 2 && expander_showing(view, "10000"); }));
        run_pending();
        EXPECT_EQ(told, (std::vector<std::pair<int32_t, bool>> { { 100, false }, { 100, true } }));
        EXPECT_EQ(open->get_untracked(), (IdSet { 1, 100 }));
        EXPECT_EQ(depth_of("10000"), 2);
    }

}
}
