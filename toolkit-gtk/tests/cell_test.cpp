#include "gtk_tree_fixture.hpp"

#include <zub/gtk/containers/cell.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    // A child of a known minimum size.
    GtkWidget* sized_child(int width, int height)
    {
        GtkWidget* child = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_set_size_request(child, width, height);
        return child;
    }

    int measured_height(GtkWidget* widget, int for_width)
    {
        int minimum = 0, natural = 0;
        gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, for_width, &minimum, &natural, nullptr, nullptr);
        EXPECT_EQ(minimum, natural);
        return natural;
    }

    graphene_point_t origin_in(GtkWidget* child, GtkWidget* cell)
    {
        graphene_point_t at;
        graphene_point_t zero = GRAPHENE_POINT_INIT(0, 0);
        EXPECT_TRUE(gtk_widget_compute_point(child, cell, &zero, &at));
        return at;
    }

    class CellTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            cell = new_cell(false);
            g_object_ref_sink(cell);
        }
        void TearDown() override
        {
            g_object_unref(cell);
            GtkTreeFixture::TearDown();
        }
        GtkWidget* cell { nullptr };
    };

    TEST_F(CellTest, TheWidthIsReportedOnlyWhenItChanges)
    {
        std::vector<int> widths;
        set_cell_layout(
            cell, [&](GtkWidget*, int width) { widths.push_back(width); }, nullptr);
        EXPECT_TRUE(widths.empty()) << "an unallocated cell has no width to report";
        for (int width : { 300, 300, 280 })
            gtk_widget_allocate(cell, width, 50, -1, nullptr);
        EXPECT_EQ(widths, (std::vector<int> { 300, 280 }));
        // New callbacks hear the current width at once.
        std::vector<int> again;
        set_cell_layout(
            cell, [&](GtkWidget*, int width) { again.push_back(width); }, nullptr);
        EXPECT_EQ(again, (std::vector<int> { 280 }));
    }

    TEST_F(CellTest, HeightComesFromTheCallbackOrElseFromTheFrames)
    {
        GtkWidget* top = sized_child(10, 10);
        GtkWidget* below = sized_child(10, 10);
        gtk_widget_set_parent(top, cell);
        gtk_widget_set_parent(below, cell);
        set_cell_child_frame(cell, top, { 0, 0, 100, 20 });
        set_cell_child_frame(cell, below, { 0, 24, 100, 20 });
        struct Case {
            const char* name;
            CellHeightCallback height;
            int expected;
        };
        const Case cases[] = {
            { "no callback: the lowest frame", nullptr, 44 },
            { "a callback answering 0 falls back", [](GtkWidget*, int) { return 0.0; }, 44 },
            { "a negative answer falls back", [](GtkWidget*, int) { return -5.0; }, 44 },
            { "NaN falls back", [](GtkWidget*, int) { return std::nan(""); }, 44 },
            { "an answer is rounded", [](GtkWidget*, int) { return 33.5; }, 34 },
            { "the answer follows the width", [](GtkWidget*, int width) { return width / 10.0; }, 25 },
        };
        for (const Case& c : cases) {
            set_cell_layout(cell, nullptr, c.height);
            EXPECT_EQ(measured_height(cell, 250), c.expected) << c.name;
        }
        int minimum = -1, natural = -1;
        gtk_widget_measure(cell, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
        EXPECT_EQ(natural, 0) << "the cell takes whatever width it is given";
    }

    TEST_F(CellTest, ChildrenSitAtTheirFramesAndAChildWithoutOneAtTheOriginWithItsOwnSize)
    {
        GtkWidget* placed = sized_child(10, 10);
        GtkWidget* loose = sized_child(30, 12);
        gtk_widget_set_parent(placed, cell);
        gtk_widget_set_parent(loose, cell);
        set_cell_child_frame(cell, placed, { 5, 7, 100, 20 });
        gtk_widget_allocate(cell, 200, 100, -1, nullptr);
        graphene_point_t at = origin_in(placed, cell);
        EXPECT_EQ(at.x, 5.0f);
        EXPECT_EQ(at.y, 7.0f);
        EXPECT_EQ(gtk_widget_get_width(placed), 100);
        EXPECT_EQ(gtk_widget_get_height(placed), 20);
        at = origin_in(loose, cell);
        EXPECT_EQ(at.x, 0.0f);
        EXPECT_EQ(at.y, 0.0f);
        EXPECT_EQ(gtk_widget_get_width(loose), 30);
        EXPECT_EQ(gtk_widget_get_height(loose), 12);

        // A frame smaller than the child's minimum gives the minimum.
        set_cell_child_frame(cell, loose, { 1, 1, 4, 4 });
        gtk_widget_allocate(cell, 200, 100, -1, nullptr);
        EXPECT_EQ(gtk_widget_get_width(loose), 30);

        // Removing a child that moved elsewhere only drops its frame.
        GtkWidget* other = new_cell(false);
        g_object_ref_sink(other);
        g_object_ref(loose);
        gtk_widget_unparent(loose);
        gtk_widget_set_parent(loose, other);
        remove_cell_child(cell, loose);
        EXPECT_EQ(gtk_widget_get_parent(loose), other);
        EXPECT_FALSE(cell_child_frame(cell, loose));
        g_object_ref(placed);
        remove_cell_child(cell, placed);
        EXPECT_EQ(gtk_widget_get_parent(placed), nullptr);
        g_object_unref(placed);
        g_object_unref(loose);
        g_object_unref(other);
    }

    TEST_F(CellTest, AFillingCellMeasuresNothingAndGivesEveryChildTheWholeArea)
    {
        GtkWidget* host = new_host_cell();
        g_object_ref_sink(host);
        EXPECT_EQ(gtk_widget_get_overflow(host), GTK_OVERFLOW_HIDDEN);
        GtkWidget* a = sized_child(10, 10);
        GtkWidget* b = sized_child(500, 10);
        gtk_widget_set_parent(a, host);
        gtk_widget_set_parent(b, host);
        set_cell_child_frame(host, a, { 50, 50, 1, 1 });
        EXPECT_EQ(measured_height(host, -1), 0);
        std::vector<std::pair<int, int>> areas;
        set_cell_fill_allocate(host, [&](int w, int h) { areas.emplace_back(w, h); });
        gtk_widget_allocate(host, 320, 240, -1, nullptr);
        EXPECT_EQ(areas, (std::vector<std::pair<int, int>> { { 320, 240 } }));
        EXPECT_EQ(gtk_widget_get_width(a), 320);
        EXPECT_EQ(gtk_widget_get_height(a), 240);
        EXPECT_EQ(origin_in(a, host).x, 0.0f) << "frames do not count in a filling cell";
        EXPECT_EQ(gtk_widget_get_width(b), 500) << "never below the child's minimum";
        g_object_unref(host);
    }

    TEST_F(CellTest, NodesUnderACellAreParentedAndPlacedByTheTree)
    {
        GtkWidget* host = new_cell(false);
        zub::core::NativeView view = adopt_widget(host);
        GtkToolkit toolkit;
        zub::core::NativeView child = adopt_widget(gtk_label_new("x"));
        toolkit.insert_native_child(view, child, 0);
        EXPECT_EQ(gtk_widget_get_parent(widget_of(child)), host);
        toolkit.set_native_frame(child, { 3, 4, 50, 10 }, std::nullopt);
        EXPECT_EQ(cell_child_frame(host, widget_of(child)), (zub::core::Rect { 3, 4, 50, 10 }));
        toolkit.remove_native_child(view, child);
        EXPECT_EQ(gtk_widget_get_parent(widget_of(child)), nullptr);
        EXPECT_FALSE(cell_child_frame(host, widget_of(child)));
    }

    TEST(ChildTransform, PivotsOnTheAnchor)
    {
        auto map = [](GskTransform* transform, float x, float y) {
            graphene_point_t in = GRAPHENE_POINT_INIT(x, y);
            graphene_point_t out;
            gsk_transform_transform_point(transform, &in, &out);
            return std::make_pair(std::round(out.x * 1000) / 1000, std::round(out.y * 1000) / 1000);
        };
        using Point = std::pair<float, float>;
        NodeTransform quarter;
        quarter.rotation = 90;
        GskTransform* rotated = child_transform(10, 20, quarter, 100, 40);
        // translate(60, 40) · rotate(90) · translate(−50, −20): the anchor stays put, corners turn.
        EXPECT_EQ(map(rotated, 50, 20), (Point { 60, 40 }));
        EXPECT_EQ(map(rotated, 0, 0), (Point { 80, -10 }));
        EXPECT_EQ(map(rotated, 100, 40), (Point { 40, 90 }));
        gsk_transform_unref(rotated);

        GskTransform* identity = child_transform(10, 20, NodeTransform {}, 0, 0);
        EXPECT_EQ(map(identity, 0, 0), (Point { 10, 20 })) << "a pure translation, even at size 0";
        gsk_transform_unref(identity);

        NodeTransform grown;
        grown.sx = 2;
        grown.sy = 2;
        grown.ax = 0;
        grown.ay = 0;
        grown.tx = 1;
        GskTransform* scaled = child_transform(0, 0, grown, 10, 10);
        EXPECT_EQ(map(scaled, 10, 10), (Point { 21, 20 })) << "scaled from the top-left anchor, then moved";
        gsk_transform_unref(scaled);
    }

    TEST_F(CellTest, DirectionStopsAtFixedContainersAndOverflowOpensEachAncestorOnce)
    {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        g_object_ref_sink(box);
        GtkWidget* label = gtk_label_new("a");
        GtkWidget* fixed = gtk_fixed_new();
        GtkWidget* inside = gtk_label_new("b");
        gtk_box_append(GTK_BOX(box), label);
        gtk_box_append(GTK_BOX(box), fixed);
        gtk_fixed_put(GTK_FIXED(fixed), inside, 0, 0);
        set_direction_tree(box, 2);
        EXPECT_EQ(gtk_widget_get_direction(label), GTK_TEXT_DIR_RTL);
        EXPECT_EQ(gtk_widget_get_direction(fixed), GTK_TEXT_DIR_RTL);
        EXPECT_NE(gtk_widget_get_direction(inside), GTK_TEXT_DIR_RTL) << "the core mirrors fixed content";
        set_direction_tree(box, 1);
        EXPECT_EQ(gtk_widget_get_direction(label), GTK_TEXT_DIR_LTR);

        // outer (registered) > middle (registered) > two drawing children; above outer: unregistered.
        GtkWidget* outer = gtk_fixed_new();
        g_object_ref_sink(outer);
        GtkWidget* middle = gtk_fixed_new();
        GtkWidget* first = gtk_label_new("1");
        GtkWidget* second = gtk_label_new("2");
        gtk_fixed_put(GTK_FIXED(outer), middle, 0, 0);
        gtk_fixed_put(GTK_FIXED(middle), first, 0, 0);
        gtk_fixed_put(GTK_FIXED(middle), second, 0, 0);
        for (GtkWidget* container : { outer, middle }) {
            register_overflow(container, false);
            gtk_widget_set_overflow(container, GTK_OVERFLOW_HIDDEN);
        }
        register_overflow(first, true);
        register_overflow(second, true);
        int changes = 0;
        for (GtkWidget* container : { outer, middle })
            g_signal_connect(container, "notify::overflow", G_CALLBACK(count_notify), &changes);
        open_overflow_ancestors(first);
        EXPECT_EQ(gtk_widget_get_overflow(middle), GTK_OVERFLOW_VISIBLE);
        EXPECT_EQ(gtk_widget_get_overflow(outer), GTK_OVERFLOW_VISIBLE);
        EXPECT_EQ(changes, 2);
        open_overflow_ancestors(second);
        EXPECT_EQ(changes, 2) << "already opened ancestors are left alone";
        open_overflow_ancestors(label); // not registered as drawing outside: nothing
        EXPECT_EQ(changes, 2);
        g_object_unref(outer);
        g_object_unref(box);
    }

}
}
