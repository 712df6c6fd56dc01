#include "gtk_tree_fixture.hpp"

#include "drawing/canvas_widget.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    class LeafKindsTest : public GtkTreeFixture { };

    // Props of another kind's type give the bracketed kind label, warned about once per kind.
    TEST_F(LeafKindsTest, ARecordOfTheWrongTypeGivesThePlaceholderWithOneWarning)
    {
        const char* kinds[] = { "zub.text_area", "zub.picker", "zub.image" };
        for (const char* kind : kinds) {
            zub::testing::StderrCapture capture;
            GtkWidget* first
                = widget_for(append(*zub::core::current_root(), kind, zub::spec::ToggleProps {}));
            GtkWidget* second
                = widget_for(append(*zub::core::current_root(), kind, zub::spec::ToggleProps {}));
            capture.restore();
            std::string bracketed = "\u27e8" + std::string(kind) + "\u27e9";
            for (GtkWidget* widget : { first, second }) {
                ASSERT_TRUE(GTK_IS_LABEL(widget)) << kind;
                EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(widget))), bracketed) << kind;
            }
            EXPECT_EQ(capture.count("no renderer for piece kind \"" + std::string(kind) + "\" on gtk"), 1u)
                << kind << ": " << capture.text();
        }
        zub::testing::StderrCapture capture;
        GtkWidget* canvas
            = widget_for(append(*zub::core::current_root(), "zub.canvas", zub::spec::ToggleProps {}));
        capture.restore();
        EXPECT_TRUE(is_canvas(canvas)) << "a canvas reads no props";
        EXPECT_EQ(capture.count("no renderer"), 0u);
    }

}
}
