#include "gtk_tree_fixture.hpp"

#include <gdk/gdkkeysyms.h>

#include <zub/gtk/input/focus.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::spec::KeyboardKey;
    using Tag = zub::spec::KeyboardKey::Tag;

    TEST(Keys, GdkKeyValuesBecomeNamedKeysOrCharacters)
    {
        struct Case {
            const char* name;
            guint keyval;
            std::optional<KeyboardKey> key;
        };
        const Case cases[] = {
            { "Tab", GDK_KEY_Tab, KeyboardKey::of(Tag::Tab) },
            { "backwards Tab", GDK_KEY_ISO_Left_Tab, KeyboardKey::of(Tag::Tab) },
            { "keypad Enter", GDK_KEY_KP_Enter, KeyboardKey::of(Tag::Enter) },
            { "keypad Left", GDK_KEY_KP_Left, KeyboardKey::of(Tag::ArrowLeft) },
            { "keypad Page Down", GDK_KEY_KP_Page_Down, KeyboardKey::of(Tag::PageDown) },
            { "keypad Delete", GDK_KEY_KP_Delete, KeyboardKey::of(Tag::Delete) },
            { "Backspace", GDK_KEY_BackSpace, KeyboardKey::of(Tag::Backspace) },
            { "F1", GDK_KEY_F1, KeyboardKey::of_function(1) },
            { "F12", GDK_KEY_F12, KeyboardKey::of_function(12) },
            { "F13 has no name", GDK_KEY_F13, std::nullopt },
            { "a letter", GDK_KEY_a, KeyboardKey::of_character(U'a') },
            { "a capital", GDK_KEY_A, KeyboardKey::of_character(U'A') },
            { "a digit", GDK_KEY_7, KeyboardKey::of_character(U'7') },
            { "keypad digit", GDK_KEY_KP_7, KeyboardKey::of_character(U'7') },
            { "space", GDK_KEY_space, KeyboardKey::of_character(U' ') },
            { "an accented letter", GDK_KEY_eacute, KeyboardKey::of_character(U'\u00e9') },
            { "a Unicode key value", 0x01000000 + 0x20AC, KeyboardKey::of_character(U'\u20ac') },
            { "a control character", 0x01000000 + 0x0007, std::nullopt },
            { "a C1 control character", 0x01000000 + 0x0085, std::nullopt },
            { "a modifier key", GDK_KEY_Control_L, std::nullopt },
            { "no key", GDK_KEY_VoidSymbol, std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(key_for_keyval(c.keyval), c.key) << c.name;
    }

    TEST(Keys, ModifierBits)
    {
        struct Case {
            const char* name;
            GdkModifierType state;
            std::optional<uint8_t> bits;
        };
        const Case cases[] = {
            { "none", GdkModifierType(0), 0 },
            { "shift", GDK_SHIFT_MASK, 1 },
            { "control is primary and control", GDK_CONTROL_MASK, 2 | 8 },
            { "alt", GDK_ALT_MASK, 4 },
            { "shift and control", GdkModifierType(GDK_SHIFT_MASK | GDK_CONTROL_MASK), 1 | 2 | 8 },
            { "caps lock is ignored", GDK_LOCK_MASK, 0 },
            { "mouse buttons are ignored", GdkModifierType(GDK_BUTTON1_MASK | GDK_SHIFT_MASK), 1 },
            { "super keeps the key from the node", GdkModifierType(GDK_SUPER_MASK | GDK_SHIFT_MASK),
                std::nullopt },
            { "meta likewise", GDK_META_MASK, std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(key_modifiers(c.state), c.bits) << c.name;
    }

    // Focus reports reaching the core: (node key, focused).
    struct FocusLog final : CoreEventSink {
        std::vector<std::pair<uint64_t, bool>> reports;
        void deliver(uint64_t key, zub::core::NativeEvent event) override
        {
            if (event.kind == zub::core::EventKind::Focus)
                reports.emplace_back(key, event.byte() != 0);
        }
    };

    class FocusTest : public GtkTreeFixture {
    protected:
        int capture_clicks(GtkWidget* widget)
        {
            return int(controllers_on(widget, GTK_TYPE_GESTURE_CLICK, GTK_PHASE_CAPTURE).size());
        }
        GtkEventController* capture_click(GtkWidget* widget)
        {
            return last_controller_on(widget, GTK_TYPE_GESTURE_CLICK, GTK_PHASE_CAPTURE);
        }
    };

    TEST_F(FocusTest, AFocusableNodeReportsFocusAndIsWiredOnce)
    {
        auto log = std::make_shared<FocusLog>();
        install_event_sink(log);
        NodeId node = append(*zub::core::current_root(), "zub.container", zub::spec::ContainerProps {});
        auto set_focusable = [&](bool on) {
            zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.set_focusable(node, on); });
        };
        set_focusable(true);
        set_focusable(true);
        GtkWidget* widget = widget_for(node);
        EXPECT_TRUE(gtk_widget_get_focusable(widget));
        EXPECT_TRUE(gtk_widget_has_css_class(widget, "zub-focusable"));
        EXPECT_EQ(capture_clicks(widget), 1);

        gtk_widget_grab_focus(widget);
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), widget);
        gtk_window_set_focus(GTK_WINDOW(window), nullptr);
        using Reports = std::vector<std::pair<uint64_t, bool>>;
        EXPECT_EQ(log->reports, (Reports { { node.key(), true }, { node.key(), false } }));

        set_focusable(false);
        EXPECT_FALSE(gtk_widget_get_focusable(widget));
        set_focusable(true);
        EXPECT_EQ(capture_clicks(widget), 1) << "wired at most once";
        install_event_sink(nullptr);
    }

    TEST_F(FocusTest, AWiredWidgetThatGtkFinalisesLeavesNoMarkBehind)
    {
        GtkWidget* plain = gtk_fixed_new();
        g_object_ref_sink(plain);
        set_focusable_for_node(plain, 7, true);
        zub::spec::WidgetKey key = widget_key(plain);
        ASSERT_TRUE(toolkit_state().focus_wired.contains(key));
        g_object_unref(plain);
        EXPECT_FALSE(toolkit_state().focus_wired.contains(key))
            << "a new widget at the same address would be taken for wired";
    }

    TEST_F(FocusTest, APressFocusesTheWidgetUnlessAnInnerControlIsUnderIt)
    {
        GtkWidget* surface = gtk_fixed_new();
        gtk_widget_set_size_request(surface, 200, 100);
        GtkWidget* button = gtk_button_new_with_label("inner");
        gtk_widget_set_size_request(button, 60, 30);
        gtk_fixed_put(GTK_FIXED(surface), button, 0, 0);
        gtk_fixed_put(GTK_FIXED(content), surface, 0, 0);
        set_focusable_for_node(surface, 7, true);
        run_until([&] { return gtk_widget_get_width(button) > 0; }, std::chrono::seconds(2));
        ASSERT_GT(gtk_widget_get_width(button), 0) << "laid out";
        GtkEventController* press = capture_click(surface);
        ASSERT_TRUE(press);
        gtk_window_set_focus(GTK_WINDOW(window), nullptr);
        g_signal_emit_by_name(press, "pressed", 1, 10.0, 10.0);
        EXPECT_NE(gtk_window_get_focus(GTK_WINDOW(window)), surface) << "the button keeps the press";
        g_signal_emit_by_name(press, "pressed", 1, 150.0, 80.0);
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), surface);

        // Clearing focus inside: the window's focus goes.
        clear_focus_within(surface);
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), nullptr);
        gtk_fixed_remove(GTK_FIXED(content), surface);
    }

    TEST_F(FocusTest, FocusingAnUnmappedWidgetWaitsForItsMapping)
    {
        GtkWidget* later = gtk_button_new_with_label("later");
        gtk_widget_set_visible(later, FALSE);
        gtk_fixed_put(GTK_FIXED(content), later, 0, 0);
        focus_widget_now_or_when_mapped(later);
        EXPECT_NE(gtk_window_get_focus(GTK_WINDOW(window)), later);
        gtk_widget_set_visible(later, TRUE);
        run_pending();
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), later);
        // The wait is one-shot: mapping again does not steal the focus back.
        gtk_window_set_focus(GTK_WINDOW(window), nullptr);
        gtk_widget_set_visible(later, FALSE);
        gtk_widget_set_visible(later, TRUE);
        run_pending();
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), nullptr);
        gtk_fixed_remove(GTK_FIXED(content), later);
    }

}
}
