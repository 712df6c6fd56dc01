#include <algorithm>

#include "atspi_reader.hpp"
#include "gtk_tree_fixture.hpp"

#include <zub/core/layout/node_layouts.hpp>
#include <zub/pieces/form.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/scroll.hpp>
#include <zub/spec/node_props.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    // Prints "role<TAB>name" of every text box and button of the application whose process id is
    // argv[1] once the form's controls have their names, as an assistive technology reads them
    // over AT-SPI; exits 3 when they never do.
    constexpr const char* CONTROL_NAMES = R"(
import sys, time
import pyatspi
pid = int(sys.argv[1])
def controls(node, out, depth):
    if node is None or depth > 64:
        return
    try:
        role = node.getRoleName()
        if role in ("text", "push button") and node.name:
            out.append(role + "\t" + node.name)
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        controls(node.getChildAtIndex(i), out, depth + 1)
deadline = time.time() + 20
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        out = []
        controls(app, out, 0)
        if len(out) >= 3:
            print("\n".join(out))
            sys.exit(0)
    time.sleep(0.1)
sys.exit(3)
)";

    class FormPieceTest : public GtkTreeFixture {
    protected:
        // A text field as a form row's control.
        zub::pieces::BoxedPiece field(NodeId* built)
        {
            return zub::pieces::make_piece([this, built](NodeId parent) {
                *built = append(parent, "zub.text_field", zub::spec::TextFieldProps { "" },
                    std::make_shared<zub::core::NativeSizeLayout>());
                return *built;
            });
        }
        graphene_rect_t bounds(NodeId node)
        {
            graphene_rect_t rect;
            EXPECT_TRUE(gtk_widget_compute_bounds(widget_for(node), content, &rect));
            return rect;
        }
        NodeId label_of(NodeId row)
        {
            return zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { return tree.node(row)->children[0]; });
        }
        // Lays the tree out at the width and waits until GTK has allocated what `ready` looks at.
        template <class Ready> void lay_out(double width, Ready ready)
        {
            zub::core::with_tree([&](zub::core::NativeTree& tree) {
                tree.set_viewport_size(width, 300);
                tree.flush_layout();
            });
            ASSERT_TRUE(run_until(ready));
            run_pending();
        }
        bool allocated(NodeId node) { return gtk_widget_get_width(widget_for(node)) > 0; }

        NodeId name_field {}, postcode_field {};
        NodeId name_row {}, postcode_row {}, search_row {};
    };

    TEST_F(FormPieceTest, RowsAlignOnTheWidestLabel)
    {
        NodeId form_node = zub::pieces::build_piece(
            zub::pieces::boxed(zub::pieces::form(zub::pieces::form_row("Name", field(&name_field)),
                zub::pieces::form_row("Postal code", field(&postcode_field)))),
            root());
        zub::core::with_tree([&](zub::core::NativeTree& tree) {
            name_row = tree.node(form_node)->children[0];
            postcode_row = tree.node(form_node)->children[1];
        });
        lay_out(400, [&] { return allocated(name_field) && allocated(postcode_field); });
        double name_label = bounds(label_of(name_row)).size.width;
        double postcode_label = bounds(label_of(postcode_row)).size.width;
        ASSERT_GT(postcode_label, name_label) << "the longer text measures wider";
        double column = std::max(name_label, postcode_label);
        graphene_rect_t name = bounds(name_field);
        graphene_rect_t postcode = bounds(postcode_field);
        EXPECT_NEAR(name.origin.x, column + zub::pieces::FORM_LABEL_GAP, 1.0);
        EXPECT_NEAR(postcode.origin.x, column + zub::pieces::FORM_LABEL_GAP, 1.0);
        // The shorter label ends where the longer one does.
        graphene_rect_t short_label = bounds(label_of(name_row));
        EXPECT_NEAR(short_label.origin.x + short_label.size.width, column, 1.0);
    }

    TEST_F(FormPieceTest, AControlTooWideForTheRoomGoesUnderItsLabel)
    {
        NodeId form_node = zub::pieces::build_piece(
            zub::pieces::boxed(zub::pieces::form(zub::pieces::form_row("Name", field(&name_field)),
                zub::pieces::form_row("Address", zub::pieces::button("Look the address up")))),
            root());
        NodeId button_node {};
        zub::core::with_tree([&](zub::core::NativeTree& tree) {
            name_row = tree.node(form_node)->children[0];
            postcode_row = tree.node(form_node)->children[1];
            button_node = tree.node(postcode_row)->children[1];
        });
        lay_out(400, [&] { return allocated(button_node); });
        graphene_rect_t label_rect = bounds(label_of(postcode_row));
        graphene_rect_t wide = bounds(button_node);
        EXPECT_NEAR(
            wide.origin.x, label_rect.origin.x + label_rect.size.width + zub::pieces::FORM_LABEL_GAP, 1.0)
            << "beside its label while there is room";

        // Room for the label and 10 more: the button cannot shrink that far and goes under it.
        double narrow = label_rect.origin.x + label_rect.size.width + zub::pieces::FORM_LABEL_GAP + 10;
        lay_out(narrow,
            [&] { return bounds(button_node).origin.y > bounds(label_of(postcode_row)).origin.y + 1; });
        label_rect = bounds(label_of(postcode_row));
        graphene_rect_t stacked = bounds(button_node);
        EXPECT_NEAR(stacked.origin.x, label_rect.origin.x, 1.0);
        EXPECT_NEAR(stacked.origin.y,
            label_rect.origin.y + label_rect.size.height + zub::pieces::FORM_STACK_GAP, 1.0);
    }

    TEST_F(FormPieceTest, TwoHundredRowsInAScrollViewShareOneCaptionColumn)
    {
        constexpr size_t ROWS = 200;
        constexpr size_t LONGEST = 137; // far below the first screenful
        std::vector<NodeId> fields(ROWS);
        std::vector<zub::pieces::BoxedPiece> rows;
        for (size_t i = 0; i < ROWS; ++i) {
            std::string caption = i == LONGEST ? "Telephone number for the evenings"
                : i % 3 == 0                   ? "Name " + std::to_string(i)
                                               : "Postal code " + std::to_string(i);
            rows.push_back(zub::pieces::boxed(zub::pieces::form_row(caption, field(&fields[i]))));
        }
        auto scope = zub::reactive::Scope::new_root();
        auto offset = zub::reactive::Signal<zub::pieces::ScrollOffset>::create_in({}, scope);
        NodeId scroll_node = zub::reactive::with_scope(scope, [&] {
            return zub::pieces::build_piece(
                zub::pieces::boxed(
                    zub::pieces::scroll(zub::pieces::Form(std::move(rows)))
                        .offset(zub::pieces::Binding<zub::pieces::ScrollOffset>::from_signal(offset))),
                root());
        });
        lay_out(400, [&] { return allocated(fields.front()) && allocated(fields.back()); });

        std::vector<NodeId> row_nodes(ROWS);
        zub::core::with_tree([&](zub::core::NativeTree& tree) {
            NodeId form_node = tree.node(scroll_node)->children[0];
            ASSERT_EQ(tree.node(form_node)->children.size(), ROWS);
            row_nodes = tree.node(form_node)->children;
        });
        double column = 0.0;
        for (NodeId row : row_nodes)
            column = std::max(column, double(bounds(label_of(row)).size.width));
        EXPECT_NEAR(column, bounds(label_of(row_nodes[LONGEST])).size.width, 0.01) << "the longest caption";
        ASSERT_GT(column, bounds(label_of(row_nodes[0])).size.width + 20);
        // The column starts where the longest caption does; the shorter ones end where it ends.
        double first_x = bounds(label_of(row_nodes[LONGEST])).origin.x;
        double pitch = bounds(fields[1]).origin.y - bounds(fields[0]).origin.y;
        EXPECT_NEAR(pitch, bounds(fields[0]).size.height + zub::pieces::FORM_SPACING, 1.0);
        for (size_t i = 0; i < ROWS; ++i) {
            graphene_rect_t caption = bounds(label_of(row_nodes[i]));
            graphene_rect_t control = bounds(fields[i]);
            EXPECT_NEAR(caption.origin.x + caption.size.width, first_x + column, 1.0) << "caption " << i;
            EXPECT_NEAR(control.origin.x, first_x + column + zub::pieces::FORM_LABEL_GAP, 1.0)
                << "field " << i;
            if (i > 0) {
                EXPECT_NEAR(control.origin.y - bounds(fields[i - 1]).origin.y, pitch, 1.0) << "row " << i;
            }
        }

        // Scrolled to the end, the view reports its offset and shows the last row inside it.
        GtkWidget* view = widget_for(scroll_node);
        GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view));
        double end = gtk_adjustment_get_upper(vertical) - gtk_adjustment_get_page_size(vertical);
        ASSERT_GT(end, 199 * pitch - 300);
        gtk_adjustment_set_value(vertical, end);
        EXPECT_TRUE(run_until([&] { return offset.get_untracked().y == end; })) << offset.get_untracked().y;
        graphene_rect_t last;
        ASSERT_TRUE(gtk_widget_compute_bounds(widget_for(fields.back()), view, &last));
        EXPECT_GE(last.origin.y, 0.0);
        EXPECT_LE(last.origin.y + last.size.height, double(gtk_widget_get_height(view)) + 1.0);
        zub::reactive::Scope::dispose(scope);
    }

    TEST_F(FormPieceTest, AnAssistiveTechnologyNamesEachControlByItsFormLabel)
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus to reach the accessibility bus through";
        zub::pieces::build_piece(
            zub::pieces::boxed(zub::pieces::form(zub::pieces::form_row("Full name", field(&name_field)),
                zub::pieces::form_row("Postal code", field(&postcode_field)),
                zub::pieces::form_row("Search the web", zub::pieces::button("Go")))),
            root());
        lay_out(400, [&] { return allocated(name_field); });
        std::vector<std::string> named = output_lines(run_atspi_reader(CONTROL_NAMES));
        EXPECT_EQ(named,
            (std::vector<std::string> {
                "text\tFull name", "text\tPostal code", "push button\tSearch the web" }));
    }

}
}
