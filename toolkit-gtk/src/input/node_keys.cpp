#include <zub/gtk/input/node_keys.hpp>

#include <algorithm>
#include <utility>
#include <vector>

#include <gdk/gdkkeysyms.h>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/input/focus.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/process/ffi_guard.hpp>

namespace zub::gtk {

using zub::spec::KeyboardKey;
using zub::spec::KeyEvent;
using Tag = zub::spec::KeyboardKey::Tag;

namespace {
    constexpr uint8_t MARK_KEY_HANDLER = 1;
    constexpr uint8_t MARK_TEXT_INPUT = 2;
    constexpr uint8_t PHASE_DOWN = 0, PHASE_REPEAT = 1, PHASE_UP = 2;
    constexpr uint8_t MOD_ALT = 4, MOD_CONTROL = 8;

    uint8_t marks_of(uint64_t node_key)
    {
        const auto& marks = toolkit_state().key_marks;
        auto found = marks.find(node_key);
        return found == marks.end() ? 0 : found->second;
    }

    // The keys that are down on one key controller, in the order they went down. A keycode found
    // here marks a repeat, and each release is given the key of its press.
    struct PressedKeys {
        std::vector<std::pair<uint32_t, KeyboardKey>> keys;
        bool contains(uint32_t keycode) const
        {
            return std::any_of(
                keys.begin(), keys.end(), [&](const auto& entry) { return entry.first == keycode; });
        }
    };

    constexpr uint8_t NO_KEY_IN_PROGRESS = 2;

    // What a key controller's handlers need: the node and the controller's own pressed keys; on a
    // focusable node widget also its input method and the key being passed through it (its
    // keycode and repeat flag, or NO_KEY_IN_PROGRESS outside the filter call).
    struct KeyTarget {
        uint64_t node_key { 0 };
        PressedKeys pressed;
        GtkIMContext* input_method { nullptr };
        uint32_t keycode_in_progress { 0 };
        uint8_t repeat_in_progress { NO_KEY_IN_PROGRESS };

        KeyTarget(uint64_t key)
            : node_key(key)
        {
        }
        KeyTarget(const KeyTarget&) = delete;
        KeyTarget& operator=(const KeyTarget&) = delete;
        ~KeyTarget()
        {
            if (!input_method)
                return;
            gtk_im_context_set_client_widget(input_method, nullptr);
            g_object_unref(input_method);
        }
    };

    KeyTarget* attach_target(GtkEventController* controller, uint64_t node_key)
    {
        auto* target = new KeyTarget(node_key);
        g_object_set_data_full(G_OBJECT(controller), "zub-key-target", target,
            [](gpointer data) { delete static_cast<KeyTarget*>(data); });
        return target;
    }

    void emit_key_event(uint64_t node_key, const KeyEvent& event)
    {
        emit_native_event(node_key,
            zub::core::NativeEvent { zub::core::EventKind::Key,
                zub::core::payload::Key {
                    event.text, zub::spec::key_code(event.key), event.phase, event.modifiers } });
    }

    // A repeat goes out as such; a new key is remembered before it goes out as a press.
    void emit_key(KeyTarget& target, uint32_t keycode, KeyEvent event, bool repeat)
    {
        if (repeat) {
            event.phase = PHASE_REPEAT;
        } else {
            if (!target.pressed.contains(keycode))
                target.pressed.keys.emplace_back(keycode, event.key);
            event.phase = PHASE_DOWN;
        }
        emit_key_event(target.node_key, event);
    }

    // Super and Meta keep a press from the node, but a release still ends the key it pressed.
    uint8_t release_modifiers(GdkModifierType state)
    {
        return key_modifiers(GdkModifierType(state & ~(GDK_SUPER_MASK | GDK_META_MASK))).value_or(0);
    }

    // Only a release whose press was delivered is delivered.
    void key_released(GtkEventControllerKey*, guint, guint keycode, GdkModifierType state, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* target = static_cast<KeyTarget*>(data);
            auto& keys = target->pressed.keys;
            auto found = std::find_if(
                keys.begin(), keys.end(), [&](const auto& entry) { return entry.first == keycode; });
            if (found == keys.end())
                return;
            KeyEvent event { std::nullopt, found->second, PHASE_UP, release_modifiers(state) };
            keys.erase(found);
            emit_key_event(target->node_key, event);
        });
    }

    gboolean node_key_pressed(
        GtkEventControllerKey* controller, guint keyval, guint keycode, GdkModifierType state, gpointer data)
    {
        gboolean handled = FALSE;
        zub::process::ffi_guard([&] {
            auto* target = static_cast<KeyTarget*>(data);
            GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
            if (!gtk_widget_has_focus(widget) || !node_has_key_handler(target->node_key))
                return;
            std::optional<uint8_t> modifiers = key_modifiers(state);
            if (!modifiers)
                return;
            bool repeat = target->pressed.contains(keycode);
            bool takes_text = node_takes_text_input(target->node_key);
            // Typed text comes through the input method (dead keys and compositions included);
            // what it does not consume is read from the key itself.
            GdkEvent* current = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
            if (takes_text && target->input_method && current) {
                target->keycode_in_progress = keycode;
                target->repeat_in_progress = repeat ? 1 : 0;
                bool consumed = gtk_im_context_filter_keypress(target->input_method, current);
                target->repeat_in_progress = NO_KEY_IN_PROGRESS;
                if (consumed) {
                    handled = TRUE;
                    return;
                }
            }
            std::optional<KeyEvent> event = focusable_key_event(keyval, *modifiers, takes_text);
            if (!event)
                return;
            emit_key(*target, keycode, *event, repeat);
            handled = TRUE;
        });
        return handled;
    }

    // Keys held while the focus leaves get no release.
    void node_focus_changed(GObject* widget, GParamSpec*, gpointer data)
    {
        auto* target = static_cast<KeyTarget*>(data);
        if (gtk_widget_has_focus(GTK_WIDGET(widget))) {
            if (target->input_method && node_takes_text_input(target->node_key))
                gtk_im_context_focus_in(target->input_method);
            return;
        }
        if (target->input_method) {
            gtk_im_context_reset(target->input_method);
            gtk_im_context_focus_out(target->input_method);
        }
        target->pressed.keys.clear();
    }

    // Text from the input method. A one-character text during a key press stands for that key, so
    // its release is delivered with the typed character; anything else goes out on its own.
    void text_committed(GtkIMContext*, const char* text, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* target = static_cast<KeyTarget*>(data);
            if (!text || !*text || !node_takes_text_input(target->node_key))
                return;
            std::optional<char32_t> single = zub::spec::utf8_single(text);
            KeyboardKey key = single ? KeyboardKey::of_character(*single) : KeyboardKey {};
            KeyEvent event { std::string(text), key, PHASE_DOWN, 0 };
            if (target->repeat_in_progress == NO_KEY_IN_PROGRESS || !single) {
                emit_key_event(target->node_key, event);
                return;
            }
            emit_key(*target, target->keycode_in_progress, event, target->repeat_in_progress == 1);
        });
    }

    std::optional<Tag> text_field_key(guint keyval)
    {
        switch (keyval) {
        case GDK_KEY_Escape:
            return Tag::Escape;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            return Tag::ArrowUp;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            return Tag::ArrowDown;
        default:
            return std::nullopt;
        }
    }

    // Runs before the field edits, so a handled key neither moves its cursor nor loses its text.
    gboolean field_key_pressed(
        GtkEventControllerKey*, guint keyval, guint keycode, GdkModifierType state, gpointer data)
    {
        gboolean handled = FALSE;
        zub::process::ffi_guard([&] {
            auto* target = static_cast<KeyTarget*>(data);
            std::optional<Tag> tag = text_field_key(keyval);
            if (!tag)
                return;
            KeyEvent event { std::nullopt, KeyboardKey::of(*tag), PHASE_DOWN, 0 };
            if (target->pressed.contains(keycode)) {
                emit_key(*target, keycode, event, true);
                handled = TRUE;
                return;
            }
            if (state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_ALT_MASK)
                || !node_has_key_handler(target->node_key))
                return;
            emit_key(*target, keycode, event, false);
            handled = TRUE;
        });
        return handled;
    }

    void field_focus_left(GtkEventControllerFocus*, gpointer data)
    {
        static_cast<KeyTarget*>(data)->pressed.keys.clear();
    }
}

void set_node_key_marks(uint64_t node_key, bool has_key_handler, bool takes_text_input)
{
    auto& marks = toolkit_state().key_marks;
    uint8_t bits = has_key_handler ? MARK_KEY_HANDLER | (takes_text_input ? MARK_TEXT_INPUT : 0) : 0;
    if (bits == 0)
        marks.erase(node_key);
    else
        marks[node_key] = bits;
}

bool node_has_key_handler(uint64_t node_key) { return (marks_of(node_key) & MARK_KEY_HANDLER) != 0; }

bool node_takes_text_input(uint64_t node_key) { return (marks_of(node_key) & MARK_TEXT_INPUT) != 0; }

std::optional<KeyEvent> focusable_key_event(guint keyval, uint8_t modifiers, bool takes_text_input)
{
    std::optional<KeyboardKey> key = key_for_keyval(keyval);
    if (!key)
        return std::nullopt;
    bool character = key->tag == Tag::Character;
    if (takes_text_input) {
        std::optional<std::string> text;
        if (character && !(modifiers & (MOD_ALT | MOD_CONTROL)))
            text = zub::spec::utf8_encode(key->character);
        return KeyEvent { text, *key, PHASE_DOWN, modifiers };
    }
    bool arrow = key->tag == Tag::ArrowLeft || key->tag == Tag::ArrowUp || key->tag == Tag::ArrowRight
        || key->tag == Tag::ArrowDown;
    bool digit = character && key->character >= U'0' && key->character <= U'9'
        && !(modifiers & (MOD_ALT | MOD_CONTROL));
    if (!arrow && !digit)
        return std::nullopt;
    return KeyEvent { std::nullopt, *key, PHASE_DOWN, modifiers };
}

void install_node_key_controller(GtkWidget* widget, uint64_t node_key)
{
    GtkEventController* keys = gtk_event_controller_key_new();
    KeyTarget* target = attach_target(keys, node_key);
    target->input_method = gtk_im_multicontext_new();
    gtk_im_context_set_client_widget(target->input_method, widget);
    g_signal_connect(target->input_method, "commit", G_CALLBACK(text_committed), target);
    g_object_set_data(G_OBJECT(widget), "zub-input-method", target->input_method);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(node_key_pressed), target);
    g_signal_connect(keys, "key-released", G_CALLBACK(key_released), target);
    gtk_widget_add_controller(widget, keys);
    // The controller belongs to the widget, so the target outlives this connection.
    g_signal_connect(widget, "notify::has-focus", G_CALLBACK(node_focus_changed), target);
}

GtkIMContext* node_input_method(GtkWidget* widget)
{
    return widget ? static_cast<GtkIMContext*>(g_object_get_data(G_OBJECT(widget), "zub-input-method"))
                  : nullptr;
}

void install_text_field_keys(GtkWidget* field, uint64_t node_key)
{
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    KeyTarget* target = attach_target(keys, node_key);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(field_key_pressed), target);
    g_signal_connect(keys, "key-released", G_CALLBACK(key_released), target);
    gtk_widget_add_controller(field, keys);
    GtkEventController* focus = gtk_event_controller_focus_new();
    g_signal_connect(focus, "leave", G_CALLBACK(field_focus_left), target);
    gtk_widget_add_controller(field, focus);
}

}
