#include <algorithm>

#include "atspi_reader.hpp"
#include "gtk_tree_fixture.hpp"

#include <zub/pieces/decorators.hpp>
#include <zub/pieces/piece.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    // Lists "role<TAB>name" of every node of the accessible tree of the application whose process id
    // is argv[1], as an assistive technology reads it over AT-SPI. Exits 3 when the application
    // never shows up.
    constexpr const char* READER = R"(
import sys, time
import pyatspi
pid = int(sys.argv[1])
def walk(node, out, depth):
    if node is None or depth > 64:
        return
    try:
        out.append(node.getRoleName() + "\t" + (node.name or ""))
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        walk(node.getChildAtIndex(i), out, depth + 1)
deadline = time.time() + 20
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        out = []
        walk(app, out, 0)
        if any(line.startswith("push button") for line in out):
            print("\n".join(out))
            sys.exit(0)
    time.sleep(0.1)
sys.exit(3)
)";

    std::vector<std::string> read_accessible_tree() { return output_lines(run_atspi_reader(READER)); }

    class AccessibilityTest : public GtkTreeFixture { };

    TEST_F(AccessibilityTest, AnAssistiveTechnologyReadsTheButtonNamesTheDecoratorAndTheTitleGave)
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus to reach the accessibility bus through";
        NodeId root = *zub::core::current_root();
        column = append(root, "zub.container", zub::spec::ContainerProps {},
            std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 8.0 }));
        append(column, "zub.button", zub::spec::ButtonProps { "Plain" });
        NodeId decorated = zub::pieces::Decorated(zub::pieces::make_piece([this](NodeId parent) {
            return append(parent, "zub.button", zub::spec::ButtonProps { "+" });
        }))
                               .accessibility_label(zub::pieces::TextSource("Add one"))
                               .build(column);
        // An icon-only button is still named by its title.
        zub::spec::ButtonProps icon_only { "Remove" };
        icon_only.icon = uint8_t(1);
        icon_only.icon_only = true;
        NodeId icon_button = append(column, "zub.button", icon_only);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();
        ASSERT_TRUE(GTK_IS_BUTTON(widget_for(decorated)));
        ASSERT_TRUE(GTK_IS_IMAGE(gtk_button_get_child(GTK_BUTTON(widget_for(icon_button)))));

        std::vector<std::string> nodes = read_accessible_tree();
        std::vector<std::string> buttons;
        for (const std::string& line : nodes)
            if (line.rfind("push button\t", 0) == 0)
                buttons.push_back(line.substr(line.find('\t') + 1));
        EXPECT_EQ(buttons, (std::vector<std::string> { "Plain", "Add one", "Remove" }));
    }

    TEST_F(AccessibilityTest, TheRoleIsSetOnlyBeforeTheWidgetJoinsAWindowAndTheElementIdNamesIt)
    {
        GtkToolkit toolkit;
        zub::core::AccessibilityProps heading;
        heading.identifier = "title:1";
        heading.role = 5;
        heading.role_level = 0;

        zub::core::NativeView loose = adopt_widget(gtk_label_new("Title"));
        toolkit.apply_accessibility(loose, heading);
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget_of(loose))),
            GTK_ACCESSIBLE_ROLE_HEADING);
        EXPECT_STREQ(gtk_widget_get_name(widget_of(loose)), "title:1");

        NodeId root = *zub::core::current_root();
        NodeId shown = append(root, "zub.label", zub::spec::LabelProps { "Shown" });
        run_pending();
        GtkWidget* label = widget_for(shown);
        ASSERT_NE(gtk_widget_get_root(label), nullptr);
        GtkAccessibleRole before = gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(label));
        EXPECT_EQ(before, GTK_ACCESSIBLE_ROLE_LABEL);
        zub::core::with_tree([&](zub::core::NativeTree& tree) {
            zub::core::AccessibilityProps update;
            update.role = 5;
            tree.set_accessibility(shown, update);
        });
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(label)), before);
    }

    // Lists "role<TAB>name<TAB>description<TAB>level" ("-" without one) of every heading and every labelled
    // node of the application whose process id is argv[1], once a heading shows up.
    constexpr const char* HEADING_READER = R"(
import sys, time
import pyatspi
pid = int(sys.argv[1])
def walk(node, out, depth):
    if node is None or depth > 64:
        return
    try:
        attrs = dict(a.split(":", 1) for a in node.getAttributes() if ":" in a)
        role = node.getRoleName()
        if role == "heading" or node.name:
            out.append("\t".join([role, node.name or "", node.description or "", attrs.get("level", "-")]))
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        walk(node.getChildAtIndex(i), out, depth + 1)
deadline = time.time() + 20
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        out = []
        walk(app, out, 0)
        if any(line.startswith("heading") for line in out):
            print("\n".join(out))
            sys.exit(0)
    time.sleep(0.1)
sys.exit(3)
)";

    TEST_F(AccessibilityTest, TheDecoratorsLabelHintRoleAndHeadingLevelReachAssistiveTechnology)
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus to reach the accessibility bus through";
        NodeId root = *zub::core::current_root();
        column = append(root, "zub.container", zub::spec::ContainerProps {},
            std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 8.0 }));
        // Built before it joins the window, as a page is, so that the roles can still change.
        NodeId page = zub::core::with_tree_create_container({});
        NodeId heading = zub::pieces::Decorated(zub::pieces::make_piece([this](NodeId parent) {
            return append(parent, "zub.label", zub::spec::LabelProps { "Planets" });
        }))
                             .accessibility_heading(2)
                             .build(page);
        zub::pieces::Decorated(zub::pieces::make_piece([this](NodeId parent) {
            return append(parent, "zub.label", zub::spec::LabelProps { "8" });
        }))
            .accessibility_label(zub::pieces::TextSource("Planet count"))
            .accessibility_hint(zub::pieces::TextSource("Counted since 2006"))
            .accessibility_role(zub::spec::AccessibilityRole::Meter)
            .build(page);
        zub::core::with_tree_call(&zub::core::NativeTree::append_child, column, page);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();

        std::vector<std::string> nodes = output_lines(run_atspi_reader(HEADING_READER));
        auto has = [&](const std::string& line) {
            return std::find(nodes.begin(), nodes.end(), line) != nodes.end();
        };
        EXPECT_TRUE(has("heading\tPlanets\t\t-") || has("heading\tPlanets\t\t2"))
            << ::testing::PrintToString(nodes);
        // GTK 4.8 does not put the level on the bus; its own accessible record has it.
        char* level = gtk_test_accessible_check_property(
            GTK_ACCESSIBLE(widget_for(heading)), GTK_ACCESSIBLE_PROPERTY_LEVEL, 2);
        EXPECT_EQ(level, nullptr) << level;
        g_free(level);
        EXPECT_TRUE(has("level bar\tPlanet count\tCounted since 2006\t-")
            || has("meter\tPlanet count\tCounted since 2006\t-"))
            << ::testing::PrintToString(nodes);
    }

    TEST(AccessibleRoles, TheCoreRoleCodesMapOntoGtkRoles)
    {
        struct Case {
            uint8_t code;
            std::optional<GtkAccessibleRole> role;
        };
        const Case cases[] = {
            { 0, std::nullopt },
            { 1, GTK_ACCESSIBLE_ROLE_BUTTON },
            { 2, GTK_ACCESSIBLE_ROLE_SWITCH },
            { 5, GTK_ACCESSIBLE_ROLE_HEADING },
            { 6, GTK_ACCESSIBLE_ROLE_IMG },
            { 12, GTK_ACCESSIBLE_ROLE_TAB_LIST },
            { 13, std::nullopt },
            { 255, std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(accessible_role(c.code), c.role) << "code " << int(c.code);
    }

}
}
