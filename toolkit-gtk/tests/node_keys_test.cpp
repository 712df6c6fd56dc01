#include "gtk_tree_fixture.hpp"

#include <gdk/gdkkeysyms.h>

#include <zub/gtk/input/node_keys.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::spec::KeyboardKey;
    using zub::spec::KeyEvent;
    using Tag = zub::spec::KeyboardKey::Tag;
    using KeyPayload = zub::core::payload::Key;

    constexpr uint8_t SHIFT = 1, CONTROL = 2 | 8, ALT = 4;

    TEST(NodeKeys, WhatAFocusableNodeIsGivenForAPress)
    {
        struct Case {
            const char* name;
            guint keyval;
            uint8_t modifiers;
            bool takes_text;
            std::optional<KeyEvent> expected;
        };
        auto key = [](KeyboardKey k, std::optional<std::string> text, uint8_t modifiers) {
            return std::optional<KeyEvent>(KeyEvent { std::move(text), k, 0, modifiers });
        };
        const KeyboardKey a = KeyboardKey::of_character(U'a');
        const KeyboardKey seven = KeyboardKey::of_character(U'7');
        const Case cases[] = {
            { "text: a letter types itself", GDK_KEY_a, 0, true, key(a, "a", 0) },
            { "text: a shifted letter", GDK_KEY_A, SHIFT, true,
                key(KeyboardKey::of_character(U'A'), "A", SHIFT) },
            { "text: an accented letter in UTF-8", GDK_KEY_eacute, 0, true,
                key(KeyboardKey::of_character(U'\u00e9'), "\u00e9", 0) },
            { "text: control types nothing", GDK_KEY_a, CONTROL, true, key(a, std::nullopt, CONTROL) },
            { "text: alt types nothing", GDK_KEY_a, ALT, true, key(a, std::nullopt, ALT) },
            { "text: a named key has no text", GDK_KEY_Return, 0, true,
                key(KeyboardKey::of(Tag::Enter), std::nullopt, 0) },
            { "text: a modifier key alone is no key", GDK_KEY_Shift_L, SHIFT, true, std::nullopt },
            { "handler only: an arrow with any modifier", GDK_KEY_Left, SHIFT | CONTROL, false,
                key(KeyboardKey::of(Tag::ArrowLeft), std::nullopt, SHIFT | CONTROL) },
            { "handler only: keypad down", GDK_KEY_KP_Down, 0, false,
                key(KeyboardKey::of(Tag::ArrowDown), std::nullopt, 0) },
            { "handler only: a digit without text", GDK_KEY_7, 0, false, key(seven, std::nullopt, 0) },
            { "handler only: a shifted keypad digit", GDK_KEY_KP_7, SHIFT, false,
                key(seven, std::nullopt, SHIFT) },
            { "handler only: a digit with control", GDK_KEY_7, CONTROL, false, std::nullopt },
            { "handler only: a digit with alt", GDK_KEY_7, ALT, false, std::nullopt },
            { "handler only: a letter", GDK_KEY_a, 0, false, std::nullopt },
            { "handler only: Enter", GDK_KEY_Return, 0, false, std::nullopt },
            { "handler only: Escape", GDK_KEY_Escape, 0, false, std::nullopt },
        };
        for (const Case& c : cases) {
            std::optional<KeyEvent> got = focusable_key_event(c.keyval, c.modifiers, c.takes_text);
            ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
            if (!got)
                continue;
            EXPECT_EQ(got->text, c.expected->text) << c.name;
            EXPECT_EQ(got->key, c.expected->key) << c.name;
            EXPECT_EQ(got->modifiers, c.expected->modifiers) << c.name;
            EXPECT_EQ(got->phase, 0) << c.name;
        }
    }

    TEST(NodeKeys, TypedTextNeedsAKeyHandler)
    {
        set_node_key_marks(901, false, true);
        EXPECT_FALSE(node_has_key_handler(901));
        EXPECT_FALSE(node_takes_text_input(901));
        set_node_key_marks(901, true, true);
        EXPECT_TRUE(node_has_key_handler(901));
        EXPECT_TRUE(node_takes_text_input(901));
        set_node_key_marks(901, true, false);
        EXPECT_TRUE(node_has_key_handler(901));
        EXPECT_FALSE(node_takes_text_input(901));
        set_node_key_marks(901, false, false);
        EXPECT_FALSE(node_has_key_handler(901));
    }

    // Key events reaching the core: (node key, payload).
    struct KeyLog final : CoreEventSink {
        std::vector<std::pair<uint64_t, KeyPayload>> keys;
        void deliver(uint64_t node_key, zub::core::NativeEvent event) override
        {
            if (event.kind == EventKind::Key)
                keys.emplace_back(node_key, *event.as<KeyPayload>());
        }
    };

    // A node handler counting the key events that reach it.
    struct KeyHandler final : zub::core::NodeHandler {
        std::vector<KeyPayload> keys;
        void call(const zub::core::NativeEvent& event) override
        {
            if (event.kind == EventKind::Key)
                keys.push_back(*event.as<KeyPayload>());
        }
    };

    class NodeKeysTest : public GtkTreeFixture {
    protected:
        void TearDown() override
        {
            toolkit_state().key_marks.clear();
            GtkTreeFixture::TearDown();
        }
        static GtkEventController* key_controller(GtkWidget* widget, GtkPropagationPhase phase)
        {
            return last_controller_on(widget, GTK_TYPE_EVENT_CONTROLLER_KEY, phase);
        }
        // Sends a press as GTK does and answers whether a handler took it.
        static bool press(
            GtkEventController* keys, guint keyval, guint keycode, GdkModifierType state = GdkModifierType(0))
        {
            gboolean handled = FALSE;
            g_signal_emit_by_name(keys, "key-pressed", keyval, keycode, state, &handled);
            return handled;
        }
        static void release(
            GtkEventController* keys, guint keyval, guint keycode, GdkModifierType state = GdkModifierType(0))
        {
            g_signal_emit_by_name(keys, "key-released", keyval, keycode, state);
        }
        NodeId focusable_node()
        {
            NodeId node = append(*zub::core::current_root(), "zub.container", zub::spec::ContainerProps {});
            zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.set_focusable(node, true); });
            return node;
        }
    };

    TEST_F(NodeKeysTest, AKeyOnTheFocusedWidgetReachesItsNodesHandlerThroughTheCore)
    {
        NodeId node = focusable_node();
        auto handler = std::make_shared<KeyHandler>();
        zub::core::with_tree_call(&zub::core::NativeTree::add_event_handler, node, handler);
        set_node_key_marks(node.key(), true, true);
        GtkWidget* widget = widget_for(node);
        GtkEventController* keys = key_controller(widget, GTK_PHASE_BUBBLE);
        ASSERT_TRUE(keys);
        gtk_widget_grab_focus(widget);
        ASSERT_TRUE(gtk_widget_has_focus(widget));

        EXPECT_TRUE(press(keys, GDK_KEY_q, 24));
        run_pending();
        ASSERT_EQ(handler->keys.size(), 1u);
        EXPECT_EQ(handler->keys[0], (KeyPayload { "q", uint32_t(U'q'), 0, 0 }));
    }

    TEST_F(NodeKeysTest, PressRepeatAndReleaseOfAFocusableNode)
    {
        auto log = std::make_shared<KeyLog>();
        install_event_sink(log);
        NodeId node = focusable_node();
        NodeId other = focusable_node();
        set_node_key_marks(node.key(), true, false);
        GtkWidget* widget = widget_for(node);
        GtkEventController* keys = key_controller(widget, GTK_PHASE_BUBBLE);
        ASSERT_TRUE(keys);
        const uint32_t up = zub::spec::key_code(KeyboardKey::of(Tag::ArrowUp));
        const uint32_t digit = uint32_t(U'3');

        EXPECT_FALSE(press(keys, GDK_KEY_Up, 111)) << "the widget does not have the focus";
        gtk_widget_grab_focus(widget);
        EXPECT_TRUE(press(keys, GDK_KEY_Up, 111));
        EXPECT_TRUE(press(keys, GDK_KEY_Up, 111)) << "held down";
        EXPECT_TRUE(press(keys, GDK_KEY_3, 12, GDK_SHIFT_MASK));
        EXPECT_FALSE(press(keys, GDK_KEY_a, 38)) << "a letter without text input stays with GTK";
        EXPECT_FALSE(press(keys, GDK_KEY_Down, 116, GDK_SUPER_MASK)) << "super keeps the key from the node";
        release(keys, GDK_KEY_a, 38);
        release(keys, GDK_KEY_Down, 116);
        release(keys, GDK_KEY_Up, 111, GDK_CONTROL_MASK);
        release(keys, GDK_KEY_Up, 111);

        using Keys = std::vector<std::pair<uint64_t, KeyPayload>>;
        const uint64_t k = node.key();
        EXPECT_EQ(log->keys,
            (Keys { { k, { std::nullopt, up, 0, 0 } }, { k, { std::nullopt, up, 1, 0 } },
                { k, { std::nullopt, digit, 0, 1 } }, { k, { std::nullopt, up, 2, 2 | 8 } } }))
            << "undelivered presses give no release; a release is delivered once";

        // A key held while the focus moves away gets no release.
        log->keys.clear();
        EXPECT_TRUE(press(keys, GDK_KEY_Left, 113));
        gtk_widget_grab_focus(widget_for(other));
        release(keys, GDK_KEY_Left, 113);
        ASSERT_EQ(log->keys.size(), 1u);
        EXPECT_EQ(log->keys[0].second.phase, 0);

        // Without a key handler nothing is delivered.
        log->keys.clear();
        gtk_widget_grab_focus(widget);
        set_node_key_marks(node.key(), false, false);
        EXPECT_FALSE(press(keys, GDK_KEY_Up, 111));
        EXPECT_TRUE(log->keys.empty());
    }

    TEST_F(NodeKeysTest, ATextFieldHandsEscapeUpAndDownToItsNode)
    {
        auto log = std::make_shared<KeyLog>();
        install_event_sink(log);
        NodeId node
            = append(*zub::core::current_root(), "zub.text_field", zub::spec::TextFieldProps { "typed" });
        GtkWidget* field = widget_for(node);
        GtkEventController* keys = key_controller(field, GTK_PHASE_CAPTURE);
        ASSERT_TRUE(keys);
        const uint32_t escape = zub::spec::key_code(KeyboardKey::of(Tag::Escape));
        const uint32_t up = zub::spec::key_code(KeyboardKey::of(Tag::ArrowUp));
        const uint32_t down = zub::spec::key_code(KeyboardKey::of(Tag::ArrowDown));

        EXPECT_FALSE(press(keys, GDK_KEY_Escape, 9)) << "no key handler";
        set_node_key_marks(node.key(), true, true);
        struct Case {
            const char* name;
            guint keyval;
            GdkModifierType state;
            bool handled;
        };
        const Case cases[] = {
            { "a letter stays with the field", GDK_KEY_a, GdkModifierType(0), false },
            { "Enter stays with the field", GDK_KEY_Return, GdkModifierType(0), false },
            { "Left stays with the field", GDK_KEY_Left, GdkModifierType(0), false },
            { "shift Up selects in the field", GDK_KEY_Up, GDK_SHIFT_MASK, false },
            { "control Down", GDK_KEY_Down, GDK_CONTROL_MASK, false },
            { "alt Escape", GDK_KEY_Escape, GDK_ALT_MASK, false },
        };
        for (const Case& c : cases)
            EXPECT_EQ(press(keys, c.keyval, 50, c.state), c.handled) << c.name;
        EXPECT_TRUE(log->keys.empty());

        EXPECT_TRUE(press(keys, GDK_KEY_Escape, 9));
        EXPECT_TRUE(press(keys, GDK_KEY_Escape, 9, GDK_SHIFT_MASK)) << "a held key repeats whatever is added";
        release(keys, GDK_KEY_Escape, 9);
        EXPECT_TRUE(press(keys, GDK_KEY_KP_Up, 80));
        EXPECT_TRUE(press(keys, GDK_KEY_Down, 116));
        release(keys, GDK_KEY_Down, 116);
        using Keys = std::vector<std::pair<uint64_t, KeyPayload>>;
        const uint64_t k = node.key();
        EXPECT_EQ(log->keys,
            (Keys { { k, { std::nullopt, escape, 0, 0 } }, { k, { std::nullopt, escape, 1, 0 } },
                { k, { std::nullopt, escape, 2, 0 } }, { k, { std::nullopt, up, 0, 0 } },
                { k, { std::nullopt, down, 0, 0 } }, { k, { std::nullopt, down, 2, 0 } } }));
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(field)), "typed");
    }

    TEST_F(NodeKeysTest, TextFromTheInputMethodReachesANodeThatTakesText)
    {
        auto log = std::make_shared<KeyLog>();
        install_event_sink(log);
        NodeId node = focusable_node();
        GtkWidget* widget = widget_for(node);
        GtkIMContext* input_method = node_input_method(widget);
        ASSERT_TRUE(input_method);
        gtk_widget_grab_focus(widget);
        const uint64_t k = node.key();
        struct Case {
            const char* name;
            bool has_handler, takes_text;
            const char* committed;
            std::optional<KeyPayload> expected;
        };
        const Case cases[] = {
            { "one character is its key", true, true, "\u00e9", KeyPayload { "\u00e9", 0xe9, 0, 0 } },
            { "a composition of two is other text", true, true, "\u304b\u306a",
                KeyPayload { "\u304b\u306a", 0, 0, 0 } },
            { "empty text gives nothing", true, true, "", std::nullopt },
            { "a node with only a key handler types nothing", true, false, "x", std::nullopt },
            { "a node without a handler types nothing", false, false, "x", std::nullopt },
        };
        for (const Case& c : cases) {
            log->keys.clear();
            set_node_key_marks(k, c.has_handler, c.takes_text);
            g_signal_emit_by_name(input_method, "commit", c.committed);
            if (c.expected) {
                using Keys = std::vector<std::pair<uint64_t, KeyPayload>>;
                EXPECT_EQ(log->keys, (Keys { { k, *c.expected } })) << c.name;
            } else {
                EXPECT_TRUE(log->keys.empty()) << c.name;
            }
        }

        // Text committed outside a key press is not a key that is down: no release follows it.
        set_node_key_marks(k, true, true);
        log->keys.clear();
        g_signal_emit_by_name(input_method, "commit", "q");
        release(key_controller(widget, GTK_PHASE_BUBBLE), GDK_KEY_q, 24);
        ASSERT_EQ(log->keys.size(), 1u);
        EXPECT_EQ(log->keys[0].second.phase, 0);
    }

}
}
