#include <zub/piece_settings/shell_renderer.hpp>

#include <adwaita.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include <zub/gtk/windows/preferences_dialogs.hpp>
#include <zub/piece_settings/shell_events.hpp>
#include <zub/piece_settings/shell_props.hpp>
#include <zub/piece_settings/slot_host.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/reactive/panic.hpp>

#include "preferences_dialog.hpp"
#include "settings_gtk_state.hpp"

namespace zub::piece_settings {

namespace {

    using Kind = SlotPlacement::Kind;
    using zub::gtk::WidgetRef;

    // What building a run of groups produced besides the widgets it recorded in the state.
    struct BuiltGroups {
        PageContents contents;
        std::vector<SlotPlacement> suffixes;
        std::vector<SlotPlacement> hosts;

        void queue_into(std::vector<SlotPlacement>& pending)
        {
            for (auto* list : { &suffixes, &hosts })
                for (SlotPlacement& placement : *list)
                    pending.push_back(std::move(placement));
        }
    };

    void record(std::unordered_map<uint64_t, WidgetRef>& map, uint64_t key, GtkWidget* widget)
    {
        map.insert_or_assign(key, WidgetRef(widget));
    }

    GtkWidget* new_action_row(const ShellRow& row, uint64_t panel_key, BuiltGroups& built)
    {
        GtkWidget* widget = adw_action_row_new();
        adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(widget), FALSE);
        adw_preferences_row_set_title(ADW_PREFERENCES_ROW(widget), row.title.c_str());
        adw_action_row_set_title_lines(ADW_ACTION_ROW(widget), 1);
        adw_action_row_set_subtitle_lines(ADW_ACTION_ROW(widget), 2);
        if (!row.subtitle.empty())
            adw_action_row_set_subtitle(ADW_ACTION_ROW(widget), row.subtitle.c_str());
        gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(widget), row.activatable);
        gtk_widget_set_sensitive(widget, row.sensitive);
        if (row.error)
            gtk_widget_add_css_class(widget, "error");
        if (row.suffix_icon) {
            GtkWidget* icon = gtk_image_new_from_icon_name(row.suffix_icon->c_str());
            gtk_widget_add_css_class(icon, "dim-label");
            adw_action_row_add_suffix(ADW_ACTION_ROW(widget), icon);
        }
        if (row.activatable)
            connect_row_activated(widget, panel_key, row.key);
        if (row.kind == ShellRowKind::Control) {
            built.suffixes.push_back({ row.slot, Kind::Suffix, WidgetRef(widget) });
            built.contents.slot_ids.push_back(row.slot);
        }
        return widget;
    }

    GtkWidget* new_slot_row(const ShellRow& row, BuiltGroups& built)
    {
        GtkWidget* widget = adw_preferences_row_new();
        gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(widget), FALSE);
        gtk_widget_set_sensitive(widget, row.sensitive);
        GtkWidget* host = new_slot_host();
        set_slot_host_fill(host, true);
        gtk_widget_set_hexpand(host, TRUE);
        gtk_widget_set_margin_start(host, 12);
        gtk_widget_set_margin_end(host, 12);
        gtk_widget_set_margin_top(host, 6);
        gtk_widget_set_margin_bottom(host, 6);
        gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(widget), host);
        built.hosts.push_back({ row.slot, Kind::Host, WidgetRef(host) });
        built.contents.slot_ids.push_back(row.slot);
        return widget;
    }

    GtkWidget* new_caption(const ShellRow& row)
    {
        GtkWidget* label = gtk_label_new(row.title.c_str());
        gtk_label_set_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_widget_add_css_class(label, "dim-label");
        gtk_widget_add_css_class(label, "caption");
        return label;
    }

    // Builds the groups into the page and records their groups and rows in the state.
    void build_groups(
        SettingsPanelState& state, GtkWidget* page, const std::vector<ShellGroup>& groups, BuiltGroups& built)
    {
        for (const ShellGroup& group : groups) {
            GtkWidget* box = adw_preferences_group_new();
            if (!group.title.empty())
                adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(box), group.title.c_str());
            if (!group.description.empty())
                adw_preferences_group_set_description(ADW_PREFERENCES_GROUP(box), group.description.c_str());
            for (const ShellRow& row : group.rows) {
                GtkWidget* widget = nullptr;
                switch (row.kind) {
                case ShellRowKind::Plain:
                case ShellRowKind::Control:
                    widget = new_action_row(row, state.panel_key(), built);
                    record(state.action_rows, row.key, widget);
                    break;
                case ShellRowKind::Slot:
                    widget = new_slot_row(row, built);
                    record(state.slot_rows, row.key, widget);
                    break;
                case ShellRowKind::Caption:
                    widget = new_caption(row);
                    record(state.captions, row.key, widget);
                    break;
                }
                adw_preferences_group_add(ADW_PREFERENCES_GROUP(box), widget);
                built.contents.row_keys.push_back(row.key);
            }
            adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(box));
            record(state.groups, group.key, box);
            built.contents.groups.emplace_back(group.key, WidgetRef(box));
        }
    }

    GtkWidget* first_scrolled_window(GtkWidget* widget)
    {
        if (GTK_IS_SCROLLED_WINDOW(widget))
            return widget;
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            if (GtkWidget* found = first_scrolled_window(child))
                return found;
        return nullptr;
    }

    GtkWidget* page_content(GtkWidget* page)
    {
        GtkWidget* scrolled = first_scrolled_window(page);
        return scrolled ? gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(scrolled)) : nullptr;
    }

    GtkWidget* new_page(SettingsPanelState& state, const ShellPage& props, BuiltGroups& built)
    {
        GtkWidget* page = adw_preferences_page_new();
        adw_preferences_page_set_title(ADW_PREFERENCES_PAGE(page), props.title.c_str());
        adw_preferences_page_set_name(ADW_PREFERENCES_PAGE(page), props.name.c_str());
        if (props.icon)
            adw_preferences_page_set_icon_name(ADW_PREFERENCES_PAGE(page), props.icon->c_str());
        build_groups(state, page, props.groups, built);
        if (props.page_slot) {
            GtkWidget* group = adw_preferences_group_new();
            GtkWidget* host = new_slot_host();
            set_slot_host_fill(host, true);
            gtk_widget_set_hexpand(host, TRUE);
            adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), host);
            built.hosts.push_back({ *props.page_slot, Kind::Host, WidgetRef(host) });
            adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(group));
            state.page_slot_groups.insert_or_assign(props.name, WidgetRef(group));
        }
        if (GtkWidget* scrolled = first_scrolled_window(page))
            gtk_widget_set_vexpand(scrolled, TRUE);
        return page;
    }

    bool has_page(const SettingsPanelState& state, const std::string& name)
    {
        return state.pages.count(name) > 0;
    }

    GtkWidget* page_of(const SettingsPanelState& state, const std::string& name)
    {
        auto it = state.pages.find(name);
        return it == state.pages.end() ? nullptr : it->second.get();
    }

    GtkWidget* find(const std::unordered_map<uint64_t, WidgetRef>& map, uint64_t key)
    {
        auto it = map.find(key);
        return it == map.end() ? nullptr : it->second.get();
    }

    void run_placements(SettingsPanelState& state, GtkWidget* panel)
    {
        if (!GTK_IS_FIXED(panel) || state.pending.empty())
            return;
        std::vector<SlotPlacement> pending = std::move(state.pending);
        state.pending.clear();
        std::vector<SlotPlacement> kept;
        for (SlotPlacement& placement : pending)
            if (place_slot(placement, panel, state.panel_key()))
                kept.push_back(std::move(placement));
        // Placements queued while the pass ran stay after the kept ones.
        for (SlotPlacement& placement : state.pending)
            kept.push_back(std::move(placement));
        state.pending = std::move(kept);
    }

    // Puts a replaced slot's widget back under the panel, so that its node keeps a widget parent
    // until the node itself goes.
    void return_slot_to_panel(GtkWidget* panel, uint64_t slot_id)
    {
        GtkWidget* widget = slot_widget(slot_id);
        if (!widget)
            return;
        GtkWidget* parent = gtk_widget_get_parent(widget);
        if (!parent || parent == panel)
            return;
        g_object_ref(widget);
        if (GtkWidget* row = gtk_widget_get_ancestor(widget, ADW_TYPE_ACTION_ROW);
            row && !ZUB_IS_SETTINGS_SLOT_HOST(parent))
            adw_action_row_remove(ADW_ACTION_ROW(row), widget);
        else
            gtk_widget_unparent(widget);
        gtk_fixed_put(GTK_FIXED(panel), widget, 0, 0);
        g_object_unref(widget);
    }

    void replace_page_groups(
        SettingsPanelState& state, GtkWidget* panel, const shell_update::ReplacePageGroups& update)
    {
        GtkWidget* page = page_of(state, update.page);
        if (!page)
            return;
        if (auto node = state.page_contents.extract(update.page)) {
            PageContents& old = node.mapped();
            std::erase_if(state.pending, [&](const SlotPlacement& placement) {
                return std::find(old.slot_ids.begin(), old.slot_ids.end(), placement.slot_id)
                    != old.slot_ids.end();
            });
            for (uint64_t slot_id : old.slot_ids)
                return_slot_to_panel(panel, slot_id);
            for (auto& [key, group] : old.groups) {
                adw_preferences_page_remove(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(group.get()));
                auto it = state.groups.find(key);
                if (it != state.groups.end() && it->second.get() == group.get())
                    state.groups.erase(it);
            }
            for (uint64_t key : old.row_keys) {
                state.action_rows.erase(key);
                state.slot_rows.erase(key);
                state.captions.erase(key);
            }
        }
        GtkWidget* slot_group = nullptr;
        if (auto it = state.page_slot_groups.find(update.page); it != state.page_slot_groups.end()) {
            slot_group = it->second.get();
            adw_preferences_page_remove(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(slot_group));
        }
        BuiltGroups built;
        build_groups(state, page, update.groups, built);
        if (slot_group)
            adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(slot_group));
        built.queue_into(state.pending);
        state.page_contents.insert_or_assign(update.page, std::move(built.contents));
    }

    void select_page(SettingsPanelState& state, const std::string& name)
    {
        if (!has_page(state, name) || state.visible_page_name() == name)
            return;
        GtkWidget* shell = state.shell();
        if (!shell)
            return;
        state.applying = true;
        if (state.embedded())
            adw_view_stack_set_visible_child_name(ADW_VIEW_STACK(shell), name.c_str());
        else
            dialog_set_visible_page_name(shell, name.c_str());
        state.applying = false;
        g_object_unref(shell);
    }

    void set_page_title(SettingsPanelState& state, const shell_update::SetPageTitle& update)
    {
        GtkWidget* page = page_of(state, update.page);
        if (!page)
            return;
        adw_preferences_page_set_title(ADW_PREFERENCES_PAGE(page), update.title.c_str());
        if (!state.embedded())
            return;
        if (GtkWidget* shell = state.shell()) {
            if (AdwViewStackPage* stack_page = adw_view_stack_get_page(ADW_VIEW_STACK(shell), page))
                adw_view_stack_page_set_title(stack_page, update.title.c_str());
            g_object_unref(shell);
        }
    }

    void apply(SettingsPanelState& state, GtkWidget* panel, const ShellUpdate& update)
    {
        using namespace shell_update;
        if (const auto* select = std::get_if<SelectPage>(&update))
            return select_page(state, select->page);
        if (const auto* title = std::get_if<SetPageTitle>(&update))
            return set_page_title(state, *title);
        if (const auto* title = std::get_if<SetGroupTitle>(&update)) {
            if (GtkWidget* group = find(state.groups, title->group))
                adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(group), title->title.c_str());
            return;
        }
        if (const auto* description = std::get_if<SetGroupDescription>(&update)) {
            if (GtkWidget* group = find(state.groups, description->group))
                adw_preferences_group_set_description(ADW_PREFERENCES_GROUP(group),
                    description->text.empty() ? nullptr : description->text.c_str());
            return;
        }
        if (const auto* title = std::get_if<SetRowTitle>(&update)) {
            if (GtkWidget* row = find(state.action_rows, title->row))
                adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title->title.c_str());
            return;
        }
        if (const auto* subtitle = std::get_if<SetRowSubtitle>(&update)) {
            if (GtkWidget* row = find(state.action_rows, subtitle->row))
                adw_action_row_set_subtitle(ADW_ACTION_ROW(row), subtitle->text.c_str());
            return;
        }
        if (const auto* sensitive = std::get_if<SetRowSensitive>(&update)) {
            if (GtkWidget* row = find(state.action_rows, sensitive->row))
                gtk_widget_set_sensitive(row, sensitive->sensitive);
            if (GtkWidget* row = find(state.slot_rows, sensitive->row))
                gtk_widget_set_sensitive(row, sensitive->sensitive);
            return;
        }
        if (const auto* caption = std::get_if<SetCaption>(&update)) {
            if (GtkWidget* label = find(state.captions, caption->row))
                gtk_label_set_text(GTK_LABEL(label), caption->text.c_str());
            return;
        }
        if (const auto* replace = std::get_if<ReplacePageGroups>(&update))
            replace_page_groups(state, panel, *replace);
    }

    void forget_shell(SettingsGtkState& gtk_state, GtkWidget* panel)
    {
        auto node = gtk_state.shells_by_widget.extract(panel);
        if (node.empty())
            return;
        auto it = gtk_state.shells_by_node.find(node.mapped()->panel_key());
        if (it != gtk_state.shells_by_node.end() && it->second == node.mapped())
            gtk_state.shells_by_node.erase(it);
    }

    // A panel finalised without a release (its tree dropped first) takes its state with it, so a
    // new widget at the same address never finds the old panel's state.
    void panel_finalised(gpointer, GObject* panel)
    {
        zub::process::ffi_guard([&] { forget_shell(settings_gtk_state(), GTK_WIDGET(panel)); });
    }

    GtkWidget* shell_create(const zub::core::PropsValue& boxed, uint64_t panel_key)
    {
        const auto* props = boxed.get<ShellProps>();
        if (!props)
            zub::panic("zub renderer: props are not ShellProps");

        GtkWidget* dialog = zub::gtk::preferences_dialog_for_window(props->window_id);
        if (dialog && !is_preferences_dialog(dialog)) {
            g_object_unref(dialog);
            dialog = nullptr;
        }
        GtkWidget* stack = dialog ? nullptr : adw_view_stack_new();
        GtkWidget* shell = dialog ? dialog : stack;
        auto state = std::make_shared<SettingsPanelState>(shell, !dialog, panel_key);

        BuiltGroups built;
        for (const ShellPage& page : props->pages) {
            // Owned by the state alone until a shell takes it: a page that a later page of the
            // same name replaces goes at once.
            GtkWidget* widget = new_page(*state, page, built);
            g_object_ref_sink(widget);
            state->pages.insert_or_assign(page.name, WidgetRef(widget));
            g_object_unref(widget);
        }
        built.queue_into(state->pending);

        GtkWidget* panel = gtk_fixed_new();
        gtk_widget_set_overflow(panel, GTK_OVERFLOW_HIDDEN);

        // Only the pages that won under their name, in the order the props give them.
        std::vector<std::pair<const ShellPage*, GtkWidget*>> shown;
        for (const ShellPage& page : props->pages) {
            GtkWidget* widget = page_of(*state, page.name);
            bool seen = std::any_of(
                shown.begin(), shown.end(), [&](const auto& entry) { return entry.second == widget; });
            if (widget && !seen)
                shown.emplace_back(&page, widget);
        }
        // A name given twice shows the later page, with its own title and icon.
        for (auto& entry : shown)
            for (const ShellPage& page : props->pages)
                if (page.name == entry.first->name)
                    entry.first = &page;
        bool show_visible = !shown.empty() && has_page(*state, props->visible_page);

        if (dialog) {
            for (auto& [page, widget] : shown)
                dialog_add_page(dialog, widget);
            dialog_set_search_enabled(dialog, shown.size() >= 2);
            if (show_visible)
                dialog_set_visible_page_name(dialog, props->visible_page.c_str());
            connect_visible_page(dialog, state, panel_key);
            g_object_unref(dialog);
        } else {
            for (auto& [page, widget] : shown) {
                AdwViewStackPage* stack_page = adw_view_stack_add_titled(
                    ADW_VIEW_STACK(stack), widget, page->name.c_str(), page->title.c_str());
                if (page->icon)
                    adw_view_stack_page_set_icon_name(stack_page, page->icon->c_str());
            }
            if (show_visible)
                adw_view_stack_set_visible_child_name(ADW_VIEW_STACK(stack), props->visible_page.c_str());
            GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            if (shown.size() >= 2) {
                GtkWidget* switcher = adw_view_switcher_new();
                adw_view_switcher_set_policy(ADW_VIEW_SWITCHER(switcher), ADW_VIEW_SWITCHER_POLICY_WIDE);
                adw_view_switcher_set_stack(ADW_VIEW_SWITCHER(switcher), ADW_VIEW_STACK(stack));
                gtk_widget_set_margin_top(switcher, 6);
                gtk_widget_set_margin_bottom(switcher, 6);
                gtk_box_append(GTK_BOX(box), switcher);
            }
            gtk_widget_set_vexpand(stack, TRUE);
            gtk_box_append(GTK_BOX(box), stack);
            GtkWidget* host = new_slot_host();
            gtk_widget_set_parent(box, host);
            gtk_fixed_put(GTK_FIXED(panel), host, 0, 0);
            for (const char* property : { "width-request", "height-request" })
                g_object_bind_property_full(panel, property, host, property, G_BINDING_SYNC_CREATE, nullptr,
                    nullptr, nullptr, nullptr);
            connect_visible_child_name(stack, state, panel_key);
        }

        SettingsGtkState& gtk_state = settings_gtk_state();
        gtk_state.shells_by_widget.insert_or_assign(panel, state);
        gtk_state.shells_by_node.insert_or_assign(panel_key, state);
        g_object_weak_ref(G_OBJECT(panel), panel_finalised, nullptr);
        return panel;
    }

    void shell_update_widget(GtkWidget* panel, const zub::core::PropsValue& props)
    {
        const auto* update = props.get<ShellUpdate>();
        std::shared_ptr<SettingsPanelState> state = shell_state_for_widget(panel);
        if (!update || !state)
            return;
        run_placements(*state, panel);
        apply(*state, panel, *update);
    }

    int clamp_to_int(double value)
    {
        if (std::isnan(value))
            return 0;
        value = std::round(value);
        if (value >= double(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        if (value <= double(std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        return int(value);
    }

    zub::core::Size shell_measure(GtkWidget* panel, const zub::core::SizeProposal& proposal)
    {
        std::shared_ptr<SettingsPanelState> state = shell_state_for_widget(panel);
        if (!state)
            return { proposal.width.value_or(0.0), proposal.height.value_or(0.0) };
        run_placements(*state, panel);
        double width = 0.0;
        if (proposal.width) {
            width = *proposal.width;
        } else {
            for (const auto& [name, page] : state->pages) {
                int natural = 0;
                gtk_widget_measure(
                    page.get(), GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &natural, nullptr, nullptr);
                width = std::max(width, double(natural));
            }
        }
        int for_width = proposal.width ? clamp_to_int(*proposal.width) : -1;
        double height = 0.0;
        for (const auto& [name, page] : state->pages) {
            GtkWidget* content = page_content(page.get());
            if (!content)
                continue;
            int natural = 0;
            gtk_widget_measure(
                content, GTK_ORIENTATION_VERTICAL, for_width, nullptr, &natural, nullptr, nullptr);
            height = std::max(height, double(natural));
        }
        return { width, height };
    }

    void shell_release(GtkWidget* panel)
    {
        SettingsGtkState& gtk_state = settings_gtk_state();
        if (!gtk_state.shells_by_widget.count(panel))
            return;
        g_object_weak_unref(G_OBJECT(panel), panel_finalised, nullptr);
        forget_shell(gtk_state, panel);
    }

}

zub::gtk::RendererEntry settings_panel_renderer()
{
    return { PANEL_KIND, &shell_create, &shell_update_widget, &shell_measure, &shell_release };
}

static const zub::gtk::RendererRegistration panel_registration { &settings_panel_renderer };

std::shared_ptr<SettingsPanelState> shell_state_for_widget(GtkWidget* panel)
{
    SettingsGtkState& state = settings_gtk_state();
    auto it = state.shells_by_widget.find(panel);
    return it == state.shells_by_widget.end() ? nullptr : it->second;
}

std::shared_ptr<SettingsPanelState> shell_state_for_node(uint64_t panel_key)
{
    SettingsGtkState& state = settings_gtk_state();
    auto it = state.shells_by_node.find(panel_key);
    return it == state.shells_by_node.end() ? nullptr : it->second;
}

}
