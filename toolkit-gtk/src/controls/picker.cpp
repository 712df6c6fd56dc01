#include "picker.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_kind.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/spec/widget_registry.hpp>

#include "placeholder_widget.hpp"

namespace zub::gtk {

namespace {
    enum class Style : uint8_t { Menu = 0, Segmented = 1, Inline = 2 };

    // One picker: its option buttons (the button styles) or its drop-down, and the flag raised
    // while the program itself changes the widget. The buttons are children of the root widget.
    struct PickerRecord {
        Style style { Style::Menu };
        std::vector<GtkWidget*> buttons;
        std::shared_ptr<bool> suppress;
        GtkDropDown* drop_down { nullptr };
    };
    using PickerRef = std::shared_ptr<PickerRecord>;

    struct PickerRegistries {
        zub::spec::WidgetRegistry<PickerRef> records;
        zub::spec::WidgetRegistry<uint64_t> nodes;
        // Option rebuilds of drop-downs still waiting for their idle callback.
        int pending_rebuilds { 0 };
    };
    PickerRegistries& pickers()
    {
        static thread_local PickerRegistries registries;
        return registries;
    }

    struct OptionData {
        std::shared_ptr<bool> suppress;
        uint64_t node_key;
        int64_t index;
    };
    void option_toggled(GtkWidget* button, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* option = static_cast<OptionData*>(data);
            bool active = GTK_IS_TOGGLE_BUTTON(button)
                ? gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))
                : gtk_check_button_get_active(GTK_CHECK_BUTTON(button));
            if (*option->suppress || !active)
                return;
            emit_native_event(option->node_key, zub::core::NativeEvent::selected(option->index));
        });
    }

    struct DropDownData {
        std::shared_ptr<bool> suppress;
        uint64_t node_key;
    };
    void drop_down_selected(GObject* drop_down, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* menu = static_cast<DropDownData*>(data);
            guint position = gtk_drop_down_get_selected(GTK_DROP_DOWN(drop_down));
            if (*menu->suppress || position == GTK_INVALID_LIST_POSITION)
                return;
            emit_native_event(menu->node_key, zub::core::NativeEvent::selected(int64_t(position)));
        });
    }

    // A new option button of the style, joined to the group of the first button.
    GtkWidget* option_button(Style style, const std::string& label, GtkWidget* first,
        const std::shared_ptr<bool>& suppress, uint64_t node_key, int64_t index)
    {
        GtkWidget* button;
        if (style == Style::Segmented) {
            button = gtk_toggle_button_new_with_label(label.c_str());
            if (first)
                gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(button), GTK_TOGGLE_BUTTON(first));
        } else {
            button = gtk_check_button_new_with_label(label.c_str());
            if (first)
                gtk_check_button_set_group(GTK_CHECK_BUTTON(button), GTK_CHECK_BUTTON(first));
        }
        connect_owned(
            button, "toggled", G_CALLBACK(option_toggled), new OptionData { suppress, node_key, index });
        return button;
    }

    void activate_button(Style style, GtkWidget* button)
    {
        if (style == Style::Segmented)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), TRUE);
        else
            gtk_check_button_set_active(GTK_CHECK_BUTTON(button), TRUE);
    }
    bool button_active(GtkWidget* button)
    {
        return GTK_IS_TOGGLE_BUTTON(button) ? gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))
                                            : gtk_check_button_get_active(GTK_CHECK_BUTTON(button));
    }

    GtkStringList* string_list(const std::vector<std::string>& labels)
    {
        GtkStringList* list = gtk_string_list_new(nullptr);
        for (const std::string& label : labels)
            gtk_string_list_append(list, label.c_str());
        return list;
    }

    struct Raised {
        bool& flag;
        explicit Raised(bool& f)
            : flag(f)
        {
            flag = true;
        }
        ~Raised() { flag = false; }
    };

    void rebuild_picker_options(GtkWidget* widget, const std::vector<std::string>& labels, uint64_t node_key)
    {
        std::optional<PickerRef> found = pickers().records.get(widget_key(widget));
        if (!found)
            return;
        PickerRecord& record = **found;
        Raised raised(*record.suppress);
        if (record.drop_down) {
            guint previous = gtk_drop_down_get_selected(record.drop_down);
            GtkStringList* model = string_list(labels);
            gtk_drop_down_set_model(record.drop_down, G_LIST_MODEL(model));
            g_object_unref(model);
            if (!labels.empty())
                gtk_drop_down_set_selected(
                    record.drop_down, std::min<guint>(previous, guint(labels.size() - 1)));
            return;
        }
        if (!GTK_IS_BOX(widget))
            return;
        std::optional<size_t> active;
        for (size_t i = 0; i < record.buttons.size() && !active; ++i)
            if (button_active(record.buttons[i]))
                active = i;
        for (size_t j = 0; j < labels.size(); ++j) {
            if (j < record.buttons.size()) {
                GtkWidget* button = record.buttons[j];
                if (GTK_IS_TOGGLE_BUTTON(button))
                    gtk_button_set_label(GTK_BUTTON(button), labels[j].c_str());
                else
                    gtk_check_button_set_label(GTK_CHECK_BUTTON(button), labels[j].c_str());
                continue;
            }
            GtkWidget* button = option_button(record.style, labels[j],
                record.buttons.empty() ? nullptr : record.buttons[0], record.suppress, node_key, int64_t(j));
            gtk_box_append(GTK_BOX(widget), button);
            record.buttons.push_back(button);
        }
        while (record.buttons.size() > labels.size()) {
            gtk_box_remove(GTK_BOX(widget), record.buttons.back());
            record.buttons.pop_back();
        }
        if (!record.buttons.empty())
            activate_button(
                record.style, record.buttons[std::min(active.value_or(0), record.buttons.size() - 1)]);
    }

    void select_picker_option(GtkWidget* widget, uint64_t index)
    {
        std::optional<PickerRef> found = pickers().records.get(widget_key(widget));
        if (!found)
            return;
        PickerRecord& record = **found;
        Raised raised(*record.suppress);
        if (record.drop_down) {
            if (gtk_drop_down_get_selected(record.drop_down) != guint(index))
                gtk_drop_down_set_selected(record.drop_down, guint(index));
        } else if (index < record.buttons.size()) {
            activate_button(record.style, record.buttons[index]);
        }
    }

    // Runs a drop-down's change after the rebuilds queued before it, if the widget is still there.
    struct Deferred {
        GWeakRef widget;
        std::vector<std::string> labels;
        uint64_t index { 0 };
        bool rebuild { false };
    };
    gboolean run_deferred(gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* deferred = static_cast<Deferred*>(data);
            if (deferred->rebuild)
                --pickers().pending_rebuilds;
            auto* widget = static_cast<GtkWidget*>(g_weak_ref_get(&deferred->widget));
            if (!widget)
                return;
            if (!deferred->rebuild)
                select_picker_option(widget, deferred->index);
            else if (std::optional<uint64_t> node = pickers().nodes.get(widget_key(widget)))
                rebuild_picker_options(widget, deferred->labels, *node);
            g_object_unref(widget);
        });
        return G_SOURCE_REMOVE;
    }
    void defer(GtkWidget* widget, Deferred* deferred)
    {
        g_weak_ref_init(&deferred->widget, widget);
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_deferred, deferred, [](gpointer data) {
            auto* d = static_cast<Deferred*>(data);
            g_weak_ref_clear(&d->widget);
            delete d;
        });
    }
}

GtkWidget* create_picker(const zub::core::PropsValue& value, uint64_t node_key)
{
    const auto* props = value.get<zub::spec::PickerProps>();
    if (!props)
        return placeholder_widget(zub::core::node_kind_name(zub::core::NodeKind::Picker));
    auto record = std::make_shared<PickerRecord>();
    record->suppress = std::make_shared<bool>(false);
    record->style = props->style == 0 ? Style::Menu : props->style == 1 ? Style::Segmented : Style::Inline;
    GtkWidget* root;
    if (record->style == Style::Menu) {
        GtkStringList* model = string_list(props->options);
        root = gtk_drop_down_new(G_LIST_MODEL(model), nullptr);
        record->drop_down = GTK_DROP_DOWN(root);
        gtk_drop_down_set_selected(record->drop_down, guint(props->selected));
        connect_owned(root, "notify::selected", G_CALLBACK(drop_down_selected),
            new DropDownData { record->suppress, node_key });
    } else {
        bool segmented = record->style == Style::Segmented;
        root = gtk_box_new(
            segmented ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL, segmented ? 0 : 2);
        if (segmented)
            gtk_widget_add_css_class(root, "linked");
        gtk_widget_set_halign(root, GTK_ALIGN_START);
        for (size_t i = 0; i < props->options.size(); ++i) {
            GtkWidget* button = option_button(record->style, props->options[i],
                record->buttons.empty() ? nullptr : record->buttons[0], record->suppress, node_key,
                int64_t(i));
            gtk_box_append(GTK_BOX(root), button);
            record->buttons.push_back(button);
        }
        if (props->selected < record->buttons.size()) {
            Raised raised(*record->suppress);
            activate_button(record->style, record->buttons[props->selected]);
        }
    }
    gtk_widget_set_sensitive(root, props->enabled);
    pickers().records.insert(widget_key(root), record);
    pickers().nodes.insert(widget_key(root), node_key);
    return root;
}

bool update_picker(GtkWidget* widget, const zub::core::PropsValue& value)
{
    const auto* change = value.get<zub::spec::PickerChange>();
    if (!change)
        return false;
    std::optional<PickerRef> record = pickers().records.get(widget_key(widget));
    bool drop_down = record && (*record)->drop_down;
    using Tag = zub::spec::PickerChange::Tag;
    switch (change->tag) {
    case Tag::SetEnabled:
        gtk_widget_set_sensitive(widget, change->flag);
        break;
    case Tag::SetOptions:
        if (drop_down) {
            ++pickers().pending_rebuilds;
            defer(widget, new Deferred { {}, change->options, 0, true });
        } else if (std::optional<uint64_t> node = pickers().nodes.get(widget_key(widget))) {
            rebuild_picker_options(widget, change->options, *node);
        }
        break;
    case Tag::Select:
        if (drop_down && pickers().pending_rebuilds != 0)
            defer(widget, new Deferred { {}, {}, change->index, false });
        else
            select_picker_option(widget, change->index);
        break;
    }
    return true;
}

std::optional<std::string> read_picker_selection(GtkWidget* widget)
{
    std::optional<PickerRef> found = pickers().records.get(widget_key(widget));
    if (!found)
        return std::nullopt;
    const PickerRecord& record = **found;
    if (record.drop_down) {
        gpointer item = gtk_drop_down_get_selected_item(record.drop_down);
        if (item && GTK_IS_STRING_OBJECT(item))
            return std::string(gtk_string_object_get_string(GTK_STRING_OBJECT(item)));
        return std::nullopt;
    }
    for (GtkWidget* button : record.buttons) {
        if (!button_active(button))
            continue;
        const char* label = GTK_IS_TOGGLE_BUTTON(button)
            ? gtk_button_get_label(GTK_BUTTON(button))
            : gtk_check_button_get_label(GTK_CHECK_BUTTON(button));
        return std::string(label ? label : "");
    }
    return std::nullopt;
}

}
